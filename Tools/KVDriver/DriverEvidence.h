#pragma once

// The driver's own reader of the game's evidence: byte-level encoding checks, a JSON parse that keeps member
// order, case records ({"pass": bool, "detail": text} per case, in recording order), the "KRVL_TEST" lines of a
// process's output, and the verdict of one evidence file against its table entry. It shares no code with the
// game, so a fault in the game's writers cannot hide itself here. Texts come back as UTF-8.

#include "DriverTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KVDriver
{
inline constexpr long long MaxReadBytes = 64ll * 1024 * 1024; // every file the driver reads is capped here

// One case of a case record.
struct FCase
{
	std::string Name;
	bool bPass = false;
	std::string Detail;
};

// The last "KRVL_TEST <PASS|FAIL> <name>: <detail>" line of one case name in a process's output.
struct FLoggedCase
{
	bool bPass = false;
	std::string Detail;
};

// Reads a whole file, refusing one above MaxReadBytes. False with OutError on any failure.
[[nodiscard]] bool ReadFileCapped(const std::string& Path, std::string& OutBytes, std::string& OutError);

// Decodes evidence bytes as the encoding demands. Auto: FF FE then UTF-16LE holding at least one unit above 127
// (a text that needed no wide form must not have one), or bytes all below 128. Utf8: no byte-order mark and valid
// UTF-8. OutText is UTF-8.
[[nodiscard]] bool DecodeEvidenceText(const std::string& Bytes, EEvidenceEncoding Encoding, std::string& OutText,
	std::string& OutError);
// Every line end is CR LF (no lone CR, no lone LF).
bool HasOnlyCrLf(const std::string& Text);

// Parses a JSON text whose root is an object, keeping member order; false for anything else or a repeated key.
[[nodiscard]] bool ParseObject(const std::string& Text, FJson& OutObject, std::string& OutError);
// A case record: every member an object holding exactly "pass" (boolean) and then "detail" (text).
[[nodiscard]] bool DecodeCaseRecord(const FJson& Object, std::vector<FCase>& OutCases, std::string& OutError);
// Reads a case-record file of the game in the automatic encoding with CR LF line ends: decode, parse, cases.
[[nodiscard]] bool ReadCaseRecordFile(const std::string& Path, std::vector<FCase>& OutCases, std::string& OutError,
	EEvidenceEncoding Encoding = EEvidenceEncoding::Auto);

// The "KRVL_TEST" lines of a process's output, the last line of each name winning, in first-seen order.
std::vector<std::pair<std::string, FLoggedCase>> ParseLoggedCases(const std::string& Output);

// Checks one evidence file's bytes against its entry and, for a case record, the process's output. False with
// OutError naming the first fault. OutCases, when given, gets the record's cases once it decodes (also when a
// later test fails).
[[nodiscard]] bool CheckEvidence(const FEvidenceCheck& Check, const std::string& Bytes, const std::string& Output,
	std::string& OutError, std::vector<FCase>* OutCases = nullptr);
} // namespace KVDriver
