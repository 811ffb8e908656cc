// The navigation repair group's own verdict: the evidence of two processes on two fresh roots must be the same
// bytes, since the group reads no clock and draws no random number of its own.

#include "DriverVerdict.h"

#include <string>

namespace
{
// args: {"first": path, "second": path}, both relative to the root.
std::string CheckSameEvidence(const KVDriver::FVerdictContext& Context)
{
	const KVDriver::FJson& Args = Context.Args;
	if (!Args.is_object() || !Args.contains("first") || !Args["first"].is_string() || !Args.contains("second")
		|| !Args["second"].is_string())
	{
		return "args must name \"first\" and \"second\"";
	}
	const std::string First = Args["first"].get<std::string>();
	const std::string Second = Args["second"].get<std::string>();
	std::string FirstBytes;
	std::string SecondBytes;
	std::string Error;
	if (!KVDriver::ReadRootFile(Context, First, FirstBytes, Error)
		|| !KVDriver::ReadRootFile(Context, Second, SecondBytes, Error))
	{
		return Error;
	}
	if (FirstBytes.empty())
	{
		return First + " is empty";
	}
	size_t Offset = 0;
	while (Offset < FirstBytes.size() && Offset < SecondBytes.size() && FirstBytes[Offset] == SecondBytes[Offset])
	{
		++Offset;
	}
	if (Offset == FirstBytes.size() && Offset == SecondBytes.size())
	{
		return "";
	}
	return First + " and " + Second + " differ from byte " + std::to_string(Offset) + " ("
		+ std::to_string(FirstBytes.size()) + " and " + std::to_string(SecondBytes.size()) + " bytes)";
}
} // namespace

KV_DRIVER_VERDICT("navigation_same_evidence", CheckSameEvidence);
