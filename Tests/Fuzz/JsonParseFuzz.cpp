// Parses arbitrary bytes as JSON (as UTF-8 and, reinterpreted, as UTF-16), then checks that whatever was
// accepted nlohmann's own DOM parse accepts too, with the same content, that it writes back in both styles and
// reads back to a deeply equal value, and that the condensed text is stable from the second round on.

#include "Core/JsonSerializer.h"

#include "Core/Assert.h"
#include "Core/JsonObject.h"
#include "Core/JsonValue.h"
#include "Core/String.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace
{
constexpr int64 FuzzMaxInputUnits = 1 << 20;

// Same content as the library's reading: numbers bit for bit (the library's integer 0 is +0, as ours), texts
// as UTF-8, objects as sets of keys (the library keeps the last of repeated keys, as we do).
bool HasSameContent(const FJsonValue& Value, const nlohmann::json& Library)
{
	switch (Value.GetType())
	{
		case EJson::Null:
			return Library.is_null();
		case EJson::Boolean:
			return Library.is_boolean() && Library.get<bool>() == Value.AsBool();
		case EJson::Number:
		{
			if (!Library.is_number())
			{
				return false;
			}
			const double LibraryNumber = Library.get<double>();
			const double Number = Value.AsNumber();
			return std::memcmp(&LibraryNumber, &Number, sizeof(double)) == 0;
		}
		case EJson::String:
			return Library.is_string() && Library.get_ref<const std::string&>() == Value.AsString().ToUtf8();
		case EJson::Array:
		{
			const FJsonValueArray& Items = Value.AsArray();
			if (!Library.is_array() || Library.size() != static_cast<size_t>(Items.Num()))
			{
				return false;
			}
			for (int32 ItemIndex = 0; ItemIndex < Items.Num(); ++ItemIndex)
			{
				if (!HasSameContent(*Items[ItemIndex], Library[static_cast<size_t>(ItemIndex)]))
				{
					return false;
				}
			}
			return true;
		}
		case EJson::Object:
		{
			const TArray<FJsonMember>& Members = Value.AsObject()->GetValues();
			if (!Library.is_object() || Library.size() != static_cast<size_t>(Members.Num()))
			{
				return false;
			}
			for (const FJsonMember& Member : Members)
			{
				const auto Found = Library.find(Member.Key.ToUtf8());
				if (Found == Library.end() || !HasSameContent(*Member.Value, *Found))
				{
					return false;
				}
			}
			return true;
		}
		case EJson::None:
		case EJson::Raw:
			return false;
	}
	return false;
}

void CheckAgainstLibrary(const std::string& Utf8, const FJsonValue& Value)
{
	const nlohmann::json Library = nlohmann::json::parse(Utf8, nullptr, false);
	check(!Library.is_discarded());
	check(HasSameContent(Value, Library));
}

void CheckRoundTrip(const FJsonValue& Value, const FJsonParseOptions& Options)
{
	FString Condensed;
	FString Pretty;
	check(FJsonSerializer::SerializeValue(Value, Condensed, EJsonPrintStyle::Condensed));
	check(FJsonSerializer::SerializeValue(Value, Pretty, EJsonPrintStyle::Pretty));

	// Written texts may be longer than the input (escapes, indentation); read them without the size limit.
	FJsonParseOptions Unlimited = Options;
	Unlimited.MaxInputUnits = FJsonParseOptions::DefaultMaxInputUnits;
	TSharedPtr<FJsonValue> FromCondensed;
	TSharedPtr<FJsonValue> FromPretty;
	check(FJsonSerializer::Deserialize(Condensed, FromCondensed, Unlimited));
	check(FJsonSerializer::Deserialize(Pretty, FromPretty, Unlimited));
	check(FromCondensed->DeepEquals(Value, ESearchCase::CaseSensitive));
	check(FromPretty->DeepEquals(Value, ESearchCase::CaseSensitive));

	// A -0.0 written as "-0" reads back as integer 0, so only the second round's text must be a fixed point.
	FString Second;
	check(FJsonSerializer::SerializeValue(*FromCondensed, Second, EJsonPrintStyle::Condensed));
	TSharedPtr<FJsonValue> Third;
	check(FJsonSerializer::Deserialize(Second, Third, Unlimited));
	FString ThirdText;
	check(FJsonSerializer::SerializeValue(*Third, ThirdText, EJsonPrintStyle::Condensed));
	check(ThirdText == Second);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	FJsonParseOptions Options;
	Options.MaxInputUnits = FuzzMaxInputUnits;
	// The first byte picks the policies so both duplicate-key modes and the object-root check are explored.
	const uint8_t Mode = Size > 0 ? Data[0] : 0;
	Options.bRefuseDuplicateKeys = (Mode & 1) != 0;
	const bool bObjectRoot = (Mode & 2) != 0;

	const std::string_view Utf8(reinterpret_cast<const char*>(Data), Size);
	TSharedPtr<FJsonValue> Value;
	if (bObjectRoot)
	{
		TSharedPtr<FJsonObject> Object;
		if (FJsonSerializer::DeserializeObjectUtf8(Utf8, Object, Options))
		{
			Value = FJsonValue::MakeObject(Object);
		}
	}
	else if (!FJsonSerializer::DeserializeUtf8(Utf8, Value, Options))
	{
		Value.Reset();
	}
	if (Value.IsValid())
	{
		CheckAgainstLibrary(std::string(Utf8), *Value);
		CheckRoundTrip(*Value, Options);
	}

	// The same bytes as UTF-16 units reach the unpaired-surrogate check and the conversion to UTF-8.
	std::u16string Units(Size / 2, u'\0');
	if (!Units.empty())
	{
		std::memcpy(Units.data(), Data, Units.size() * sizeof(char16_t));
	}
	const FString WideText(std::move(Units));
	TSharedPtr<FJsonValue> WideValue;
	if (FJsonSerializer::Deserialize(WideText, WideValue, Options))
	{
		CheckAgainstLibrary(WideText.ToUtf8(), *WideValue);
		CheckRoundTrip(*WideValue, Options);
	}
	return 0;
}
