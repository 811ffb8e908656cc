#pragma once

// FString: a growable UTF-16 string (TCHAR units). Indices and lengths count UTF-16 units.
// Comparison with == is exact; the *IgnoreCase / ESearchCase forms fold ASCII letters only.
// Printf always formats in the "C" locale; %s takes a const TCHAR*, %hs a const char* (UTF-8).

#include "Core/CoreTypes.h"

#include <string>
#include <string_view>

template <typename T>
class TArray;

enum class ESearchCase : uint8
{
	CaseSensitive,
	IgnoreCase,
};

enum class ESearchDir : uint8
{
	FromStart,
	FromEnd,
};

class FString
{
public:
	FString() = default;
	FString(const TCHAR* Text);
	FString(const TCHAR* Text, int32 NumUnits);
	explicit FString(std::u16string Text);
	explicit FString(std::u16string_view Text);

	// Formats like printf in the "C" locale. %s expects const TCHAR*, %hs a UTF-8 const char*.
	static FString Printf(const TCHAR* Format, ...);
	static FString FromInt(int64 Value);
	// UTF-8 to UTF-16; invalid or truncated sequences become U+FFFD.
	static FString FromUtf8(std::string_view Utf8);
	// A string of Count copies of Unit.
	static FString ChrN(int32 Count, TCHAR Unit);

	// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
	std::string ToUtf8() const;
	// Non-empty C string view of the units (a valid pointer to an empty string when empty).
	const TCHAR* operator*() const { return Data.c_str(); }
	const std::u16string& GetStdString() const { return Data; }

	int32 Len() const { return static_cast<int32>(Data.size()); }
	bool IsEmpty() const { return Data.empty(); }
	bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < Len(); }
	TCHAR& operator[](int32 Index);
	const TCHAR& operator[](int32 Index) const;
	void Reserve(int32 NumUnits);
	// Clears; keeps capacity when Slack is 0.
	void Reset() { Data.clear(); }
	void Empty() { std::u16string().swap(Data); }
	// Drops the last Count units in place (all of them when Count is the length or more), keeping capacity.
	void LeftChopInline(int32 Count)
	{
		Data.resize(Count >= Len() ? 0 : Data.size() - static_cast<size_t>(Count < 0 ? 0 : Count));
	}

	// Replaces the units [Start, Start + Count) with With in place, Start and Count clipped to the string as Mid
	// clips them. The units behind the range move only when With has another length; the storage is kept unless
	// the new text outgrows its capacity.
	void ReplaceRangeInline(int32 Start, int32 Count, const FString& With);

	FString& Append(const FString& Other);
	FString& Append(const TCHAR* Text);
	FString& AppendChar(TCHAR Unit);
	FString& operator+=(const FString& Other) { return Append(Other); }
	FString& operator+=(const TCHAR* Text) { return Append(Text); }
	FString& operator+=(TCHAR Unit) { return AppendChar(Unit); }

	bool Equals(const FString& Other, ESearchCase Case = ESearchCase::CaseSensitive) const;
	// Negative, zero or positive like strcmp, over UTF-16 units (ASCII-folded when ignoring case).
	int32 Compare(const FString& Other, ESearchCase Case = ESearchCase::CaseSensitive) const;

	// Index of the first (or last) occurrence at or after (before) StartPosition; INDEX_NONE when absent.
	// StartPosition INDEX_NONE means the whole string.
	int32 Find(const FString& Sub, ESearchCase Case = ESearchCase::IgnoreCase, ESearchDir Dir = ESearchDir::FromStart,
		int32 StartPosition = INDEX_NONE) const;
	bool Contains(const FString& Sub, ESearchCase Case = ESearchCase::IgnoreCase) const;
	bool StartsWith(const FString& Prefix, ESearchCase Case = ESearchCase::IgnoreCase) const;
	bool EndsWith(const FString& Suffix, ESearchCase Case = ESearchCase::IgnoreCase) const;
	// Index of the first unit equal to Unit, or INDEX_NONE.
	int32 FindChar(TCHAR Unit) const;
	int32 FindLastChar(TCHAR Unit) const;

	// Every occurrence replaced, scanning left to right without overlap; From empty returns a copy.
	FString Replace(const FString& From, const FString& To, ESearchCase Case = ESearchCase::IgnoreCase) const;
	// Same, in place; returns the number of replacements.
	int32 ReplaceInline(const FString& From, const FString& To, ESearchCase Case = ESearchCase::IgnoreCase);

	FString Left(int32 Count) const;
	FString Right(int32 Count) const;
	FString LeftChop(int32 Count) const;
	FString RightChop(int32 Count) const;
	// Substring from Start of at most Count units; out-of-range parts are clipped.
	FString Mid(int32 Start, int32 Count = 0x7fffffff) const;

	// ASCII letters only.
	FString ToUpper() const;
	FString ToLower() const;
	// Removes blanks, tabs, CR and LF.
	FString TrimStart() const;
	FString TrimEnd() const;
	FString TrimStartAndEnd() const;

	// Splits at the first (or last) Delimiter; false and outputs untouched when absent.
	bool Split(const FString& Delimiter, FString* OutLeft, FString* OutRight,
		ESearchCase Case = ESearchCase::IgnoreCase, ESearchDir Dir = ESearchDir::FromStart) const;
	// Splits at every Delimiter into OutPieces (cleared first); returns the number of pieces.
	int32 ParseIntoArray(TArray<FString>& OutPieces, const TCHAR* Delimiter, bool bCullEmpty = true) const;
	// Splits at blanks, tabs, CR and LF, dropping empty pieces; returns the number of pieces.
	int32 ParseIntoArrayWS(TArray<FString>& OutPieces) const;

	// Whole-string number parses: optional leading/trailing blanks, nothing else. OutValue untouched on failure.
	[[nodiscard]] bool TryParseInt64(int64& OutValue) const;
	[[nodiscard]] bool TryParseInt32(int32& OutValue) const;
	[[nodiscard]] bool TryParseDouble(double& OutValue) const;
	// 1 to 16 hex digits, either case, no prefix.
	[[nodiscard]] bool TryParseHexUInt64(uint64& OutValue) const;

	// Leading decimal parse in the manner of strtoll: optional blanks and sign, then digits.
	// bOutReadDigit tells whether any digit was read (0 is returned when none was); saturates on overflow.
	static int64 ParseLeadingInt64(const TCHAR* Text, bool& bOutReadDigit, const TCHAR** OutEnd = nullptr);

	bool IsNumeric() const;

	friend bool operator==(const FString& A, const FString& B) { return A.Data == B.Data; }
	friend bool operator!=(const FString& A, const FString& B) { return A.Data != B.Data; }
	friend bool operator<(const FString& A, const FString& B) { return A.Data < B.Data; }
	friend bool operator==(const FString& A, const TCHAR* B);
	friend bool operator!=(const FString& A, const TCHAR* B) { return !(A == B); }
	friend FString operator+(const FString& A, const FString& B);
	friend FString operator+(const FString& A, const TCHAR* B);
	friend FString operator+(const TCHAR* A, const FString& B);
	friend FString operator+(FString&& A, const FString& B);
	friend FString operator+(FString&& A, const TCHAR* B);

	auto begin() { return Data.begin(); }
	auto end() { return Data.end(); }
	auto begin() const { return Data.begin(); }
	auto end() const { return Data.end(); }

private:
	std::u16string Data;
};

uint32 GetTypeHash(const FString& Text);

// ASCII helpers shared by the string, name and key code.
namespace FChar
{
constexpr TCHAR ToUpper(TCHAR Unit)
{
	return (Unit >= u'a' && Unit <= u'z') ? static_cast<TCHAR>(Unit - 32) : Unit;
}
constexpr TCHAR ToLower(TCHAR Unit)
{
	return (Unit >= u'A' && Unit <= u'Z') ? static_cast<TCHAR>(Unit + 32) : Unit;
}
constexpr bool IsDigit(TCHAR Unit)
{
	return Unit >= u'0' && Unit <= u'9';
}
constexpr bool IsWhitespace(TCHAR Unit)
{
	return Unit == u' ' || Unit == u'\t' || Unit == u'\r' || Unit == u'\n';
}
} // namespace FChar

// Number of UTF-16 units before the terminator; 0 for nullptr.
int32 TCharLen(const TCHAR* Text);

template <>
struct std::hash<FString>
{
	size_t operator()(const FString& Text) const { return GetTypeHash(Text); }
};
