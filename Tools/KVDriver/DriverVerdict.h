#pragma once

// Check-specific verdicts: a check whose evidence is more than a case record (snapshot headers, receipts,
// metrics, report files, a folder's state) registers a function here from its own file Verdict<Check>.cpp, and
// a row calls it by name with a "verify" step. The function reads the root with plain C++ (nothing of the game)
// and returns an empty text for a pass, or the first fault. Names are checked when the table is read.

#include "DriverTable.h"

#include <cstdint>
#include <string>

namespace KVDriver
{
struct FVerdictContext
{
	std::string Root;        // the scenario's save root (absolute)
	std::string FixturesDir; // the checked-in fixtures folder (Tests/Fixtures), empty when not given
	FJson Args;              // the row's "args", as written
	std::string LastOutput;  // the output of the last process the scenario ran (empty before the first)
};

using FVerdictFunction = std::string (*)(const FVerdictContext& Context);

// Registers Function under Name; a name registered twice keeps the first and returns false.
bool RegisterVerdict(const char* Name, FVerdictFunction Function);
// The function registered under Name, or nullptr.
FVerdictFunction FindVerdict(const std::string& Name);

// Helpers for verdict functions.
// The whole file at Root + "/" + Relative (capped like every driver read); false with OutError when unreadable.
[[nodiscard]] bool ReadRootFile(const FVerdictContext& Context, const std::string& Relative, std::string& OutBytes,
	std::string& OutError);
// CRC-32 (the zlib polynomial, from 0), computed here rather than taken from the game's library.
uint32_t Crc32(const std::string& Bytes, size_t Offset = 0);
// The little-endian 32-bit word at Offset (the caller checks the size).
uint32_t ReadLittleEndian32(const std::string& Bytes, size_t Offset);
// The width and height in a PNG's IHDR chunk (the signature, then the chunk's length, "IHDR", width and height,
// big-endian); false when Bytes do not start so.
[[nodiscard]] bool ReadPngSize(const std::string& Bytes, uint32_t& OutWidth, uint32_t& OutHeight);
// The PNG at Root + "/" + Relative is Width x Height: an empty text, or "<Relative> is not a PNG", "<Relative> is
// W x H" or the read fault.
std::string CheckPngSize(const FVerdictContext& Context, const std::string& Relative, uint32_t Width, uint32_t Height);
// A JSON object file of the game at Root + "/" + Relative, decoded in Encoding (the automatic 8-bit / UTF-16LE
// rule, or UTF-8 without byte-order mark), its line ends CR LF only when LineEnds asks, parsed keeping member
// order and refusing repeated keys. OutText, when given, gets the decoded text. An empty text, or the first fault
// prefixed with Relative.
std::string ReadEvidenceObject(const FVerdictContext& Context, const std::string& Relative, EEvidenceEncoding Encoding,
	ELineEnds LineEnds, FJson& OutObject, std::string* OutText = nullptr);
// A pretty evidence file of the game (CR LF line ends, Encoding as above) read into OutObject, whose members must
// be exactly Names in that order. An empty text, or the first fault prefixed with Relative.
std::string ReadEvidenceObject(const FVerdictContext& Context, const std::string& Relative, const char* const* Names,
	size_t NameCount, FJson& OutObject, EEvidenceEncoding Encoding = EEvidenceEncoding::Auto);
template <size_t N>
std::string ReadEvidenceObject(const FVerdictContext& Context, const std::string& Relative,
	const char* const (&Names)[N], FJson& OutObject, EEvidenceEncoding Encoding = EEvidenceEncoding::Auto)
{
	return ReadEvidenceObject(Context, Relative, Names, N, OutObject, Encoding);
}
} // namespace KVDriver

#define KV_DRIVER_VERDICT_JOIN2(A, B) A##B
#define KV_DRIVER_VERDICT_JOIN(A, B) KV_DRIVER_VERDICT_JOIN2(A, B)
// At namespace scope in a Verdict*.cpp file: KV_DRIVER_VERDICT("active_folder", CheckActiveFolder);
#define KV_DRIVER_VERDICT(Name, Function)                                                                              \
	namespace                                                                                                          \
	{                                                                                                                  \
	const bool KV_DRIVER_VERDICT_JOIN(GKVVerdictRegistered, __LINE__) = ::KVDriver::RegisterVerdict(Name, Function);   \
	}
