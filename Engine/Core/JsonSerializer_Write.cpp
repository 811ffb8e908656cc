#include "Core/JsonSerializer.h"

#include "Core/JsonStreamWriter.h"
#include "Core/JsonTextBuffer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <variant>

// The condensed and pretty writers. Both write into one UTF-16 buffer and give up at the first value they
// cannot write, so a caller never receives a partial text.

namespace
{
constexpr int32 NumberTextChars = 32;     // "%.17g" of a double needs at most 24 characters
constexpr int32 SignificantDigits = 17;   // enough to give back the same double when read
constexpr double WholeNumberLimit = 1e17; // below it "%.17g" of a whole number is its plain integer digits
constexpr int32 MaxEscapeUnits = 6;       // \u00xx
constexpr char16_t HexDigits[] = u"0123456789abcdef";
// Values sit in separate allocations; asking for the one this many places ahead while writing the current one
// hides most of the wait for memory.
constexpr int32 PrefetchAheadValues = 2;

constexpr double MinFastFractionMagnitude = 1e-4;            // "%.17g" writes smaller magnitudes in exponent form
constexpr double AllWholeFromMagnitude = 9007199254740992.0; // 2^53: every double from here on is whole
constexpr int32 DoubleExponentBias = 1075;                   // a double is Mantissa * 2^(BiasedExponent - 1075)
constexpr int32 DoubleFractionBits = 52;
constexpr int32 MaxFastScale = 20; // 2^53 * 10^20 < 2^120 fits the 128-bit product
constexpr uint64 PowersOfTen[] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull,
	100000000ull, 1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull,
	100000000000000ull, 1000000000000000ull, 10000000000000000ull, 100000000000000000ull, 1000000000000000000ull,
	10000000000000000000ull};

// "00" to "99".
constexpr char DigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
							  "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
							  "8081828384858687888990919293949596979899";

using FUInt128 = unsigned __int128;

FUInt128 PowerOfTen(int32 Exponent)
{
	constexpr int32 LastUInt64Power = 19;
	return Exponent <= LastUInt64Power
		? FUInt128(PowersOfTen[Exponent])
		: FUInt128(PowersOfTen[LastUInt64Power]) * PowersOfTen[Exponent - LastUInt64Power];
}

// "%.17g" of a value that is not whole with 1e-4 <= |Value| < 2^53, computed exactly: the value is
// Mantissa / 2^Shift, so its 17 significant digits are Mantissa * 10^Scale / 2^Shift rounded half to even,
// all in 128-bit integers. Returns the end of the text, or nullptr (nothing written) outside that range, where
// to_chars writes it instead.
char* WriteSeventeenDigits(double Value, char* Out)
{
	const double Magnitude = std::fabs(Value);
	if (!(Magnitude >= MinFastFractionMagnitude && Magnitude < AllWholeFromMagnitude))
	{
		return nullptr;
	}
	const uint64 Bits = std::bit_cast<uint64>(Magnitude);
	const uint64 Mantissa = (Bits & ((1ull << DoubleFractionBits) - 1)) | (1ull << DoubleFractionBits);
	const int32 Shift = DoubleExponentBias - static_cast<int32>(Bits >> DoubleFractionBits);
	// The decimal exponent of the first digit: exact from the integer part above 1, a guess below, and
	// corrected by the digit count either way.
	int32 Exponent10 = -4;
	if (Magnitude >= 1.0)
	{
		const uint64 IntegerPart = static_cast<uint64>(Magnitude);
		Exponent10 = 0;
		while (Exponent10 < 16 && IntegerPart >= PowersOfTen[Exponent10 + 1])
		{
			++Exponent10;
		}
	}
	else if (Magnitude >= 0.1)
	{
		Exponent10 = -1;
	}
	else if (Magnitude >= 0.01)
	{
		Exponent10 = -2;
	}
	else if (Magnitude >= 0.001)
	{
		Exponent10 = -3;
	}
	constexpr int32 MaxAttempts = 3;
	for (int32 Attempt = 0; Attempt < MaxAttempts; ++Attempt)
	{
		const int32 Scale = SignificantDigits - 1 - Exponent10;
		if (Scale < 0 || Scale > MaxFastScale || Shift <= 0)
		{
			return nullptr;
		}
		const FUInt128 Scaled = FUInt128(Mantissa) * PowerOfTen(Scale);
		const FUInt128 Whole = Scaled >> Shift;
		if (Whole < PowersOfTen[SignificantDigits - 1])
		{
			--Exponent10;
			continue;
		}
		if (Whole >= PowersOfTen[SignificantDigits])
		{
			++Exponent10;
			continue;
		}
		uint64 Digits = static_cast<uint64>(Whole);
		const FUInt128 Remainder = Scaled - (Whole << Shift);
		const FUInt128 Half = FUInt128(1) << (Shift - 1);
		if (Remainder > Half || (Remainder == Half && (Digits & 1) != 0))
		{
			++Digits;
		}
		if (Digits == PowersOfTen[SignificantDigits])
		{
			Digits = PowersOfTen[SignificantDigits - 1];
			++Exponent10;
		}
		if (Exponent10 < -4)
		{
			return nullptr;
		}
		char DigitText[SignificantDigits];
		for (int32 Position = SignificantDigits - 2; Position >= 1; Position -= 2)
		{
			std::memcpy(DigitText + Position, DigitPairs + 2 * (Digits % 100), 2);
			Digits /= 100;
		}
		DigitText[0] = static_cast<char>('0' + Digits);
		int32 LastDigit = SignificantDigits - 1;
		while (LastDigit > 0 && DigitText[LastDigit] == '0')
		{
			--LastDigit;
		}
		if (Value < 0.0)
		{
			*Out++ = '-';
		}
		if (Exponent10 >= 0)
		{
			Out = std::copy(DigitText, DigitText + Exponent10 + 1, Out);
			if (LastDigit > Exponent10)
			{
				*Out++ = '.';
				Out = std::copy(DigitText + Exponent10 + 1, DigitText + LastDigit + 1, Out);
			}
		}
		else
		{
			*Out++ = '0';
			*Out++ = '.';
			Out = std::fill_n(Out, -Exponent10 - 1, '0');
			Out = std::copy(DigitText, DigitText + LastDigit + 1, Out);
		}
		return Out;
	}
	return nullptr;
}

} // namespace

// Number and string text for both writers.
struct FJsonTextUnits
{
	static void WriteAscii(FJsonTextBuffer& Out, const char* Text, size_t Count)
	{
		char16_t* Cursor = Out.Claim(Count);
		for (size_t Position = 0; Position < Count; ++Position)
		{
			Cursor[Position] = static_cast<char16_t>(Text[Position]);
		}
		Out.Commit(Cursor + Count);
	}

	// A whole number below WholeNumberLimit prints as its integer digits, exactly what "%.17g" gives for it
	// (-0.0 keeps its sign); a fraction goes through WriteSeventeenDigits where it can, else to_chars with 17
	// significant digits (the same text, found more slowly).
	static void WriteNumber(FJsonTextBuffer& Out, double Value)
	{
		if (!std::isfinite(Value))
		{
			WriteAscii(Out, "null", 4);
			return;
		}
		char Digits[NumberTextChars];
		char* DigitsEnd = Digits;
		if (std::fabs(Value) < WholeNumberLimit && std::trunc(Value) == Value)
		{
			if (Value == 0.0 && std::signbit(Value))
			{
				*DigitsEnd++ = '-';
			}
			DigitsEnd = std::to_chars(DigitsEnd, Digits + sizeof(Digits), static_cast<int64>(Value)).ptr;
		}
		else if ((DigitsEnd = WriteSeventeenDigits(Value, Digits)) == nullptr)
		{
			DigitsEnd =
				std::to_chars(Digits, Digits + sizeof(Digits), Value, std::chars_format::general, SignificantDigits)
					.ptr;
		}
		WriteAscii(Out, Digits, static_cast<size_t>(DigitsEnd - Digits));
	}

	// One pass: plain units are copied as they are checked; only '"', '\\' and controls are escaped, claiming
	// room for the escape and the rest of the text.
	static void WriteString(FJsonTextBuffer& Out, const char16_t* Next, size_t Count)
	{
		const char16_t* const Last = Next + Count;
		char16_t* Cursor = Out.Claim(Count + 2);
		*Cursor++ = u'"';
		for (; Next != Last; ++Next)
		{
			const char16_t Unit = *Next;
			if (Unit >= 0x20 && Unit != u'"' && Unit != u'\\')
			{
				*Cursor++ = Unit;
				continue;
			}
			Out.Commit(Cursor);
			Cursor = Out.Claim(static_cast<size_t>(Last - Next) + MaxEscapeUnits + 1);
			Cursor = WriteEscape(Unit, Cursor);
		}
		*Cursor++ = u'"';
		Out.Commit(Cursor);
	}

	static char16_t* WriteEscape(char16_t Unit, char16_t* Out)
	{
		*Out++ = u'\\';
		switch (Unit)
		{
			case u'"':
				*Out++ = u'"';
				break;
			case u'\\':
				*Out++ = u'\\';
				break;
			case u'\b':
				*Out++ = u'b';
				break;
			case u'\f':
				*Out++ = u'f';
				break;
			case u'\n':
				*Out++ = u'n';
				break;
			case u'\r':
				*Out++ = u'r';
				break;
			case u'\t':
				*Out++ = u't';
				break;
			default:
				*Out++ = u'u';
				*Out++ = u'0';
				*Out++ = u'0';
				*Out++ = HexDigits[(Unit >> 4) & 0xF];
				*Out++ = HexDigits[Unit & 0xF];
				break;
		}
		return Out;
	}
};

// The tree writer, condensed or pretty.
class FJsonTextWriter
{
public:
	explicit FJsonTextWriter(EJsonPrintStyle InStyle)
		: bPretty(InStyle == EJsonPrintStyle::Pretty)
	{
	}

	// The text written so far, taken out of the writer.
	std::u16string TakeText() { return Buffer.TakeText(); }

	// Depth is the level the value sits at; the root is 1.
	bool WriteValue(const FJsonValue& Value, int32 Depth)
	{
		switch (Value.Type)
		{
			case EJson::None:
				return false;
			case EJson::Null:
				WriteAscii("null", 4);
				return true;
			case EJson::Boolean:
				if (Value.AsBool())
				{
					WriteAscii("true", 4);
				}
				else
				{
					WriteAscii("false", 5);
				}
				return true;
			case EJson::Number:
				WriteNumber(Value.AsNumber());
				return true;
			case EJson::String:
				WriteString(Value.AsString());
				return true;
			case EJson::Raw:
			{
				if (bPretty)
				{
					return false;
				}
				const std::u16string& Raw = Value.GetRawText().GetStdString();
				char16_t* Out = Buffer.Claim(Raw.size());
				std::copy(Raw.begin(), Raw.end(), Out);
				Buffer.Commit(Out + Raw.size());
				return true;
			}
			case EJson::Array:
				return WriteArray(Value.AsArray(), Depth);
			case EJson::Object:
			{
				const FJsonObject* Object = ObjectOf(Value);
				return Object != nullptr && WriteObject(*Object, Depth);
			}
		}
		return false;
	}

	bool WriteObject(const FJsonObject& Object, int32 Depth)
	{
		if (Depth > FJsonValue::MaxDepth)
		{
			return false;
		}
		Buffer.WriteUnit(u'{');
		const TArray<FJsonMember>& Members = Object.GetValues();
		for (int32 MemberIndex = 0; MemberIndex < Members.Num(); ++MemberIndex)
		{
			if (MemberIndex > 0)
			{
				Buffer.WriteUnit(u',');
			}
			if (MemberIndex + PrefetchAheadValues < Members.Num())
			{
				__builtin_prefetch(Members[MemberIndex + PrefetchAheadValues].Value.Get());
			}
			if (MemberIndex + 1 < Members.Num())
			{
				PrefetchPayload(Members[MemberIndex + 1].Value.Get());
			}
			NewLine(Depth);
			WriteString(Members[MemberIndex].Key);
			if (bPretty)
			{
				WriteAscii(": ", 2);
			}
			else
			{
				Buffer.WriteUnit(u':');
			}
			if (!WriteValue(*Members[MemberIndex].Value, Depth + 1))
			{
				return false;
			}
		}
		if (!Members.IsEmpty())
		{
			NewLine(Depth - 1);
		}
		Buffer.WriteUnit(u'}');
		return true;
	}

	bool WriteArray(const FJsonValueArray& Items, int32 Depth)
	{
		if (Depth > FJsonValue::MaxDepth)
		{
			return false;
		}
		Buffer.WriteUnit(u'[');
		for (int32 ItemIndex = 0; ItemIndex < Items.Num(); ++ItemIndex)
		{
			if (ItemIndex > 0)
			{
				Buffer.WriteUnit(u',');
			}
			if (ItemIndex + PrefetchAheadValues < Items.Num())
			{
				__builtin_prefetch(Items[ItemIndex + PrefetchAheadValues].Get());
			}
			if (ItemIndex + 1 < Items.Num())
			{
				PrefetchPayload(Items[ItemIndex + 1].Get());
			}
			NewLine(Depth);
			const FJsonValue* Item = Items[ItemIndex].Get();
			if (Item == nullptr || !WriteValue(*Item, Depth + 1))
			{
				return false;
			}
		}
		if (!Items.IsEmpty())
		{
			NewLine(Depth - 1);
		}
		Buffer.WriteUnit(u']');
		return true;
	}

	void WriteNumber(double Value) { FJsonTextUnits::WriteNumber(Buffer, Value); }

	void WriteString(const FString& Text)
	{
		const std::u16string& Units = Text.GetStdString();
		FJsonTextUnits::WriteString(Buffer, Units.data(), Units.size());
	}

private:
	static const FJsonObject* ObjectOf(const FJsonValue& Value)
	{
		const TSharedPtr<FJsonObject>* Object = std::get_if<TSharedPtr<FJsonObject>>(&Value.Storage);
		return Object != nullptr ? Object->Get() : nullptr;
	}

	// Asks for the memory the next value's text comes from (its object, its items or its string units) while
	// the current one is written; the value itself was asked for a step earlier.
	static void PrefetchPayload(const FJsonValue* Value)
	{
		if (Value == nullptr)
		{
			return;
		}
		switch (Value->Type)
		{
			case EJson::Object:
				__builtin_prefetch(ObjectOf(*Value));
				break;
			case EJson::Array:
				__builtin_prefetch(Value->AsArray().GetData());
				break;
			case EJson::String:
				__builtin_prefetch(Value->AsString().GetStdString().data());
				break;
			default:
				break;
		}
	}

	void WriteAscii(const char* Text, size_t Count) { FJsonTextUnits::WriteAscii(Buffer, Text, Count); }

	// Pretty style only: CR LF, then one tab per level.
	void NewLine(int32 Indent)
	{
		if (!bPretty)
		{
			return;
		}
		const size_t Tabs = static_cast<size_t>(Indent);
		char16_t* Out = Buffer.Claim(Tabs + 2);
		*Out++ = u'\r';
		*Out++ = u'\n';
		Out = std::fill_n(Out, Tabs, u'\t');
		Buffer.Commit(Out);
	}

	FJsonTextBuffer Buffer;
	const bool bPretty = false;
};

namespace
{
// Writes the value (as an object when Object is given) into OutText in the given style; false on the first
// value that cannot be written, with OutText untouched.
bool WriteText(const FJsonObject* Object, const FJsonValue* Value, EJsonPrintStyle Style, std::u16string& OutText)
{
	FJsonTextWriter Writer(Style);
	const bool bWritten = Object != nullptr ? Writer.WriteObject(*Object, 1) : Writer.WriteValue(*Value, 1);
	if (bWritten)
	{
		OutText = Writer.TakeText();
	}
	return bWritten;
}

bool Write(const FJsonObject* Object, const FJsonValue* Value, EJsonPrintStyle Style, FString& OutText)
{
	std::u16string Text;
	if (!WriteText(Object, Value, Style, Text))
	{
		OutText.Reset();
		return false;
	}
	OutText = FString(std::move(Text));
	return true;
}

bool Append(const FJsonObject* Object, const FJsonValue* Value, EJsonPrintStyle Style, FString& InOutText)
{
	std::u16string Text;
	if (!WriteText(Object, Value, Style, Text))
	{
		return false;
	}
	InOutText.Append(FString(std::move(Text)));
	return true;
}
} // namespace

bool FJsonSerializer::Serialize(const FJsonObject& Object, FString& OutText, EJsonPrintStyle Style)
{
	return Write(&Object, nullptr, Style, OutText);
}

bool FJsonSerializer::SerializeValue(const FJsonValue& Value, FString& OutText, EJsonPrintStyle Style)
{
	return Write(nullptr, &Value, Style, OutText);
}

bool FJsonSerializer::AppendObject(const FJsonObject& Object, FString& InOutText, EJsonPrintStyle Style)
{
	return Append(&Object, nullptr, Style, InOutText);
}

bool FJsonSerializer::AppendValue(const FJsonValue& Value, FString& InOutText, EJsonPrintStyle Style)
{
	return Append(nullptr, &Value, Style, InOutText);
}

FString FJsonSerializer::NumberToText(double Value)
{
	FJsonTextWriter Writer(EJsonPrintStyle::Condensed);
	Writer.WriteNumber(Value);
	return FString(Writer.TakeText());
}

void FJsonStreamWriter::Reset()
{
	Buffer.Reset();
	bAfterValue = false;
}

void FJsonStreamWriter::BeginObject()
{
	Separate();
	Buffer.WriteUnit(u'{');
	bAfterValue = false;
}

void FJsonStreamWriter::EndObject()
{
	Buffer.WriteUnit(u'}');
	bAfterValue = true;
}

void FJsonStreamWriter::BeginArray()
{
	Separate();
	Buffer.WriteUnit(u'[');
	bAfterValue = false;
}

void FJsonStreamWriter::EndArray()
{
	Buffer.WriteUnit(u']');
	bAfterValue = true;
}

void FJsonStreamWriter::Key(const TCHAR* Name)
{
	Separate();
	FJsonTextUnits::WriteString(Buffer, Name, std::char_traits<char16_t>::length(Name));
	Buffer.WriteUnit(u':');
	bAfterValue = false;
}

void FJsonStreamWriter::Number(double Value)
{
	Separate();
	FJsonTextUnits::WriteNumber(Buffer, Value);
	bAfterValue = true;
}

void FJsonStreamWriter::Bool(bool bValue)
{
	Separate();
	if (bValue)
	{
		FJsonTextUnits::WriteAscii(Buffer, "true", 4);
	}
	else
	{
		FJsonTextUnits::WriteAscii(Buffer, "false", 5);
	}
	bAfterValue = true;
}

void FJsonStreamWriter::String(const FString& Value)
{
	Separate();
	const std::u16string& Units = Value.GetStdString();
	FJsonTextUnits::WriteString(Buffer, Units.data(), Units.size());
	bAfterValue = true;
}

void FJsonStreamWriter::String(const TCHAR* Value)
{
	Separate();
	FJsonTextUnits::WriteString(Buffer, Value, std::char_traits<char16_t>::length(Value));
	bAfterValue = true;
}

void FJsonStreamWriter::Raw(std::u16string_view JsonText)
{
	Separate();
	char16_t* Out = Buffer.Claim(JsonText.size());
	std::copy(JsonText.begin(), JsonText.end(), Out);
	Buffer.Commit(Out + JsonText.size());
	bAfterValue = true;
}

void FJsonStreamWriter::NumberMember(const TCHAR* Name, double Value)
{
	Key(Name);
	Number(Value);
}

void FJsonStreamWriter::BoolMember(const TCHAR* Name, bool bValue)
{
	Key(Name);
	Bool(bValue);
}

void FJsonStreamWriter::StringMember(const TCHAR* Name, const FString& Value)
{
	Key(Name);
	String(Value);
}

void FJsonStreamWriter::StringMember(const TCHAR* Name, const TCHAR* Value)
{
	Key(Name);
	String(Value);
}

void FJsonStreamWriter::Separate()
{
	if (bAfterValue)
	{
		Buffer.WriteUnit(u',');
	}
}
