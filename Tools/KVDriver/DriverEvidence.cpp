/*
 * Turns the raw bytes of an evidence file into text, JSON and case records, and judges them
 * against a table entry. CheckEvidence drives the path: decoding, the line-end test, ParseObject,
 * then either a comparison of members or DecodeCaseRecord, the case rules and a comparison with
 * the lines that ParseLoggedCases finds in the process output. Each stage relies on the one before
 * it, and the first fault ends the check with a text in OutError. ReadCaseRecordFile runs the same
 * early stages for a file on disk.
 */
#include "DriverEvidence.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace KVDriver
{
namespace
{
// Appends one code point as one to four UTF-8 bytes: the lead byte carries the length and the top
// bits, each later byte six more bits. For example 0x20AC takes the three-byte branch and gives E2
// 82 AC. The caller must have ruled out surrogates and values above 0x10FFFF, as nothing is tested
// here.
void AppendUtf8(uint32_t CodePoint, std::string& Out)
{
	if (CodePoint < 0x80)
	{
		Out.push_back(static_cast<char>(CodePoint));
	}
	else if (CodePoint < 0x800)
	{
		Out.push_back(static_cast<char>(0xC0 | (CodePoint >> 6)));
		Out.push_back(static_cast<char>(0x80 | (CodePoint & 0x3F)));
	}
	else if (CodePoint < 0x10000)
	{
		Out.push_back(static_cast<char>(0xE0 | (CodePoint >> 12)));
		Out.push_back(static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F)));
		Out.push_back(static_cast<char>(0x80 | (CodePoint & 0x3F)));
	}
	else
	{
		Out.push_back(static_cast<char>(0xF0 | (CodePoint >> 18)));
		Out.push_back(static_cast<char>(0x80 | ((CodePoint >> 12) & 0x3F)));
		Out.push_back(static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F)));
		Out.push_back(static_cast<char>(0x80 | (CodePoint & 0x3F)));
	}
}

// Start is the offset just past the byte-order mark and must not exceed the size, or the unsigned
// subtraction would wrap. On failure OutText may already hold part of the text.
bool DecodeUtf16Le(const std::string& Bytes, size_t Start, std::string& OutText, std::string& OutError)
{
	if ((Bytes.size() - Start) % 2 != 0)
	{
		OutError = "UTF-16LE text of an odd number of bytes";
		return false;
	}
	// Records whether a unit needed the wide form; a text without one is refused at the end, and
	// so is a mark with nothing after it.
	bool bWide = false;
	for (size_t Index = Start; Index < Bytes.size(); Index += 2)
	{
		const uint32_t Unit = static_cast<uint8_t>(Bytes[Index]) | (static_cast<uint8_t>(Bytes[Index + 1]) << 8);
		bWide = bWide || Unit > 127;
		if (Unit >= 0xD800 && Unit <= 0xDBFF)
		{
			if (Index + 3 >= Bytes.size())
			{
				OutError = "UTF-16LE text ends inside a surrogate pair";
				return false;
			}
			const uint32_t Low = static_cast<uint8_t>(Bytes[Index + 2]) | (static_cast<uint8_t>(Bytes[Index + 3]) << 8);
			if (Low < 0xDC00 || Low > 0xDFFF)
			{
				OutError = "UTF-16LE text with an unpaired surrogate";
				return false;
			}
			// Each half gives ten bits: D83D DE00 becomes 0x10000 + 0xF400 + 0x200 = 0x1F600. The
			// extra step of 2 skips the low half, which would otherwise be taken as unpaired.
			AppendUtf8(0x10000 + ((Unit - 0xD800) << 10) + (Low - 0xDC00), OutText);
			Index += 2;
			continue;
		}
		if (Unit >= 0xDC00 && Unit <= 0xDFFF)
		{
			OutError = "UTF-16LE text with an unpaired surrogate";
			return false;
		}
		AppendUtf8(Unit, OutText);
	}
	if (!bWide)
	{
		OutError = "UTF-16LE with a byte-order mark for a text that is all below 128 (8-bit expected)";
		return false;
	}
	return true;
}

// Takes one sequence at a time: the lead byte sets how many trail bytes must follow, and the
// assembled code point is then tested for its range. Empty input is valid.
bool IsValidUtf8(const std::string& Bytes)
{
	size_t Index = 0;
	while (Index < Bytes.size())
	{
		const uint8_t Lead = static_cast<uint8_t>(Bytes[Index]);
		int Trail = 0;
		uint32_t CodePoint = 0;
		if (Lead < 0x80)
		{
			++Index;
			continue;
		}
		// C0 and C1 are left out as leads because they could only start overlong forms of values
		// below 0x80; leads above F4 would go past 0x10FFFF.
		if (Lead >= 0xC2 && Lead <= 0xDF)
		{
			Trail = 1;
			CodePoint = Lead & 0x1F;
		}
		else if (Lead >= 0xE0 && Lead <= 0xEF)
		{
			Trail = 2;
			CodePoint = Lead & 0x0F;
		}
		else if (Lead >= 0xF0 && Lead <= 0xF4)
		{
			Trail = 3;
			CodePoint = Lead & 0x07;
		}
		else
		{
			return false;
		}
		if (Index + Trail >= Bytes.size())
		{
			return false;
		}
		for (int Offset = 1; Offset <= Trail; ++Offset)
		{
			const uint8_t Next = static_cast<uint8_t>(Bytes[Index + Offset]);
			if ((Next & 0xC0) != 0x80)
			{
				return false;
			}
			CodePoint = (CodePoint << 6) | (Next & 0x3F);
		}
		// Indexed by the number of trail bytes: the smallest value that needs that length. E0 80
		// AF assembles to 0x2F, below 0x800, and is refused as overlong; ED A0 80 gives 0xD800, a
		// surrogate.
		const uint32_t Smallest[] = {0, 0x80, 0x800, 0x10000};
		if (CodePoint < Smallest[Trail] || CodePoint > 0x10FFFF || (CodePoint >= 0xD800 && CodePoint <= 0xDFFF))
		{
			return false;
		}
		Index += Trail + 1;
	}
	return true;
}

// The condensed text of a value for a message; never throws on bad UTF-8.
std::string Dump(const FJson& Value)
{
	return Value.dump(-1, ' ', false, FJson::error_handler_t::replace);
}

std::string Quote(const std::string& Text)
{
	return "\"" + Text + "\"";
}
} // namespace

bool ReadFileCapped(const std::string& Path, std::string& OutBytes, std::string& OutError)
{
	OutBytes.clear();
	// O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the type test below
	// then turns it away.
	const int File = open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
	if (File < 0)
	{
		OutError = "cannot open " + Path;
		return false;
	}
	// Type and size come from the open descriptor, so they describe the very file that is read,
	// even if the path is replaced meanwhile.
	struct stat Info = {};
	if (fstat(File, &Info) != 0 || !S_ISREG(Info.st_mode))
	{
		close(File);
		OutError = Path + " is not a regular file";
		return false;
	}
	if (Info.st_size > MaxReadBytes)
	{
		close(File);
		OutError = Path + " is larger than 64 MiB";
		return false;
	}
	char Buffer[65536];
	while (true)
	{
		const ssize_t Got = read(File, Buffer, sizeof(Buffer));
		if (Got < 0)
		{
			close(File);
			OutError = "cannot read " + Path;
			return false;
		}
		if (Got == 0)
		{
			break;
		}
		// The size test above holds only for its moment, so the cap is applied again before each
		// append in case the file is still growing.
		if (static_cast<long long>(OutBytes.size()) + Got > MaxReadBytes)
		{
			close(File);
			OutError = Path + " grew beyond 64 MiB";
			return false;
		}
		OutBytes.append(Buffer, static_cast<size_t>(Got));
	}
	close(File);
	return true;
}

bool DecodeEvidenceText(const std::string& Bytes, EEvidenceEncoding Encoding, std::string& OutText,
	std::string& OutError)
{
	OutText.clear();
	const bool bUtf16Bom =
		Bytes.size() >= 2 && static_cast<uint8_t>(Bytes[0]) == 0xFF && static_cast<uint8_t>(Bytes[1]) == 0xFE;
	const bool bUtf8Bom = Bytes.size() >= 3 && static_cast<uint8_t>(Bytes[0]) == 0xEF
		&& static_cast<uint8_t>(Bytes[1]) == 0xBB && static_cast<uint8_t>(Bytes[2]) == 0xBF;
	if (Encoding == EEvidenceEncoding::Utf8)
	{
		if (bUtf8Bom || bUtf16Bom)
		{
			OutError = "a byte-order mark where UTF-8 without one is expected";
			return false;
		}
		if (!IsValidUtf8(Bytes))
		{
			OutError = "invalid UTF-8";
			return false;
		}
		OutText = Bytes;
		return true;
	}
	// In automatic mode the mark alone picks the wide form. A UTF-8 mark falls through to the loop
	// below, where its first byte EF is refused.
	if (bUtf16Bom)
	{
		return DecodeUtf16Le(Bytes, 2, OutText, OutError);
	}
	for (const char Byte : Bytes)
	{
		if (static_cast<uint8_t>(Byte) > 127)
		{
			OutError = "a byte above 127 in 8-bit text (UTF-16LE with a byte-order mark expected)";
			return false;
		}
	}
	OutText = Bytes;
	return true;
}

// Looks at the neighbour on each side: a CR needs an LF after it, an LF needs a CR before it. A
// text without line ends passes.
bool HasOnlyCrLf(const std::string& Text)
{
	for (size_t Index = 0; Index < Text.size(); ++Index)
	{
		if (Text[Index] == '\r' && (Index + 1 >= Text.size() || Text[Index + 1] != '\n'))
		{
			return false;
		}
		if (Text[Index] == '\n' && (Index == 0 || Text[Index - 1] != '\r'))
		{
			return false;
		}
	}
	return true;
}

bool ParseObject(const std::string& Text, FJson& OutObject, std::string& OutError)
{
	// A repeated key would let one recording hide another; the callback sees every key of every object.
	std::vector<std::set<std::string>> Keys;
	bool bDuplicate = false;
	// Keeps one set of names per open object, so the same name in two different objects, nested or
	// side by side, is no repeat. Returning true keeps each value in the parsed result.
	const auto Callback = [&Keys, &bDuplicate](int Depth, FJson::parse_event_t Event, FJson& Parsed)
	{
		(void)Depth;
		if (Event == FJson::parse_event_t::object_start)
		{
			Keys.emplace_back();
		}
		else if (Event == FJson::parse_event_t::object_end && !Keys.empty())
		{
			Keys.pop_back();
		}
		else if (Event == FJson::parse_event_t::key && !Keys.empty()
			&& !Keys.back().insert(Parsed.get<std::string>()).second)
		{
			bDuplicate = true;
		}
		return true;
	};
	FJson Parsed = FJson::parse(Text, Callback, false);
	if (Parsed.is_discarded())
	{
		OutError = "not valid JSON";
		return false;
	}
	if (!Parsed.is_object())
	{
		OutError = "the JSON root is not an object";
		return false;
	}
	if (bDuplicate)
	{
		OutError = "a key repeated inside one object";
		return false;
	}
	OutObject = std::move(Parsed);
	return true;
}

bool DecodeCaseRecord(const FJson& Object, std::vector<FCase>& OutCases, std::string& OutError)
{
	OutCases.clear();
	for (auto It = Object.begin(); It != Object.end(); ++It)
	{
		const FJson& Value = It.value();
		if (!Value.is_object() || Value.size() != 2)
		{
			OutError = "case " + Quote(It.key()) + " is not an object of \"pass\" and \"detail\"";
			return false;
		}
		// Two members are known to exist here, so one step of the iterator stays in range. The
		// order of the two is part of the format, which works only because FJson keeps member
		// order.
		auto Member = Value.begin();
		if (Member.key() != "pass" || !Member.value().is_boolean())
		{
			OutError = "case " + Quote(It.key()) + " does not start with a boolean \"pass\"";
			return false;
		}
		++Member;
		if (Member.key() != "detail" || !Member.value().is_string())
		{
			OutError = "case " + Quote(It.key()) + " has no text \"detail\" after \"pass\"";
			return false;
		}
		OutCases.push_back({It.key(), Value.begin().value().get<bool>(), Member.value().get<std::string>()});
	}
	return true;
}

bool ReadCaseRecordFile(const std::string& Path, std::vector<FCase>& OutCases, std::string& OutError,
	EEvidenceEncoding Encoding)
{
	std::string Bytes;
	std::string Text;
	FJson Object;
	if (!ReadFileCapped(Path, Bytes, OutError) || !DecodeEvidenceText(Bytes, Encoding, Text, OutError))
	{
		return false;
	}
	if (!HasOnlyCrLf(Text))
	{
		OutError = "a line end other than CR LF";
		return false;
	}
	return ParseObject(Text, Object, OutError) && DecodeCaseRecord(Object, OutCases, OutError);
}

// Finds the tag anywhere in a line, so a log prefix before it does no harm: "x KRVL_TEST PASS A.b:
// ok" gives the name A.b and the detail ok. Lines without a verdict word or a ": " are passed
// over.
std::vector<std::pair<std::string, FLoggedCase>> ParseLoggedCases(const std::string& Output)
{
	static const std::string Tag = "KRVL_TEST ";
	std::vector<std::pair<std::string, FLoggedCase>> Cases;
	size_t LineStart = 0;
	while (LineStart < Output.size())
	{
		size_t LineEnd = Output.find('\n', LineStart);
		if (LineEnd == std::string::npos)
		{
			LineEnd = Output.size();
		}
		std::string Line = Output.substr(LineStart, LineEnd - LineStart);
		LineStart = LineEnd + 1;
		if (!Line.empty() && Line.back() == '\r')
		{
			Line.pop_back();
		}
		const size_t TagAt = Line.find(Tag);
		if (TagAt == std::string::npos)
		{
			continue;
		}
		const std::string Rest = Line.substr(TagAt + Tag.size());
		FLoggedCase Logged;
		size_t NameStart = 0;
		if (Rest.rfind("PASS ", 0) == 0)
		{
			Logged.bPass = true;
			NameStart = 5;
		}
		else if (Rest.rfind("FAIL ", 0) == 0)
		{
			NameStart = 5;
		}
		else
		{
			continue;
		}
		// The name ends at the first ": ", so a name must not contain that pair, while a detail
		// may.
		const size_t Colon = Rest.find(": ", NameStart);
		if (Colon == std::string::npos)
		{
			continue;
		}
		const std::string Name = Rest.substr(NameStart, Colon - NameStart);
		Logged.Detail = Rest.substr(Colon + 2);
		bool bFound = false;
		for (auto& [Known, Value] : Cases)
		{
			if (Known == Name)
			{
				// Overwriting in place keeps the position of the first sighting while the newest
				// verdict wins.
				Value = Logged;
				bFound = true;
				break;
			}
		}
		if (!bFound)
		{
			Cases.emplace_back(Name, Logged);
		}
	}
	return Cases;
}

bool CheckEvidence(const FEvidenceCheck& Check, const std::string& Bytes, const std::string& Output,
	std::string& OutError, std::vector<FCase>* OutCases)
{
	std::string Text;
	FJson Object;
	if (!DecodeEvidenceText(Bytes, Check.Encoding, Text, OutError))
	{
		OutError = Check.Path + ": " + OutError;
		return false;
	}
	if (Check.LineEnds == ELineEnds::CrLf && !HasOnlyCrLf(Text))
	{
		OutError = Check.Path + ": a line end other than CR LF";
		return false;
	}
	if (!ParseObject(Text, Object, OutError))
	{
		OutError = Check.Path + ": " + OutError;
		return false;
	}
	if (!Check.bCaseRecord)
	{
		// Just the members named in the entry are compared; others in the file are let through.
		// The contains test comes first because indexing a non-const object would insert a missing
		// key.
		for (auto It = Check.Members.begin(); It != Check.Members.end(); ++It)
		{
			if (!Object.contains(It.key()) || Object[It.key()] != It.value())
			{
				OutError = Check.Path + ": member " + Quote(It.key()) + " is "
					+ (Object.contains(It.key()) ? Dump(Object[It.key()]) : std::string("missing")) + ", expected "
					+ Dump(It.value());
				return false;
			}
		}
		return true;
	}
	std::vector<FCase> Cases;
	if (!DecodeCaseRecord(Object, Cases, OutError))
	{
		OutError = Check.Path + ": " + OutError;
		return false;
	}
	// Handed out before the rules below run, so the caller can report the cases even when a rule
	// fails.
	if (OutCases != nullptr)
	{
		*OutCases = Cases;
	}
	// A non-empty list demands these names in this order and nothing extra; otherwise a pattern
	// for the whole name and a count decide.
	if (!Check.Cases.empty())
	{
		for (size_t Index = 0; Index < Check.Cases.size(); ++Index)
		{
			if (Index >= Cases.size())
			{
				OutError = Check.Path + ": case " + Quote(Check.Cases[Index]) + " is missing";
				return false;
			}
			if (Cases[Index].Name != Check.Cases[Index])
			{
				OutError = Check.Path + ": case " + std::to_string(Index + 1) + " is " + Quote(Cases[Index].Name)
					+ ", expected " + Quote(Check.Cases[Index]);
				return false;
			}
		}
		if (Cases.size() > Check.Cases.size())
		{
			OutError = Check.Path + ": unexpected case " + Quote(Cases[Check.Cases.size()].Name);
			return false;
		}
	}
	else
	{
		const std::regex Pattern(Check.CasePattern, std::regex::ECMAScript);
		for (const FCase& Case : Cases)
		{
			if (!std::regex_match(Case.Name, Pattern))
			{
				OutError = Check.Path + ": case " + Quote(Case.Name) + " does not match " + Quote(Check.CasePattern);
				return false;
			}
		}
		if (static_cast<int>(Cases.size()) != Check.CaseCount)
		{
			OutError = Check.Path + ": " + std::to_string(Cases.size()) + " cases, expected "
				+ std::to_string(Check.CaseCount);
			return false;
		}
	}
	// Presence is tested separately, since the loop over recorded cases below would not notice a
	// must-fail name that was never recorded.
	for (const std::string& Name : Check.MustFail)
	{
		const bool bRecorded =
			std::any_of(Cases.begin(), Cases.end(), [&Name](const FCase& Case) { return Case.Name == Name; });
		if (!bRecorded)
		{
			OutError = Check.Path + ": case " + Quote(Name) + ", which must fail, is missing";
			return false;
		}
	}
	for (const FCase& Case : Cases)
	{
		const bool bMustFail =
			std::find(Check.MustFail.begin(), Check.MustFail.end(), Case.Name) != Check.MustFail.end();
		if (bMustFail && Case.bPass)
		{
			OutError =
				Check.Path + ": case " + Quote(Case.Name) + " passed, but this row must see it fail: " + Case.Detail;
			return false;
		}
		if (!bMustFail && !Case.bPass)
		{
			OutError = Check.Path + ": case " + Quote(Case.Name) + " failed: " + Case.Detail;
			return false;
		}
		// A "*" entry applies to each case, on top of an entry for its own name. Unlike the name
		// pattern above, a detail pattern may match just part of the text.
		for (const auto& [Name, Pattern] : Check.DetailPatterns)
		{
			if ((Name == "*" || Name == Case.Name)
				&& !std::regex_search(Case.Detail, std::regex(Pattern, std::regex::ECMAScript)))
			{
				OutError = Check.Path + ": the detail of " + Quote(Case.Name) + " does not match " + Quote(Pattern)
					+ ": " + Case.Detail;
				return false;
			}
		}
	}
	// File and output must agree in verdict and exact detail. Logged names absent from the record
	// are not reported, and a detail with a line feed cannot match, because the output is read
	// line by line.
	const std::vector<std::pair<std::string, FLoggedCase>> Logged = ParseLoggedCases(Output);
	for (const FCase& Case : Cases)
	{
		const FLoggedCase* Line = nullptr;
		for (const auto& [Name, Value] : Logged)
		{
			if (Name == Case.Name)
			{
				Line = &Value;
			}
		}
		if (Line == nullptr)
		{
			OutError = Check.Path + ": no KRVL_TEST line for case " + Quote(Case.Name);
			return false;
		}
		if (Line->bPass != Case.bPass || Line->Detail != Case.Detail)
		{
			OutError = Check.Path + ": the KRVL_TEST line of " + Quote(Case.Name) + " disagrees with the file";
			return false;
		}
	}
	return true;
}
} // namespace KVDriver
