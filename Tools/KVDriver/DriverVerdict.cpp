#include "DriverVerdict.h"

#include "DriverEvidence.h"

#include <array>
#include <map>

namespace KVDriver
{
namespace
{
// Built on first use, so registrations from any file's static initialisation find it ready.
std::map<std::string, FVerdictFunction>& Registry()
{
	static std::map<std::string, FVerdictFunction> Functions;
	return Functions;
}
} // namespace

bool RegisterVerdict(const char* Name, FVerdictFunction Function)
{
	return Function != nullptr && Registry().emplace(Name, Function).second;
}

FVerdictFunction FindVerdict(const std::string& Name)
{
	const auto Found = Registry().find(Name);
	return Found != Registry().end() ? Found->second : nullptr;
}

bool ReadRootFile(const FVerdictContext& Context, const std::string& Relative, std::string& OutBytes,
	std::string& OutError)
{
	if (!IsSafeRelativePath(Relative))
	{
		OutError = "unsafe path " + Relative;
		return false;
	}
	return ReadFileCapped(Context.Root + "/" + Relative, OutBytes, OutError);
}

uint32_t Crc32(const std::string& Bytes, size_t Offset)
{
	static const std::array<uint32_t, 256> Table = []
	{
		std::array<uint32_t, 256> Entries = {};
		for (uint32_t Index = 0; Index < 256; ++Index)
		{
			uint32_t Value = Index;
			for (int Bit = 0; Bit < 8; ++Bit)
			{
				Value = (Value & 1u) != 0 ? 0xEDB88320u ^ (Value >> 1) : Value >> 1;
			}
			Entries[Index] = Value;
		}
		return Entries;
	}();
	uint32_t Crc = 0xFFFFFFFFu;
	for (size_t Index = Offset; Index < Bytes.size(); ++Index)
	{
		Crc = Table[(Crc ^ static_cast<unsigned char>(Bytes[Index])) & 0xFFu] ^ (Crc >> 8);
	}
	return Crc ^ 0xFFFFFFFFu;
}

uint32_t ReadLittleEndian32(const std::string& Bytes, size_t Offset)
{
	uint32_t Value = 0;
	for (size_t Index = 0; Index < 4; ++Index)
	{
		Value |= static_cast<uint32_t>(static_cast<unsigned char>(Bytes[Offset + Index])) << (8 * Index);
	}
	return Value;
}

std::string ReadEvidenceObject(const FVerdictContext& Context, const std::string& Relative, const char* const* Names,
	size_t NameCount, FJson& OutObject)
{
	std::string Bytes;
	std::string Text;
	std::string Error;
	if (!ReadRootFile(Context, Relative, Bytes, Error)
		|| !DecodeEvidenceText(Bytes, EEvidenceEncoding::Auto, Text, Error))
	{
		return Relative + ": " + Error;
	}
	if (!HasOnlyCrLf(Text))
	{
		return Relative + ": a line end other than CR LF";
	}
	if (!ParseObject(Text, OutObject, Error))
	{
		return Relative + ": " + Error;
	}
	if (OutObject.size() != NameCount)
	{
		return Relative + ": " + std::to_string(OutObject.size()) + " members, expected " + std::to_string(NameCount);
	}
	size_t Index = 0;
	for (auto Member = OutObject.begin(); Member != OutObject.end(); ++Member, ++Index)
	{
		if (Member.key() != Names[Index])
		{
			return Relative + ": member " + std::to_string(Index) + " is \"" + Member.key() + "\", expected \""
				+ Names[Index] + "\"";
		}
	}
	return std::string();
}
} // namespace KVDriver
