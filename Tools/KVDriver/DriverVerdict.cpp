/*
 * Keeps the functions that judge a scenario's root in a map by name and gives them helpers to read
 * the files there. RegisterVerdict must have filled the map before a table is parsed, because
 * ReadStep asks FindVerdict for each name. CheckPngSize and both ReadEvidenceObject forms reach
 * their file through ReadRootFile, which applies the table's path rule, and they report a pass as
 * an empty text.
 */
#include "DriverVerdict.h"

#include "DriverEvidence.h"

#include <array>
#include <map>
#include <utility>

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
	// Refusing null lets a nullptr from FindVerdict mean only that the name is unknown. emplace
	// leaves an existing entry alone, so the first registration wins.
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

// Works a byte at a time through a table built once, on the first call. An Offset at or past the
// end skips the loop and returns 0, as for empty input.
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
		// The inner cast matters: where char is signed, a byte of 0x80 or more would otherwise
		// spread ones over the higher bits. Bytes 78 56 34 12 give 0x12345678.
		Value |= static_cast<uint32_t>(static_cast<unsigned char>(Bytes[Offset + Index])) << (8 * Index);
	}
	return Value;
}

bool ReadPngSize(const std::string& Bytes, uint32_t& OutWidth, uint32_t& OutHeight)
{
	static const std::string Signature("\x89PNG\r\n\x1a\n", 8);
	constexpr size_t TypeOffset = 12;
	constexpr size_t WidthOffset = 16;
	constexpr size_t HeightOffset = 20;
	constexpr size_t HeaderEnd = 24;
	// The size test comes first because the later compare and the reads up to byte 23 rely on it.
	if (Bytes.size() < HeaderEnd || Bytes.compare(0, Signature.size(), Signature) != 0
		|| Bytes.compare(TypeOffset, 4, "IHDR") != 0)
	{
		return false;
	}
	const auto BigEndian32 = [&Bytes](size_t Offset)
	{
		uint32_t Value = 0;
		for (size_t Index = 0; Index < 4; ++Index)
		{
			// Earlier bytes are shifted up by later ones: 00 00 07 80 gives 1920.
			Value = (Value << 8) | static_cast<unsigned char>(Bytes[Offset + Index]);
		}
		return Value;
	};
	OutWidth = BigEndian32(WidthOffset);
	OutHeight = BigEndian32(HeightOffset);
	return true;
}

std::string CheckPngSize(const FVerdictContext& Context, const std::string& Relative, uint32_t Width, uint32_t Height)
{
	std::string Bytes;
	std::string Error;
	uint32_t FoundWidth = 0;
	uint32_t FoundHeight = 0;
	if (!ReadRootFile(Context, Relative, Bytes, Error))
	{
		return Error;
	}
	if (!ReadPngSize(Bytes, FoundWidth, FoundHeight))
	{
		return Relative + " is not a PNG";
	}
	if (FoundWidth != Width || FoundHeight != Height)
	{
		return Relative + " is " + std::to_string(FoundWidth) + " x " + std::to_string(FoundHeight);
	}
	return std::string();
}

std::string ReadEvidenceObject(const FVerdictContext& Context, const std::string& Relative, EEvidenceEncoding Encoding,
	ELineEnds LineEnds, FJson& OutObject, std::string* OutText)
{
	std::string Bytes;
	std::string Text;
	std::string Error;
	// The second call runs only if the first succeeds, so Error holds the fault of whichever one
	// failed.
	if (!ReadRootFile(Context, Relative, Bytes, Error) || !DecodeEvidenceText(Bytes, Encoding, Text, Error))
	{
		return Relative + ": " + Error;
	}
	if (LineEnds == ELineEnds::CrLf && !HasOnlyCrLf(Text))
	{
		return Relative + ": a line end other than CR LF";
	}
	if (!ParseObject(Text, OutObject, Error))
	{
		return Relative + ": " + Error;
	}
	// The text is moved out last, after parsing has used it; on a fault *OutText is left
	// untouched.
	if (OutText != nullptr)
	{
		*OutText = std::move(Text);
	}
	return std::string();
}

std::string ReadEvidenceObject(const FVerdictContext& Context, const std::string& Relative, const char* const* Names,
	size_t NameCount, FJson& OutObject, EEvidenceEncoding Encoding)
{
	if (std::string Fault = ReadEvidenceObject(Context, Relative, Encoding, ELineEnds::CrLf, OutObject); !Fault.empty())
	{
		return Fault;
	}
	// Equal counts keep Names[Index] within bounds in the loop below.
	if (OutObject.size() != NameCount)
	{
		return Relative + ": " + std::to_string(OutObject.size()) + " members, expected " + std::to_string(NameCount);
	}
	size_t Index = 0;
	// FJson keeps the order of the file, so comparing by position also catches swapped members.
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
