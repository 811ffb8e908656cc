#include "Core/JsonSerializer.h"

#include <charconv>
#include <cmath>
#include <string>
#include <utility>

// The condensed and pretty writers. Both write into one UTF-16 buffer and give up at the first value they
// cannot write, so a caller never receives a partial text.

namespace
{
constexpr int32 NumberTextChars = 32;   // "%.17g" of a double needs at most 24 characters
constexpr int32 SignificantDigits = 17; // enough to give back the same double when read
constexpr char16_t HexDigits[] = u"0123456789abcdef";

class FJsonTextWriter
{
public:
	FJsonTextWriter(std::u16string& InOut, EJsonPrintStyle InStyle)
		: Out(InOut)
		, bPretty(InStyle == EJsonPrintStyle::Pretty)
	{
	}

	// Depth is the level the value sits at; the root is 1.
	bool WriteValue(const FJsonValue& Value, int32 Depth)
	{
		switch (Value.GetType())
		{
			case EJson::None:
				return false;
			case EJson::Null:
				Out.append(u"null");
				return true;
			case EJson::Boolean:
				Out.append(Value.AsBool() ? u"true" : u"false");
				return true;
			case EJson::Number:
				WriteNumber(Value.AsNumber());
				return true;
			case EJson::String:
				WriteString(Value.AsString());
				return true;
			case EJson::Raw:
				if (bPretty)
				{
					return false;
				}
				Out.append(Value.GetRawText().GetStdString());
				return true;
			case EJson::Array:
				return WriteArray(Value.AsArray(), Depth);
			case EJson::Object:
			{
				const TSharedPtr<FJsonObject> Object = Value.AsObject();
				return Object.IsValid() && WriteObject(*Object, Depth);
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
		Out.push_back(u'{');
		const TArray<FJsonMember>& Members = Object.GetValues();
		for (int32 MemberIndex = 0; MemberIndex < Members.Num(); ++MemberIndex)
		{
			if (MemberIndex > 0)
			{
				Out.push_back(u',');
			}
			NewLine(Depth);
			WriteString(Members[MemberIndex].Key);
			Out.push_back(u':');
			if (bPretty)
			{
				Out.push_back(u' ');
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
		Out.push_back(u'}');
		return true;
	}

	bool WriteArray(const FJsonValueArray& Items, int32 Depth)
	{
		if (Depth > FJsonValue::MaxDepth)
		{
			return false;
		}
		Out.push_back(u'[');
		for (int32 ItemIndex = 0; ItemIndex < Items.Num(); ++ItemIndex)
		{
			if (ItemIndex > 0)
			{
				Out.push_back(u',');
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
		Out.push_back(u']');
		return true;
	}

	void WriteNumber(double Value)
	{
		if (!std::isfinite(Value))
		{
			Out.append(u"null");
			return;
		}
		char Buffer[NumberTextChars];
		const std::to_chars_result Result =
			std::to_chars(Buffer, Buffer + sizeof(Buffer), Value, std::chars_format::general, SignificantDigits);
		for (const char* Unit = Buffer; Unit != Result.ptr; ++Unit)
		{
			Out.push_back(static_cast<char16_t>(*Unit));
		}
	}

	void WriteString(const FString& Text)
	{
		const std::u16string& Units = Text.GetStdString();
		Out.push_back(u'"');
		size_t RunStart = 0;
		for (size_t Position = 0; Position < Units.size(); ++Position)
		{
			const char16_t Unit = Units[Position];
			if (Unit >= 0x20 && Unit != u'"' && Unit != u'\\')
			{
				continue;
			}
			Out.append(Units, RunStart, Position - RunStart);
			RunStart = Position + 1;
			Out.push_back(u'\\');
			switch (Unit)
			{
				case u'"':
					Out.push_back(u'"');
					break;
				case u'\\':
					Out.push_back(u'\\');
					break;
				case u'\b':
					Out.push_back(u'b');
					break;
				case u'\f':
					Out.push_back(u'f');
					break;
				case u'\n':
					Out.push_back(u'n');
					break;
				case u'\r':
					Out.push_back(u'r');
					break;
				case u'\t':
					Out.push_back(u't');
					break;
				default:
					Out.append(u"u00");
					Out.push_back(HexDigits[(Unit >> 4) & 0xF]);
					Out.push_back(HexDigits[Unit & 0xF]);
					break;
			}
		}
		Out.append(Units, RunStart, Units.size() - RunStart);
		Out.push_back(u'"');
	}

private:
	// Pretty style only: CR LF, then one tab per level.
	void NewLine(int32 Indent)
	{
		if (!bPretty)
		{
			return;
		}
		Out.append(u"\r\n");
		Out.append(static_cast<size_t>(Indent), u'\t');
	}

	std::u16string& Out;
	const bool bPretty = false;
};

bool WriteObjectText(const FJsonObject& Object, EJsonPrintStyle Style, std::u16string& OutBuffer)
{
	FJsonTextWriter Writer(OutBuffer, Style);
	return Writer.WriteObject(Object, 1);
}

bool WriteValueText(const FJsonValue& Value, EJsonPrintStyle Style, std::u16string& OutBuffer)
{
	FJsonTextWriter Writer(OutBuffer, Style);
	return Writer.WriteValue(Value, 1);
}
} // namespace

bool FJsonSerializer::Serialize(const FJsonObject& Object, FString& OutText, EJsonPrintStyle Style)
{
	std::u16string Buffer;
	if (!WriteObjectText(Object, Style, Buffer))
	{
		OutText.Reset();
		return false;
	}
	OutText = FString(std::move(Buffer));
	return true;
}

bool FJsonSerializer::SerializeValue(const FJsonValue& Value, FString& OutText, EJsonPrintStyle Style)
{
	std::u16string Buffer;
	if (!WriteValueText(Value, Style, Buffer))
	{
		OutText.Reset();
		return false;
	}
	OutText = FString(std::move(Buffer));
	return true;
}

bool FJsonSerializer::AppendObject(const FJsonObject& Object, FString& InOutText, EJsonPrintStyle Style)
{
	std::u16string Buffer;
	if (!WriteObjectText(Object, Style, Buffer))
	{
		return false;
	}
	InOutText.Append(FString(std::move(Buffer)));
	return true;
}

bool FJsonSerializer::AppendValue(const FJsonValue& Value, FString& InOutText, EJsonPrintStyle Style)
{
	std::u16string Buffer;
	if (!WriteValueText(Value, Style, Buffer))
	{
		return false;
	}
	InOutText.Append(FString(std::move(Buffer)));
	return true;
}

FString FJsonSerializer::NumberToText(double Value)
{
	std::u16string Buffer;
	FJsonTextWriter Writer(Buffer, EJsonPrintStyle::Condensed);
	Writer.WriteNumber(Value);
	return FString(std::move(Buffer));
}
