#include "JsonFastReader.h"

#include "Core/JsonObject.h"

#include <charconv>
#include <memory>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

// The fast reader: a recursive descent over the text (nesting is bounded by FJsonValue::MaxDepth, so the stack
// is too). Members and items of the open containers wait on two scratch stacks and move into their container
// once it closes, so each container is allocated once at its final size. Plain runs of a string are copied in
// one step; numbers are converted straight from the text. Whatever it is unsure of, it declines.

namespace
{
constexpr int32 MaxFastNumberChars = 64;    // longer number texts are left to the checking parser
constexpr int32 MaxExactIntegerDigits = 19; // any 19-digit decimal fits a uint64
constexpr uint32 HighSurrogateFirst = 0xD800;
constexpr uint32 LowSurrogateFirst = 0xDC00;
constexpr uint32 LowSurrogateLast = 0xDFFF;

bool IsJsonSpace(uint32 Unit)
{
	return Unit == ' ' || Unit == '\t' || Unit == '\n' || Unit == '\r';
}

bool IsDigit(uint32 Unit)
{
	return Unit >= '0' && Unit <= '9';
}

bool IsSurrogate(uint32 Unit)
{
	return Unit >= HighSurrogateFirst && Unit <= LowSurrogateLast;
}

// -1 for a unit that is not a hex digit.
int32 HexDigitValue(uint32 Unit)
{
	if (Unit >= '0' && Unit <= '9')
	{
		return static_cast<int32>(Unit - '0');
	}
	if (Unit >= 'a' && Unit <= 'f')
	{
		return static_cast<int32>(Unit - 'a' + 10);
	}
	if (Unit >= 'A' && Unit <= 'F')
	{
		return static_cast<int32>(Unit - 'A' + 10);
	}
	return -1;
}
} // namespace

// TUnit is char (UTF-8 bytes) or char16_t (UTF-16 units). A friend of FJsonValue and FJsonObject, so nodes are
// filled in place and members moved in instead of copied through the setters.
template <typename TUnit>
class TJsonFastReader
{
public:
	TJsonFastReader(const TUnit* Begin, const TUnit* InEnd, bool bInRefuseDuplicateKeys)
		: Cursor(Begin)
		, End(InEnd)
		, bRefuseDuplicateKeys(bInRefuseDuplicateKeys)
	{
	}

	bool ReadText(bool bRequireObjectRoot, TSharedPtr<FJsonValue>& OutValue)
	{
		SkipByteOrderMark();
		SkipSpace();
		if (bRequireObjectRoot && (Cursor == End || *Cursor != '{'))
		{
			return false;
		}
		TSharedPtr<FJsonValue> Root;
		if (!ReadValue(Root, 0))
		{
			return false;
		}
		SkipSpace();
		if (Cursor != End)
		{
			return false;
		}
		OutValue = std::move(Root);
		return true;
	}

private:
	static constexpr bool bUtf8 = std::is_same_v<TUnit, char>;

	static uint32 UnitAt(const TUnit* Position) { return static_cast<std::make_unsigned_t<TUnit>>(*Position); }

	// A unit copied as it is inside a string: no quote, backslash or control, and for UTF-8 no multi-byte
	// sequence, for UTF-16 no surrogate (both need checking).
	static bool IsPlainStringUnit(uint32 Unit)
	{
		if (Unit < 0x20 || Unit == '"' || Unit == '\\')
		{
			return false;
		}
		return bUtf8 ? Unit < 0x80 : !IsSurrogate(Unit);
	}

	static std::shared_ptr<FJsonValue> MakeNode(EJson Type)
	{
		std::shared_ptr<FJsonValue> Node = std::make_shared<FJsonValue>();
		Node->Type = Type;
		return Node;
	}

	void SkipByteOrderMark()
	{
		if constexpr (bUtf8)
		{
			if (End - Cursor >= 3 && UnitAt(Cursor) == 0xEF && UnitAt(Cursor + 1) == 0xBB && UnitAt(Cursor + 2) == 0xBF)
			{
				Cursor += 3;
			}
		}
		else if (Cursor != End && UnitAt(Cursor) == 0xFEFF)
		{
			++Cursor;
		}
	}

	void SkipSpace()
	{
		while (Cursor != End && IsJsonSpace(UnitAt(Cursor)))
		{
			++Cursor;
		}
	}

	// OpenContainers is the number of arrays and objects around the value.
	bool ReadValue(TSharedPtr<FJsonValue>& OutValue, int32 OpenContainers)
	{
		if (Cursor == End)
		{
			return false;
		}
		switch (UnitAt(Cursor))
		{
			case '{':
				return ReadObject(OutValue, OpenContainers);
			case '[':
				return ReadArray(OutValue, OpenContainers);
			case '"':
			{
				std::shared_ptr<FJsonValue> Node = MakeNode(EJson::String);
				if (!ReadString(Node->Storage.template emplace<FString>()))
				{
					return false;
				}
				OutValue = TSharedPtr<FJsonValue>(std::move(Node));
				return true;
			}
			case 't':
				return ReadLiteral("true", EJson::Boolean, true, OutValue);
			case 'f':
				return ReadLiteral("false", EJson::Boolean, false, OutValue);
			case 'n':
				return ReadLiteral("null", EJson::Null, false, OutValue);
			default:
			{
				double Number = 0.0;
				if (!ReadNumber(Number))
				{
					return false;
				}
				std::shared_ptr<FJsonValue> Node = MakeNode(EJson::Number);
				Node->Storage.template emplace<double>(Number);
				OutValue = TSharedPtr<FJsonValue>(std::move(Node));
				return true;
			}
		}
	}

	bool ReadLiteral(const char* Word, EJson Type, bool bValue, TSharedPtr<FJsonValue>& OutValue)
	{
		for (const char* Letter = Word; *Letter != '\0'; ++Letter, ++Cursor)
		{
			if (Cursor == End || UnitAt(Cursor) != static_cast<uint32>(*Letter))
			{
				return false;
			}
		}
		std::shared_ptr<FJsonValue> Node = MakeNode(Type);
		if (Type == EJson::Boolean)
		{
			Node->Storage.template emplace<bool>(bValue);
		}
		OutValue = TSharedPtr<FJsonValue>(std::move(Node));
		return true;
	}

	bool ReadObject(TSharedPtr<FJsonValue>& OutValue, int32 OpenContainers)
	{
		if (OpenContainers >= FJsonValue::MaxDepth)
		{
			return false;
		}
		const size_t FirstMember = MemberStack.size();
		bool bClosed = OpenContainer('}');
		while (!bClosed)
		{
			if (Cursor == End || *Cursor != '"')
			{
				return false;
			}
			FJsonMember& Member = MemberStack.emplace_back();
			if (!ReadString(Member.Key))
			{
				return false;
			}
			SkipSpace();
			if (Cursor == End || *Cursor != ':')
			{
				return false;
			}
			++Cursor;
			SkipSpace();
			// The member may move while the value is read (nested members grow the stack), so the value is
			// read aside and stored by position.
			TSharedPtr<FJsonValue> Value;
			const size_t MemberPosition = MemberStack.size() - 1;
			if (!ReadValue(Value, OpenContainers + 1))
			{
				return false;
			}
			MemberStack[MemberPosition].Value = std::move(Value);
			if (!ReadSeparator('}', bClosed))
			{
				return false;
			}
		}
		std::shared_ptr<FJsonObject> Object = std::make_shared<FJsonObject>();
		if (!MoveMembers(*Object, FirstMember))
		{
			return false;
		}
		std::shared_ptr<FJsonValue> Node = MakeNode(EJson::Object);
		Node->Storage.template emplace<TSharedPtr<FJsonObject>>(std::move(Object));
		OutValue = TSharedPtr<FJsonValue>(std::move(Node));
		return true;
	}

	// Moves the members from FirstMember on into Object as successive SetField calls would place them: a
	// repeated key replaces the earlier value in the earlier position (or declines the text when refused).
	bool MoveMembers(FJsonObject& Object, size_t FirstMember)
	{
		const size_t Count = MemberStack.size() - FirstMember;
		Object.Members.Reserve(static_cast<int32>(Count));
		for (size_t Position = FirstMember; Position < MemberStack.size(); ++Position)
		{
			FJsonMember& Member = MemberStack[Position];
			const int32 Existing = Object.FindIndex(Member.Key);
			if (Existing != INDEX_NONE)
			{
				if (bRefuseDuplicateKeys)
				{
					return false;
				}
				Object.Members[Existing].Value = std::move(Member.Value);
				continue;
			}
			Object.AppendMember(std::move(Member.Key), std::move(Member.Value));
		}
		MemberStack.resize(FirstMember);
		return true;
	}

	bool ReadArray(TSharedPtr<FJsonValue>& OutValue, int32 OpenContainers)
	{
		if (OpenContainers >= FJsonValue::MaxDepth)
		{
			return false;
		}
		const size_t FirstItem = ItemStack.size();
		bool bClosed = OpenContainer(']');
		while (!bClosed)
		{
			TSharedPtr<FJsonValue> Item;
			if (!ReadValue(Item, OpenContainers + 1))
			{
				return false;
			}
			ItemStack.push_back(std::move(Item));
			if (!ReadSeparator(']', bClosed))
			{
				return false;
			}
		}
		std::shared_ptr<FJsonValue> Node = MakeNode(EJson::Array);
		FJsonValueArray& Items = Node->Storage.template emplace<FJsonValueArray>();
		Items.Reserve(static_cast<int32>(ItemStack.size() - FirstItem));
		for (size_t Position = FirstItem; Position < ItemStack.size(); ++Position)
		{
			Items.Add(std::move(ItemStack[Position]));
		}
		ItemStack.resize(FirstItem);
		OutValue = TSharedPtr<FJsonValue>(std::move(Node));
		return true;
	}

	// Cursor on the opening bracket; steps over it and the space after it. True when Close follows at once
	// (stepped over too): the container is empty.
	bool OpenContainer(char Close)
	{
		++Cursor;
		SkipSpace();
		if (Cursor != End && *Cursor == Close)
		{
			++Cursor;
			return true;
		}
		return false;
	}

	// After a member or an item: a comma (and the space after it) with bOutClosed false, or Close with
	// bOutClosed true; false for anything else.
	bool ReadSeparator(char Close, bool& bOutClosed)
	{
		SkipSpace();
		if (Cursor == End)
		{
			return false;
		}
		if (*Cursor == ',')
		{
			++Cursor;
			SkipSpace();
			bOutClosed = false;
			return true;
		}
		if (*Cursor != Close)
		{
			return false;
		}
		++Cursor;
		bOutClosed = true;
		return true;
	}

	// Cursor on the opening quote.
	bool ReadString(FString& OutText)
	{
		++Cursor;
		const TUnit* RunStart = Cursor;
		while (Cursor != End && IsPlainStringUnit(UnitAt(Cursor)))
		{
			++Cursor;
		}
		if (Cursor != End && *Cursor == '"')
		{
			OutText = FString(std::u16string(RunStart, Cursor));
			++Cursor;
			return true;
		}
		Scratch.assign(RunStart, Cursor);
		while (Cursor != End)
		{
			const uint32 Unit = UnitAt(Cursor);
			if (IsPlainStringUnit(Unit))
			{
				RunStart = Cursor;
				while (Cursor != End && IsPlainStringUnit(UnitAt(Cursor)))
				{
					++Cursor;
				}
				Scratch.append(RunStart, Cursor);
				continue;
			}
			if (Unit == '"')
			{
				++Cursor;
				OutText = FString(std::u16string_view(Scratch));
				return true;
			}
			if (Unit == '\\')
			{
				if (!ReadEscape())
				{
					return false;
				}
				continue;
			}
			if (Unit < 0x20 || !ReadEncodedCharacter())
			{
				return false;
			}
		}
		return false;
	}

	// Cursor on the backslash; appends the unit (or surrogate pair) it stands for.
	bool ReadEscape()
	{
		++Cursor;
		if (Cursor == End)
		{
			return false;
		}
		const uint32 Letter = UnitAt(Cursor);
		++Cursor;
		switch (Letter)
		{
			case '"':
			case '\\':
			case '/':
				Scratch.push_back(static_cast<char16_t>(Letter));
				return true;
			case 'b':
				Scratch.push_back(u'\b');
				return true;
			case 'f':
				Scratch.push_back(u'\f');
				return true;
			case 'n':
				Scratch.push_back(u'\n');
				return true;
			case 'r':
				Scratch.push_back(u'\r');
				return true;
			case 't':
				Scratch.push_back(u'\t');
				return true;
			case 'u':
				break;
			default:
				return false;
		}
		uint32 First = 0;
		if (!ReadHexQuad(First) || (First >= LowSurrogateFirst && First <= LowSurrogateLast))
		{
			return false;
		}
		Scratch.push_back(static_cast<char16_t>(First));
		if (First < HighSurrogateFirst || First >= LowSurrogateFirst)
		{
			return true;
		}
		uint32 Second = 0;
		if (End - Cursor < 2 || *Cursor != '\\' || *(Cursor + 1) != 'u')
		{
			return false;
		}
		Cursor += 2;
		if (!ReadHexQuad(Second) || Second < LowSurrogateFirst || Second > LowSurrogateLast)
		{
			return false;
		}
		Scratch.push_back(static_cast<char16_t>(Second));
		return true;
	}

	bool ReadHexQuad(uint32& OutValue)
	{
		constexpr int32 QuadDigits = 4;
		if (End - Cursor < QuadDigits)
		{
			return false;
		}
		uint32 Value = 0;
		for (int32 Digit = 0; Digit < QuadDigits; ++Digit, ++Cursor)
		{
			const int32 DigitValue = HexDigitValue(UnitAt(Cursor));
			if (DigitValue < 0)
			{
				return false;
			}
			Value = (Value << 4) | static_cast<uint32>(DigitValue);
		}
		OutValue = Value;
		return true;
	}

	// Cursor on a character that is not plain: a well-formed UTF-8 sequence of 2 to 4 bytes (no overlong form,
	// no surrogate, nothing above U+10FFFF), or a UTF-16 surrogate pair. Appends its UTF-16 units.
	bool ReadEncodedCharacter()
	{
		const uint32 Lead = UnitAt(Cursor);
		if constexpr (!bUtf8)
		{
			if (Lead >= LowSurrogateFirst || End - Cursor < 2)
			{
				return false;
			}
			const uint32 Trail = UnitAt(Cursor + 1);
			if (Trail < LowSurrogateFirst || Trail > LowSurrogateLast)
			{
				return false;
			}
			Scratch.push_back(static_cast<char16_t>(Lead));
			Scratch.push_back(static_cast<char16_t>(Trail));
			Cursor += 2;
			return true;
		}
		else
		{
			uint32 CodePoint = 0;
			const int32 Length =
				JsonFastReader::DecodeUtf8Sequence(Cursor, static_cast<size_t>(End - Cursor), CodePoint);
			if (Length == 0)
			{
				return false;
			}
			Cursor += Length;
			char16_t Units[2];
			Scratch.append(Units, JsonFastReader::WriteUtf16(CodePoint, Units));
			return true;
		}
	}

	// RFC 8259 number grammar. An integer of up to 19 digits is exact in a uint64 and rounds once to double, as
	// the checking parser's integer path does (so "-0" reads as 0); anything else goes through from_chars, as
	// there. A conversion from_chars refuses (out of range) is declined.
	bool ReadNumber(double& OutValue)
	{
		const TUnit* Start = Cursor;
		const bool bNegative = *Cursor == '-';
		if (bNegative)
		{
			++Cursor;
		}
		if (Cursor == End || !IsDigit(UnitAt(Cursor)))
		{
			return false;
		}
		uint64 Magnitude = 0;
		int32 Digits = 0;
		if (*Cursor == '0')
		{
			++Cursor;
		}
		else
		{
			while (Cursor != End && IsDigit(UnitAt(Cursor)))
			{
				if (Digits < MaxExactIntegerDigits)
				{
					Magnitude = Magnitude * 10 + (UnitAt(Cursor) - '0');
				}
				++Digits;
				++Cursor;
			}
		}
		bool bInteger = true;
		if (Cursor != End && *Cursor == '.')
		{
			bInteger = false;
			++Cursor;
			if (!SkipDigits())
			{
				return false;
			}
		}
		if (Cursor != End && (*Cursor == 'e' || *Cursor == 'E'))
		{
			bInteger = false;
			++Cursor;
			if (Cursor != End && (*Cursor == '+' || *Cursor == '-'))
			{
				++Cursor;
			}
			if (!SkipDigits())
			{
				return false;
			}
		}
		if (bInteger && Digits <= MaxExactIntegerDigits)
		{
			const double Value = static_cast<double>(Magnitude);
			OutValue = bNegative && Magnitude != 0 ? -Value : Value;
			return true;
		}
		const size_t Length = static_cast<size_t>(Cursor - Start);
		if (Length >= static_cast<size_t>(MaxFastNumberChars))
		{
			return false;
		}
		const char* Text = nullptr;
		char Buffer[MaxFastNumberChars];
		if constexpr (bUtf8)
		{
			Text = Start;
		}
		else
		{
			for (size_t Position = 0; Position < Length; ++Position)
			{
				Buffer[Position] = static_cast<char>(Start[Position]);
			}
			Text = Buffer;
		}
		double Value = 0.0;
		const std::from_chars_result Result = std::from_chars(Text, Text + Length, Value);
		if (Result.ec != std::errc() || Result.ptr != Text + Length)
		{
			return false;
		}
		OutValue = Value;
		return true;
	}

	// At least one digit.
	bool SkipDigits()
	{
		const TUnit* First = Cursor;
		while (Cursor != End && IsDigit(UnitAt(Cursor)))
		{
			++Cursor;
		}
		return Cursor != First;
	}

	const TUnit* Cursor = nullptr;
	const TUnit* const End = nullptr;
	const bool bRefuseDuplicateKeys = false;
	std::vector<FJsonMember> MemberStack;          // members of the open objects, innermost last
	std::vector<TSharedPtr<FJsonValue>> ItemStack; // items of the open arrays, innermost last
	std::u16string Scratch;                        // a string with escapes or encoded characters, while it is read
};

int32 JsonFastReader::DecodeUtf8Sequence(const char* Bytes, size_t Available, uint32& OutCodePoint)
{
	const uint32 Lead = static_cast<uint8>(Bytes[0]);
	int32 Continuations = 0;
	uint32 CodePoint = 0;
	if (Lead >= 0xC2 && Lead <= 0xDF)
	{
		Continuations = 1;
		CodePoint = Lead & 0x1Fu;
	}
	else if (Lead >= 0xE0 && Lead <= 0xEF)
	{
		Continuations = 2;
		CodePoint = Lead & 0x0Fu;
	}
	else if (Lead >= 0xF0 && Lead <= 0xF4)
	{
		Continuations = 3;
		CodePoint = Lead & 0x07u;
	}
	else
	{
		return 0;
	}
	if (Available <= static_cast<size_t>(Continuations))
	{
		return 0;
	}
	for (int32 Step = 1; Step <= Continuations; ++Step)
	{
		const uint32 Next = static_cast<uint8>(Bytes[Step]);
		if ((Next & 0xC0u) != 0x80u)
		{
			return 0;
		}
		CodePoint = (CodePoint << 6) | (Next & 0x3Fu);
	}
	constexpr uint32 MinForContinuations[] = {0, 0x80, 0x800, 0x10000};
	if (CodePoint < MinForContinuations[Continuations] || CodePoint > 0x10FFFF || IsSurrogate(CodePoint))
	{
		return 0;
	}
	OutCodePoint = CodePoint;
	return Continuations + 1;
}

char16_t* JsonFastReader::WriteUtf16(uint32 CodePoint, char16_t* Out)
{
	if (CodePoint < 0x10000)
	{
		*Out++ = static_cast<char16_t>(CodePoint);
		return Out;
	}
	CodePoint -= 0x10000;
	*Out++ = static_cast<char16_t>(HighSurrogateFirst + (CodePoint >> 10));
	*Out++ = static_cast<char16_t>(LowSurrogateFirst + (CodePoint & 0x3FFu));
	return Out;
}

bool JsonFastReader::TryReadUtf8(std::string_view Text, bool bRequireObjectRoot, bool bRefuseDuplicateKeys,
	TSharedPtr<FJsonValue>& OutValue)
{
	TJsonFastReader<char> Reader(Text.data(), Text.data() + Text.size(), bRefuseDuplicateKeys);
	return Reader.ReadText(bRequireObjectRoot, OutValue);
}

bool JsonFastReader::TryReadUtf16(std::u16string_view Text, bool bRequireObjectRoot, bool bRefuseDuplicateKeys,
	TSharedPtr<FJsonValue>& OutValue)
{
	TJsonFastReader<char16_t> Reader(Text.data(), Text.data() + Text.size(), bRefuseDuplicateKeys);
	return Reader.ReadText(bRequireObjectRoot, OutValue);
}
