/*
 * Implements a UTF-16 string on top of std::u16string, with its own formatting, UTF-8 conversion,
 * searching, splitting and number parsing. Printf passes its arguments to FormatList, which
 * rebuilds each specifier as narrow text, leaves numbers to snprintf and pads characters and
 * strings itself. Find, ReplaceInline and the prefix and suffix tests meet in MatchesAt, while Mid
 * and ReplaceRangeInline share the clipping in ClipRange. The decimal integer parses run through
 * ParseLeadingInt64, which reports overflow only through errno, so a caller that cares must clear
 * errno first.
 */
#include "Core/String.h"

#include "Core/Array.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace
{
constexpr char16_t ReplacementUnit = 0xFFFD;

bool UnitsEqual(TCHAR A, TCHAR B, ESearchCase Case)
{
	return Case == ESearchCase::CaseSensitive ? A == B : FChar::ToLower(A) == FChar::ToLower(B);
}

// The bounds test comes first, so callers may pass a position where Sub no longer fits: with 5
// units of text and a Sub of 3, position 2 is compared and position 3 is refused. An empty Sub
// matches at each position from 0 to the length.
bool MatchesAt(const std::u16string& Text, int32 Position, const std::u16string& Sub, ESearchCase Case)
{
	if (Position < 0 || Position + static_cast<int32>(Sub.size()) > static_cast<int32>(Text.size()))
	{
		return false;
	}
	for (size_t Index = 0; Index < Sub.size(); ++Index)
	{
		if (!UnitsEqual(Text[static_cast<size_t>(Position) + Index], Sub[Index], Case))
		{
			return false;
		}
	}
	return true;
}

void AppendUtf16CodePoint(std::u16string& Out, char32_t CodePoint)
{
	if (CodePoint < 0x10000)
	{
		Out.push_back(static_cast<char16_t>(CodePoint));
	}
	else
	{
		// Splits the 20 bits above 0x10000 into two halves of ten. U+1F600 gives Offset 0xF600, so
		// the high unit is 0xD800 + 0x3D = 0xD83D and the low one 0xDC00 + 0x200 = 0xDE00.
		// CodePoint must not exceed 0x10FFFF, which FromUtf8 checks before calling.
		const char32_t Offset = CodePoint - 0x10000;
		Out.push_back(static_cast<char16_t>(0xD800 + (Offset >> 10)));
		Out.push_back(static_cast<char16_t>(0xDC00 + (Offset & 0x3FF)));
	}
}

// Runs snprintf with the "C" numeric locale for this thread only, whatever the process locale is.
class FScopedCLocale
{
public:
	FScopedCLocale()
	{
		CLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
		// If the locale cannot be created, the guard does nothing and the thread keeps the locale
		// it had.
		if (CLocale != static_cast<locale_t>(nullptr))
		{
			Previous = uselocale(CLocale);
		}
	}
	~FScopedCLocale()
	{
		if (CLocale != static_cast<locale_t>(nullptr))
		{
			// The thread must leave the locale before it is freed, as freeing one still in use is
			// undefined.
			uselocale(Previous);
			freelocale(CLocale);
		}
	}
	FScopedCLocale(const FScopedCLocale&) = delete;
	FScopedCLocale& operator=(const FScopedCLocale&) = delete;

private:
	locale_t CLocale = static_cast<locale_t>(nullptr);
	locale_t Previous = static_cast<locale_t>(nullptr);
};

// Prints one value through Spec. The conversion in Spec must match ValueType, since snprintf reads
// the argument by what Spec says; FormatList pairs the two.
template <typename ValueType>
void AppendFormatted(std::u16string& Out, const std::string& Spec, ValueType Value)
{
	char Small[128];
	const int Needed = std::snprintf(Small, sizeof(Small), Spec.c_str(), Value);
	if (Needed < 0)
	{
		return;
	}
	// snprintf returns the full length without the terminator, even when it had to cut the text.
	// So 127 characters still fit in Small, while 128 need a second pass into a buffer of 129.
	if (static_cast<size_t>(Needed) < sizeof(Small))
	{
		Out.append(Small, Small + Needed);
		return;
	}
	std::string Large(static_cast<size_t>(Needed) + 1, '\0');
	std::snprintf(Large.data(), Large.size(), Spec.c_str(), Value);
	Out.append(Large.begin(), Large.begin() + Needed);
}

// Width counts UTF-16 units, so a surrogate pair uses up two columns. "abc" with Width 5 gets two
// blanks, before it or, when left-aligned, after it; text wider than Width is not cut.
void AppendPadded(std::u16string& Out, const std::u16string& Text, bool bLeftAlign, int Width)
{
	const int Padding = Width > static_cast<int>(Text.size()) ? Width - static_cast<int>(Text.size()) : 0;
	if (!bLeftAlign)
	{
		Out.append(static_cast<size_t>(Padding), u' ');
	}
	Out.append(Text);
	if (bLeftAlign)
	{
		Out.append(static_cast<size_t>(Padding), u' ');
	}
}

FString FormatList(const TCHAR* Format, va_list Args)
{
	std::u16string Out;
	if (Format == nullptr)
	{
		return FString();
	}
	// Held for the whole walk, so one locale switch covers all the snprintf calls below.
	FScopedCLocale CLocale;
	for (const TCHAR* Cursor = Format; *Cursor != 0; ++Cursor)
	{
		if (*Cursor != u'%')
		{
			Out.push_back(*Cursor);
			continue;
		}
		// Kept so that an unfinished or unknown specifier can be copied to the output as it was
		// written.
		const TCHAR* SpecStart = Cursor;
		++Cursor;
		if (*Cursor == u'%')
		{
			Out.push_back(u'%');
			continue;
		}
		std::string Spec = "%";
		bool bLeftAlign = false;
		while (*Cursor == u'-' || *Cursor == u'+' || *Cursor == u' ' || *Cursor == u'#' || *Cursor == u'0')
		{
			// Remembered apart from Spec because %c and %s are padded by AppendPadded and do not
			// go through snprintf.
			bLeftAlign = bLeftAlign || *Cursor == u'-';
			Spec.push_back(static_cast<char>(*Cursor));
			++Cursor;
		}
		int Width = 0;
		if (*Cursor == u'*')
		{
			// Arguments must be taken in the order the format names them: width, then precision,
			// then the value. Width is kept as a number for AppendPadded and as text for snprintf.
			Width = va_arg(Args, int);
			Spec += std::to_string(Width);
			++Cursor;
		}
		while (FChar::IsDigit(*Cursor))
		{
			Width = Width * 10 + (*Cursor - u'0');
			Spec.push_back(static_cast<char>(*Cursor));
			++Cursor;
		}
		if (*Cursor == u'.')
		{
			Spec.push_back('.');
			++Cursor;
			if (*Cursor == u'*')
			{
				Spec += std::to_string(va_arg(Args, int));
				++Cursor;
			}
			while (FChar::IsDigit(*Cursor))
			{
				Spec.push_back(static_cast<char>(*Cursor));
				++Cursor;
			}
		}
		// Collected apart from Spec, because the integer cases may swap the modifier for "ll" and
		// the text case uses it to pick the argument type.
		std::string Length;
		while (*Cursor == u'h' || *Cursor == u'l' || *Cursor == u'z' || *Cursor == u'j' || *Cursor == u't'
			|| *Cursor == u'L' || *Cursor == u'q')
		{
			Length.push_back(static_cast<char>(*Cursor));
			++Cursor;
		}
		const TCHAR Conversion = *Cursor;
		if (Conversion == 0)
		{
			// A dangling '%' prints as written.
			Out.append(SpecStart, Cursor);
			break;
		}
		switch (Conversion)
		{
			case u'd':
			case u'i':
			case u'u':
			case u'x':
			case u'X':
			case u'o':
			{
				const bool bSigned = Conversion == u'd' || Conversion == u'i';
				// These modifiers are all read as 64-bit values and printed with "ll". That relies
				// on long, size_t and ptrdiff_t being 64 bits wide, as on LP64 platforms.
				if (Length == "ll" || Length == "l" || Length == "j" || Length == "z" || Length == "q" || Length == "t")
				{
					Spec += "ll";
					Spec.push_back(static_cast<char>(Conversion));
					if (bSigned)
					{
						AppendFormatted(Out, Spec, static_cast<long long>(va_arg(Args, long long)));
					}
					else
					{
						AppendFormatted(Out, Spec, static_cast<unsigned long long>(va_arg(Args, unsigned long long)));
					}
				}
				else
				{
					// The short modifiers stay in Spec. Narrow arguments arrive promoted to int,
					// and snprintf cuts them back: %hhd with 300 prints 44.
					Spec += Length;
					Spec.push_back(static_cast<char>(Conversion));
					if (bSigned)
					{
						AppendFormatted(Out, Spec, va_arg(Args, int));
					}
					else
					{
						AppendFormatted(Out, Spec, va_arg(Args, unsigned int));
					}
				}
				break;
			}
			case u'f':
			case u'F':
			case u'e':
			case u'E':
			case u'g':
			case u'G':
			case u'a':
			case u'A':
				Spec.push_back(static_cast<char>(Conversion));
				// A float passed through "..." arrives as a double, so one read serves both types.
				AppendFormatted(Out, Spec, va_arg(Args, double));
				break;
			case u'c':
			{
				// A TCHAR is promoted to int when passed through "...", so it has to be read as
				// int and narrowed here.
				const TCHAR Unit = static_cast<TCHAR>(va_arg(Args, int));
				AppendPadded(Out, std::u16string(1, Unit), bLeftAlign, Width);
				break;
			}
			case u'p':
				Spec.push_back('p');
				AppendFormatted(Out, Spec, va_arg(Args, void*));
				break;
			case u's':
			{
				std::u16string Text;
				if (Length == "h")
				{
					const char* Narrow = va_arg(Args, const char*);
					// Converted before precision and width are applied, so both count UTF-16 units
					// and not UTF-8 bytes.
					Text = FString::FromUtf8(Narrow != nullptr ? Narrow : "(null)").GetStdString();
				}
				else
				{
					const TCHAR* Wide = va_arg(Args, const TCHAR*);
					Text = Wide != nullptr ? std::u16string(Wide) : std::u16string(u"(null)");
				}
				// Precision on %s limits the units taken.
				const size_t Dot = Spec.find('.');
				// "%.3s" with "abcdef" prints "abc", and "%.s" prints nothing because atoi finds
				// no digits and gives 0. A negative precision from '*' turns into a huge size_t
				// and so cuts nothing.
				if (Dot != std::string::npos)
				{
					const size_t MaxUnits = static_cast<size_t>(std::atoi(Spec.c_str() + Dot + 1));
					if (Text.size() > MaxUnits)
					{
						Text.resize(MaxUnits);
					}
				}
				AppendPadded(Out, Text, bLeftAlign, Width);
				break;
			}
			default:
				// An unknown conversion is copied as written and takes no value from Args.
				Out.append(SpecStart, Cursor + 1);
				break;
		}
	}
	return FString(std::move(Out));
}

// Accepts a number with blanks around it and nothing else: " 12 " passes, "12x" and "" fail.
// OutValue is written only on success.
bool ParseWholeInt64(const std::u16string& Text, int64& OutValue)
{
	const TCHAR* Start = Text.c_str();
	bool bReadDigit = false;
	const TCHAR* End = nullptr;
	// ParseLeadingInt64 sets errno on overflow but does not clear it, so an old ERANGE would make
	// a good number fail.
	errno = 0;
	const int64 Value = FString::ParseLeadingInt64(Start, bReadDigit, &End);
	if (!bReadDigit || errno == ERANGE)
	{
		return false;
	}
	while (FChar::IsWhitespace(*End))
	{
		++End;
	}
	if (*End != 0)
	{
		return false;
	}
	OutValue = Value;
	return true;
}
// A range of units [Start, Start + Count) clipped to a string of Length units.
struct FUnitRange
{
	size_t First = 0;
	size_t Count = 0;
};

FUnitRange ClipRange(int32 Start, int32 Count, int32 Length)
{
	// Worked out in 64 bits because Mid passes 0x7fffffff as its default Count, and adding a
	// positive Start to that would overflow int32.
	int64 First = Start;
	int64 Last = static_cast<int64>(Start) + Count;
	First = First < 0 ? 0 : (First > Length ? Length : First);
	// Units before the string use up part of Count: Start -2, Count 5 on 10 units gives First 0
	// and Last 3, so 3 units. A negative Count ends before First and is raised to it, which gives
	// an empty range.
	Last = Last < First ? First : (Last > Length ? Length : Last);
	return FUnitRange{static_cast<size_t>(First), static_cast<size_t>(Last - First)};
}

} // namespace

int32 TCharLen(const TCHAR* Text)
{
	if (Text == nullptr)
	{
		return 0;
	}
	int32 Length = 0;
	while (Text[Length] != 0)
	{
		++Length;
	}
	return Length;
}

// Null becomes the empty string, as std::u16string must not be built from a null pointer.
FString::FString(const TCHAR* Text)
	: Data(Text != nullptr ? Text : u"")
{
}

FString::FString(const TCHAR* Text, int32 NumUnits)
{
	if (Text != nullptr && NumUnits > 0)
	{
		// Copies exactly NumUnits units without looking for a terminator, so Text must hold at
		// least that many; zero units are copied like the rest.
		Data.assign(Text, static_cast<size_t>(NumUnits));
	}
}

FString::FString(std::u16string Text)
	: Data(std::move(Text))
{
}

FString::FString(std::u16string_view Text)
	: Data(Text)
{
}

FString FString::Printf(const TCHAR* Format, ...)
{
	va_list Args;
	va_start(Args, Format);
	FString Result = FormatList(Format, Args);
	va_end(Args);
	return Result;
}

FString FString::FromInt(int64 Value)
{
	const std::string Digits = std::to_string(Value);
	// The digits and the minus sign are ASCII, so widening char by char gives the right units.
	return FString(std::u16string(Digits.begin(), Digits.end()));
}

FString FString::FromUtf8(std::string_view Utf8)
{
	std::u16string Out;
	// Enough for the whole result: a sequence yields no more units than it has bytes, four bytes
	// giving two units at most.
	Out.reserve(Utf8.size());
	size_t Index = 0;
	while (Index < Utf8.size())
	{
		const uint8 Lead = static_cast<uint8>(Utf8[Index]);
		int32 Extra = 0;
		char32_t CodePoint = 0;
		// The smallest code point that needs a sequence of this length. It catches overlong forms:
		// C0 80 decodes to 0, which is below 0x80, and is replaced.
		char32_t Minimum = 0;
		if (Lead < 0x80)
		{
			Out.push_back(Lead);
			++Index;
			continue;
		}
		else if ((Lead & 0xE0) == 0xC0)
		{
			Extra = 1;
			CodePoint = Lead & 0x1F;
			Minimum = 0x80;
		}
		else if ((Lead & 0xF0) == 0xE0)
		{
			Extra = 2;
			CodePoint = Lead & 0x0F;
			Minimum = 0x800;
		}
		else if ((Lead & 0xF8) == 0xF0)
		{
			Extra = 3;
			CodePoint = Lead & 0x07;
			Minimum = 0x10000;
		}
		else
		{
			// A stray continuation byte or an impossible lead byte. Only this byte is skipped, so
			// decoding picks up again at the next one.
			Out.push_back(ReplacementUnit);
			++Index;
			continue;
		}
		size_t Next = Index + 1;
		bool bValid = true;
		for (int32 Continuation = 0; Continuation < Extra; ++Continuation, ++Next)
		{
			if (Next >= Utf8.size() || (static_cast<uint8>(Utf8[Next]) & 0xC0) != 0x80)
			{
				bValid = false;
				break;
			}
			// Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
			CodePoint = (CodePoint << 6) | (static_cast<uint8>(Utf8[Next]) & 0x3F);
		}
		if (!bValid || CodePoint < Minimum || CodePoint > 0x10FFFF || (CodePoint >= 0xD800 && CodePoint <= 0xDFFF))
		{
			// One replacement per bad sequence; a byte that could not continue it starts the next one.
			Out.push_back(ReplacementUnit);
			Index = Next;
			continue;
		}
		AppendUtf16CodePoint(Out, CodePoint);
		Index = Next;
	}
	return FString(std::move(Out));
}

FString FString::ChrN(int32 Count, TCHAR Unit)
{
	return FString(std::u16string(static_cast<size_t>(Count > 0 ? Count : 0), Unit));
}

std::string FString::ToUtf8() const
{
	// Sized for the worst case (three bytes per unit; a surrogate pair takes four bytes for two units) and
	// written through a pointer: this runs over every report and preference file the game writes.
	std::string Out(Data.size() * 3, '\0');
	char* Write = Out.data();
	const size_t Count = Data.size();
	for (size_t Index = 0; Index < Count; ++Index)
	{
		const char16_t Unit = Data[Index];
		if (Unit < 0x80)
		{
			*Write++ = static_cast<char>(Unit);
			continue;
		}
		char32_t CodePoint = Unit;
		if (Unit >= 0xD800 && Unit <= 0xDBFF && Index + 1 < Count && Data[Index + 1] >= 0xDC00
			&& Data[Index + 1] <= 0xDFFF)
		{
			// The reverse of AppendUtf16CodePoint: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
			// = 0x1F600. The extra step of Index then skips the low half, which would otherwise be
			// read again as an unpaired surrogate.
			CodePoint = 0x10000 + ((static_cast<char32_t>(Unit) - 0xD800) << 10)
				+ (static_cast<char32_t>(Data[Index + 1]) - 0xDC00);
			++Index;
		}
		else if (Unit >= 0xD800 && Unit <= 0xDFFF)
		{
			CodePoint = ReplacementUnit;
		}
		if (CodePoint < 0x800)
		{
			*Write++ = static_cast<char>(0xC0 | (CodePoint >> 6));
			*Write++ = static_cast<char>(0x80 | (CodePoint & 0x3F));
		}
		else if (CodePoint < 0x10000)
		{
			*Write++ = static_cast<char>(0xE0 | (CodePoint >> 12));
			*Write++ = static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F));
			*Write++ = static_cast<char>(0x80 | (CodePoint & 0x3F));
		}
		else
		{
			*Write++ = static_cast<char>(0xF0 | (CodePoint >> 18));
			*Write++ = static_cast<char>(0x80 | ((CodePoint >> 12) & 0x3F));
			*Write++ = static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F));
			*Write++ = static_cast<char>(0x80 | (CodePoint & 0x3F));
		}
	}
	// Cuts off the unused part of the worst-case buffer; pure ASCII text keeps a third of it.
	Out.resize(static_cast<size_t>(Write - Out.data()));
	return Out;
}

TCHAR& FString::operator[](int32 Index)
{
	// An index equal to Len() fails too, so the terminator cannot be reached or overwritten this
	// way.
	check(IsValidIndex(Index));
	return Data[static_cast<size_t>(Index)];
}

const TCHAR& FString::operator[](int32 Index) const
{
	check(IsValidIndex(Index));
	return Data[static_cast<size_t>(Index)];
}

void FString::Reserve(int32 NumUnits)
{
	if (NumUnits > 0)
	{
		Data.reserve(static_cast<size_t>(NumUnits));
	}
}

void FString::ReplaceRangeInline(int32 Start, int32 Count, const FString& With)
{
	const FUnitRange Range = ClipRange(Start, Count, Len());
	Data.replace(Range.First, Range.Count, With.Data);
}

FString& FString::Append(const FString& Other)
{
	Data.append(Other.Data);
	return *this;
}

FString& FString::Append(const TCHAR* Text)
{
	if (Text != nullptr)
	{
		Data.append(Text);
	}
	return *this;
}

FString& FString::AppendChar(TCHAR Unit)
{
	Data.push_back(Unit);
	return *this;
}

bool FString::Equals(const FString& Other, ESearchCase Case) const
{
	// The sizes must be compared as well, since MatchesAt alone would accept Other as a mere
	// prefix.
	return Data.size() == Other.Data.size() && MatchesAt(Data, 0, Other.Data, Case);
}

int32 FString::Compare(const FString& Other, ESearchCase Case) const
{
	const size_t Common = Data.size() < Other.Data.size() ? Data.size() : Other.Data.size();
	for (size_t Index = 0; Index < Common; ++Index)
	{
		TCHAR A = Data[Index];
		TCHAR B = Other.Data[Index];
		if (Case == ESearchCase::IgnoreCase)
		{
			// Folding to lower case changes the order against units that lie between 'Z' and 'a':
			// "A" comes before "_" when case counts and after it when case is ignored.
			A = FChar::ToLower(A);
			B = FChar::ToLower(B);
		}
		if (A != B)
		{
			return A < B ? -1 : 1;
		}
	}
	if (Data.size() == Other.Data.size())
	{
		return 0;
	}
	// With equal beginnings the shorter string comes first, so "ab" sorts before "abc".
	return Data.size() < Other.Data.size() ? -1 : 1;
}

int32 FString::Find(const FString& Sub, ESearchCase Case, ESearchDir Dir, int32 StartPosition) const
{
	const int32 TextLength = Len();
	const int32 SubLength = Sub.Len();
	if (SubLength > TextLength)
	{
		return INDEX_NONE;
	}
	if (Dir == ESearchDir::FromStart)
	{
		const int32 First = StartPosition == INDEX_NONE ? 0 : (StartPosition < 0 ? 0 : StartPosition);
		for (int32 Position = First; Position + SubLength <= TextLength; ++Position)
		{
			if (MatchesAt(Data, Position, Sub.Data, Case))
			{
				return Position;
			}
		}
		return INDEX_NONE;
	}
	int32 Last = TextLength - SubLength;
	// Searching backwards, StartPosition is the end that a match may not cross. For "abc" in
	// "abcabc" with StartPosition 5, Last drops from 3 to 2 and the match at 0 is found. A
	// negative Last means that nothing fits, and the loop does not run.
	if (StartPosition != INDEX_NONE && StartPosition - SubLength < Last)
	{
		Last = StartPosition - SubLength;
	}
	for (int32 Position = Last; Position >= 0; --Position)
	{
		if (MatchesAt(Data, Position, Sub.Data, Case))
		{
			return Position;
		}
	}
	return INDEX_NONE;
}

bool FString::Contains(const FString& Sub, ESearchCase Case) const
{
	return Find(Sub, Case) != INDEX_NONE;
}

bool FString::StartsWith(const FString& Prefix, ESearchCase Case) const
{
	return MatchesAt(Data, 0, Prefix.Data, Case);
}

bool FString::EndsWith(const FString& Suffix, ESearchCase Case) const
{
	return Suffix.Len() <= Len() && MatchesAt(Data, Len() - Suffix.Len(), Suffix.Data, Case);
}

int32 FString::FindChar(TCHAR Unit) const
{
	// Compares units exactly, unlike Find, which ignores case by default.
	const size_t Position = Data.find(Unit);
	return Position == std::u16string::npos ? INDEX_NONE : static_cast<int32>(Position);
}

int32 FString::FindLastChar(TCHAR Unit) const
{
	const size_t Position = Data.rfind(Unit);
	return Position == std::u16string::npos ? INDEX_NONE : static_cast<int32>(Position);
}

FString FString::Replace(const FString& From, const FString& To, ESearchCase Case) const
{
	FString Copy = *this;
	Copy.ReplaceInline(From, To, Case);
	return Copy;
}

int32 FString::ReplaceInline(const FString& From, const FString& To, ESearchCase Case)
{
	// An empty From would match at each position without moving Position forward, and the loop
	// below would not end.
	if (From.IsEmpty() || IsEmpty())
	{
		return 0;
	}
	// Built apart from Data, so inserted text is not scanned again: replacing "a" with "aa" in
	// "aba" gives "aabaa" and a count of 2. Data stays unchanged until the end, so From or To may
	// even be this string.
	std::u16string Out;
	int32 Count = 0;
	int32 Position = 0;
	while (Position < Len())
	{
		if (MatchesAt(Data, Position, From.Data, Case))
		{
			Out.append(To.Data);
			Position += From.Len();
			++Count;
		}
		else
		{
			Out.push_back(Data[static_cast<size_t>(Position)]);
			++Position;
		}
	}
	if (Count > 0)
	{
		Data = std::move(Out);
	}
	return Count;
}

FString FString::Left(int32 Count) const
{
	return Mid(0, Count);
}

FString FString::Right(int32 Count) const
{
	const int32 Clamped = Count < 0 ? 0 : (Count > Len() ? Len() : Count);
	return Mid(Len() - Clamped, Clamped);
}

FString FString::LeftChop(int32 Count) const
{
	// Chopping more than the length passes a negative count on, which ClipRange turns into an
	// empty result: 3 units with Count 5 becomes Left(-2).
	return Left(Len() - (Count < 0 ? 0 : Count));
}

FString FString::RightChop(int32 Count) const
{
	return Mid(Count < 0 ? 0 : Count);
}

FString FString::Mid(int32 Start, int32 Count) const
{
	const FUnitRange Range = ClipRange(Start, Count, Len());
	return FString(Data.substr(Range.First, Range.Count));
}

FString FString::ToUpper() const
{
	std::u16string Out = Data;
	for (char16_t& Unit : Out)
	{
		Unit = FChar::ToUpper(Unit);
	}
	return FString(std::move(Out));
}

FString FString::ToLower() const
{
	std::u16string Out = Data;
	for (char16_t& Unit : Out)
	{
		Unit = FChar::ToLower(Unit);
	}
	return FString(std::move(Out));
}

FString FString::TrimStart() const
{
	size_t First = 0;
	while (First < Data.size() && FChar::IsWhitespace(Data[First]))
	{
		++First;
	}
	// For a string of blanks alone First equals the size, where substr is still valid and returns
	// an empty string.
	return FString(Data.substr(First));
}

FString FString::TrimEnd() const
{
	size_t Last = Data.size();
	while (Last > 0 && FChar::IsWhitespace(Data[Last - 1]))
	{
		--Last;
	}
	return FString(Data.substr(0, Last));
}

FString FString::TrimStartAndEnd() const
{
	return TrimStart().TrimEnd();
}

bool FString::Split(const FString& Delimiter, FString* OutLeft, FString* OutRight, ESearchCase Case,
	ESearchDir Dir) const
{
	// Find reports an empty delimiter as a hit, so it has to be refused here.
	if (Delimiter.IsEmpty())
	{
		return false;
	}
	const int32 Position = Find(Delimiter, Case, Dir);
	if (Position == INDEX_NONE)
	{
		return false;
	}
	// Both parts are copied out before either output is written, because OutLeft or OutRight may
	// point to this very string.
	const FString LeftPart = Left(Position);
	const FString RightPart = Mid(Position + Delimiter.Len());
	if (OutLeft != nullptr)
	{
		*OutLeft = LeftPart;
	}
	if (OutRight != nullptr)
	{
		*OutRight = RightPart;
	}
	return true;
}

int32 FString::ParseIntoArray(TArray<FString>& OutPieces, const TCHAR* Delimiter, bool bCullEmpty) const
{
	OutPieces.Reset();
	const std::u16string Separator = Delimiter != nullptr ? std::u16string(Delimiter) : std::u16string();
	if (Separator.empty())
	{
		// Without a delimiter the whole string is the single piece, unless it is empty and empty
		// pieces are culled.
		if (!(bCullEmpty && IsEmpty()))
		{
			OutPieces.Add(*this);
		}
		return OutPieces.Num();
	}
	size_t Start = 0;
	while (true)
	{
		// The delimiter is matched exactly, while Split ignores case by default. "a,,b" cut at ","
		// gives "a", "" and "b", or just "a" and "b" when culling; without culling, a delimiter at
		// the end adds a last empty piece.
		const size_t Hit = Data.find(Separator, Start);
		const size_t End = Hit == std::u16string::npos ? Data.size() : Hit;
		if (!(bCullEmpty && End == Start))
		{
			OutPieces.Add(FString(Data.substr(Start, End - Start)));
		}
		if (Hit == std::u16string::npos)
		{
			break;
		}
		Start = Hit + Separator.size();
	}
	return OutPieces.Num();
}

int32 FString::ParseIntoArrayWS(TArray<FString>& OutPieces) const
{
	OutPieces.Reset();
	size_t Index = 0;
	while (Index < Data.size())
	{
		while (Index < Data.size() && FChar::IsWhitespace(Data[Index]))
		{
			++Index;
		}
		const size_t Start = Index;
		while (Index < Data.size() && !FChar::IsWhitespace(Data[Index]))
		{
			++Index;
		}
		// Blanks at the end of the text bring Index to the end with no piece to add.
		if (Index > Start)
		{
			OutPieces.Add(FString(Data.substr(Start, Index - Start)));
		}
	}
	return OutPieces.Num();
}

bool FString::TryParseInt64(int64& OutValue) const
{
	return ParseWholeInt64(Data, OutValue);
}

bool FString::TryParseInt32(int32& OutValue) const
{
	int64 Wide = 0;
	// Parsed in 64 bits first so that a value just outside int32, such as 2147483648, is refused
	// and not wrapped.
	if (!ParseWholeInt64(Data, Wide) || Wide < std::numeric_limits<int32>::min()
		|| Wide > std::numeric_limits<int32>::max())
	{
		return false;
	}
	OutValue = static_cast<int32>(Wide);
	return true;
}

bool FString::TryParseDouble(double& OutValue) const
{
	const std::string Narrow = TrimStartAndEnd().ToUtf8();
	if (Narrow.empty())
	{
		return false;
	}
	// Only decimal forms: digits, sign, point and exponent; no hex floats, no "inf" or "nan".
	for (const char Unit : Narrow)
	{
		const bool bAllowed =
			(Unit >= '0' && Unit <= '9') || Unit == '-' || Unit == '+' || Unit == '.' || Unit == 'e' || Unit == 'E';
		if (!bAllowed)
		{
			return false;
		}
	}
	// strtod takes its decimal point from the locale, so "1.5" could stop at the point without
	// this.
	FScopedCLocale CLocale;
	char* End = nullptr;
	errno = 0;
	const double Value = std::strtod(Narrow.c_str(), &End);
	// The character filter still lets through text such as "1-2", where strtod stops early and
	// *End is not the terminator. "1e999" is read in full but becomes infinity, which isfinite
	// refuses.
	if (End == Narrow.c_str() || *End != '\0' || !std::isfinite(Value))
	{
		return false;
	}
	OutValue = Value;
	return true;
}

bool FString::TryParseHexUInt64(uint64& OutValue) const
{
	// Sixteen digits of four bits fill a uint64; a seventeenth would push the top digit out.
	// Blanks are not trimmed here and fail as non-digits.
	if (Data.empty() || Data.size() > 16)
	{
		return false;
	}
	uint64 Value = 0;
	for (const char16_t Unit : Data)
	{
		uint64 Digit = 0;
		if (Unit >= u'0' && Unit <= u'9')
		{
			Digit = static_cast<uint64>(Unit - u'0');
		}
		else if (Unit >= u'a' && Unit <= u'f')
		{
			Digit = static_cast<uint64>(Unit - u'a' + 10);
		}
		else if (Unit >= u'A' && Unit <= u'F')
		{
			Digit = static_cast<uint64>(Unit - u'A' + 10);
		}
		else
		{
			return false;
		}
		// Moves the earlier digits up by one hex place: "1f" goes from 1 to 0x10 | 0xF = 31.
		Value = (Value << 4) | Digit;
	}
	OutValue = Value;
	return true;
}

int64 FString::ParseLeadingInt64(const TCHAR* Text, bool& bOutReadDigit, const TCHAR** OutEnd)
{
	bOutReadDigit = false;
	if (Text == nullptr)
	{
		if (OutEnd != nullptr)
		{
			*OutEnd = Text;
		}
		return 0;
	}
	const TCHAR* Cursor = Text;
	while (FChar::IsWhitespace(*Cursor))
	{
		++Cursor;
	}
	bool bNegative = false;
	if (*Cursor == u'+' || *Cursor == u'-')
	{
		bNegative = *Cursor == u'-';
		++Cursor;
	}
	uint64 Magnitude = 0;
	bool bOverflow = false;
	// The negative range reaches one further than the positive one, so the largest magnitude
	// allowed depends on the sign.
	const uint64 Limit = bNegative ? static_cast<uint64>(std::numeric_limits<int64>::max()) + 1
								   : static_cast<uint64>(std::numeric_limits<int64>::max());
	while (FChar::IsDigit(*Cursor))
	{
		bOutReadDigit = true;
		const uint64 Digit = static_cast<uint64>(*Cursor - u'0');
		// Tests for overflow before multiplying. For a positive number at 922337203685477580, a
		// next digit 7 still fits the limit 9223372036854775807, but with 8 the right side falls
		// to 922337203685477579 and the test catches it.
		if (Magnitude > (Limit - Digit) / 10)
		{
			bOverflow = true;
			// Holding Magnitude at Limit keeps the test above true for the digits that follow.
			// They are still consumed, so *OutEnd lands behind the whole number.
			Magnitude = Limit;
		}
		else if (!bOverflow)
		{
			Magnitude = Magnitude * 10 + Digit;
		}
		++Cursor;
	}
	// Without a digit the end goes back to Text, before any blanks or sign, as strtoll does it.
	if (OutEnd != nullptr)
	{
		*OutEnd = bOutReadDigit ? Cursor : Text;
	}
	if (bOverflow)
	{
		errno = ERANGE;
	}
	if (!bOutReadDigit)
	{
		return 0;
	}
	if (bNegative)
	{
		// The magnitude of the smallest int64 does not fit in a positive int64, so it cannot be
		// reached by negating. This also returns the saturated value after a negative overflow.
		return Magnitude == Limit ? std::numeric_limits<int64>::min() : -static_cast<int64>(Magnitude);
	}
	return static_cast<int64>(Magnitude);
}

bool FString::IsNumeric() const
{
	double Ignored = 0.0;
	// Follows the rules of TryParseDouble, so " -2e3 " counts as numeric while an empty string and
	// "0x10" do not.
	return TryParseDouble(Ignored);
}

bool operator==(const FString& A, const TCHAR* B)
{
	// A null B compares as the empty string, matching the constructor.
	return A.Data == (B != nullptr ? B : u"");
}

FString operator+(const FString& A, const FString& B)
{
	FString Result = A;
	Result.Append(B);
	return Result;
}

FString operator+(const FString& A, const TCHAR* B)
{
	FString Result = A;
	Result.Append(B);
	return Result;
}

FString operator+(const TCHAR* A, const FString& B)
{
	FString Result(A);
	Result.Append(B);
	return Result;
}

FString operator+(FString&& A, const FString& B)
{
	// Takes over the storage of the temporary on the left, so a chain such as A + B + C does not
	// copy the text gathered so far at each step.
	FString Result = std::move(A);
	Result.Append(B);
	return Result;
}

FString operator+(FString&& A, const TCHAR* B)
{
	FString Result = std::move(A);
	Result.Append(B);
	return Result;
}

uint32 GetTypeHash(const FString& Text)
{
	// FNV-1a over the units: cheap and stable across runs.
	uint32 Hash = 2166136261u;
	for (const char16_t Unit : Text.GetStdString())
	{
		// Mixes in a whole 16-bit unit per step and wraps modulo 2^32. Case is not folded, in line
		// with ==, so strings that match only when case is ignored can get different hashes.
		Hash = (Hash ^ static_cast<uint32>(Unit)) * 16777619u;
	}
	return Hash;
}
