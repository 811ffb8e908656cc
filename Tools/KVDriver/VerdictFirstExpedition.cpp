// The first-expedition check's own verdict, read without the game: the cost record is 8-bit text (every byte
// below 128), one object whose probe flag is true and whose "128", "512" and "2048" entries each hold finite
// "uncachedMeanMs" and "cachedMeanMs"; every named screenshot is a PNG whose IHDR gives the expected size.
//
// {"verify": "first_expedition", "args": {"costs": "Automation/Evidence/serialization-costs.json",
//  "screenshots": ["Automation/Evidence/heritage-optional.png", ...], "width": 1280, "height": 720}}

#include "DriverEvidence.h"
#include "DriverTable.h"
#include "DriverVerdict.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <string>

namespace
{
using KVDriver::FJson;

constexpr const char* ProbeFlag = "nameEncodingModesCaseUnicodeNumberAndBoundExact";
constexpr const char* Sizes[] = {"128", "512", "2048"};
constexpr const char* Means[] = {"uncachedMeanMs", "cachedMeanMs"};

std::string CheckCosts(const KVDriver::FVerdictContext& Context, const std::string& Relative)
{
	FJson Costs;
	std::string Text;
	if (std::string Fault = KVDriver::ReadEvidenceObject(Context, Relative, KVDriver::EEvidenceEncoding::Auto,
			KVDriver::ELineEnds::Any, Costs, &Text);
		!Fault.empty())
	{
		return Fault;
	}
	// The automatic rule also admits UTF-16LE holding a character above 127; the cost record must be 8-bit, so
	// its decoded text holds none.
	for (const char Byte : Text)
	{
		if (static_cast<unsigned char>(Byte) >= 128)
		{
			return Relative + ": not 8-bit text";
		}
	}
	const auto Flag = Costs.find(ProbeFlag);
	if (Flag == Costs.end() || !Flag->is_boolean() || !Flag->get<bool>())
	{
		return Relative + ": \"" + ProbeFlag + "\" is not true";
	}
	for (const char* Size : Sizes)
	{
		const auto Entry = Costs.find(Size);
		if (Entry == Costs.end() || !Entry->is_object())
		{
			return Relative + ": no \"" + Size + "\" entry";
		}
		for (const char* Mean : Means)
		{
			const auto Value = Entry->find(Mean);
			if (Value == Entry->end() || !Value->is_number() || !std::isfinite(Value->get<double>()))
			{
				return Relative + ": \"" + Size + "\" has no finite \"" + Mean + "\"";
			}
		}
	}
	return std::string();
}

std::string CheckFirstExpedition(const KVDriver::FVerdictContext& Context)
{
	const FJson& Args = Context.Args;
	if (!Args.is_object() || !Args.contains("costs") || !Args["costs"].is_string() || !Args.contains("screenshots")
		|| !Args["screenshots"].is_array() || !Args.contains("width") || !Args["width"].is_number_unsigned()
		|| !Args.contains("height") || !Args["height"].is_number_unsigned())
	{
		return "args need \"costs\", \"screenshots\", \"width\" and \"height\"";
	}
	std::string Fault = CheckCosts(Context, Args["costs"].get<std::string>());
	for (const FJson& Shot : Args["screenshots"])
	{
		if (!Fault.empty())
		{
			break;
		}
		Fault = Shot.is_string() ? KVDriver::CheckPngSize(Context, Shot.get<std::string>(),
					Args["width"].get<uint32_t>(), Args["height"].get<uint32_t>())
								 : "a screenshot name is not a text";
	}
	return Fault;
}
} // namespace

KV_DRIVER_VERDICT("first_expedition", CheckFirstExpedition)

namespace
{
// The historical row's after-exit verdict: every report of the fixture folder has its namesake in the root's
// folder, whose members equal the fixture's one by one, except the listed ones (the orders snapshot the writer
// refreshes), and which holds no member the fixture lacks outside that list.
//
// {"verify": "historical_report", "args": {"fixture": "HistoricalReport/Profile/Reports", "folder":
//  "Automation/Reports", "except": ["ordersSnapshotSequence", ...]}}
// A report read as the writer leaves it: UTF-8 without byte-order mark, one object. Relative is under the context's
// root (the save root, or the fixtures folder for the fixture's copy).
std::string ReadReport(const KVDriver::FVerdictContext& Context, const std::string& Relative, FJson& OutObject)
{
	return KVDriver::ReadEvidenceObject(Context, Relative, KVDriver::EEvidenceEncoding::Utf8, KVDriver::ELineEnds::Any,
		OutObject);
}

std::string CheckHistoricalReport(const KVDriver::FVerdictContext& Context)
{
	const FJson& Args = Context.Args;
	if (!Args.is_object() || !Args.contains("fixture") || !Args["fixture"].is_string() || !Args.contains("folder")
		|| !Args["folder"].is_string() || !Args.contains("except") || !Args["except"].is_array()
		|| Context.FixturesDir.empty() || !KVDriver::IsSafeRelativePath(Args["fixture"].get<std::string>())
		|| !KVDriver::IsSafeRelativePath(Args["folder"].get<std::string>()))
	{
		return "args need \"fixture\", \"folder\" and \"except\", and the fixtures folder";
	}
	const auto IsExcepted = [&Args](const std::string& Key)
	{
		for (const FJson& Name : Args["except"])
		{
			if (Name.is_string() && Name.get<std::string>() == Key)
			{
				return true;
			}
		}
		return false;
	};
	KVDriver::FVerdictContext Fixtures = Context;
	Fixtures.Root = Context.FixturesDir;
	std::error_code Error;
	int Reports = 0;
	for (std::filesystem::directory_iterator It(Context.FixturesDir + "/" + Args["fixture"].get<std::string>(), Error),
		 End;
		 !Error && It != End; It.increment(Error))
	{
		const std::string Name = It->path().filename().string();
		FJson Fixture;
		FJson Written;
		std::string Fault = ReadReport(Fixtures, Args["fixture"].get<std::string>() + "/" + Name, Fixture);
		if (Fault.empty())
		{
			Fault = ReadReport(Context, Args["folder"].get<std::string>() + "/" + Name, Written);
		}
		if (!Fault.empty())
		{
			return Fault;
		}
		for (auto Member = Fixture.begin(); Member != Fixture.end(); ++Member)
		{
			const auto Found = Written.find(Member.key());
			if (!IsExcepted(Member.key()) && (Found == Written.end() || *Found != Member.value()))
			{
				return Name + ": \"" + Member.key() + "\" differs from the fixture";
			}
		}
		for (auto Member = Written.begin(); Member != Written.end(); ++Member)
		{
			if (!IsExcepted(Member.key()) && !Fixture.contains(Member.key()))
			{
				return Name + ": \"" + Member.key() + "\" is not in the fixture";
			}
		}
		++Reports;
	}
	if (Error || Reports == 0)
	{
		return "no fixture report under " + Args["fixture"].get<std::string>();
	}
	return std::string();
}
} // namespace

KV_DRIVER_VERDICT("historical_report", CheckHistoricalReport)
