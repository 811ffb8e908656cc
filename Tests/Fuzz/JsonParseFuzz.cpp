// Parses arbitrary bytes as JSON (as UTF-8 and, reinterpreted, as UTF-16), then checks that whatever was
// accepted writes back in both styles and reads back to a deeply equal value, and that the condensed text
// is stable from the second round on.

#include "Core/JsonSerializer.h"

#include "Core/Assert.h"
#include "Core/JsonObject.h"
#include "Core/JsonValue.h"
#include "Core/String.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace
{
constexpr int64 FuzzMaxInputUnits = 1 << 20;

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
		CheckRoundTrip(*Value, Options);
	}

	// The same bytes as UTF-16 units reach the unpaired-surrogate check and the conversion to UTF-8.
	std::u16string Units(Size / 2, u'\0');
	if (!Units.empty())
	{
		std::memcpy(Units.data(), Data, Units.size() * sizeof(char16_t));
	}
	TSharedPtr<FJsonValue> WideValue;
	if (FJsonSerializer::Deserialize(FString(std::move(Units)), WideValue, Options))
	{
		CheckRoundTrip(*WideValue, Options);
	}
	return 0;
}
