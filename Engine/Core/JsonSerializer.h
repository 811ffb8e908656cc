#pragma once

// FJsonSerializer: the strict, bounded RFC 8259 parser and the two writers of our exact texts. Condensed: no
// whitespace. Pretty: CR LF, one tab per level, "key": value, "{"/"[" on the key's line, {} and [] when empty,
// no line end after the root. Numbers are "%.17g" in the "C" locale (NaN and infinities as null); strings escape
// only '"', '\' and controls (\b \f \n \r \t, others \u00xx). Nothing here logs: callers know the file.

#include "Core/CoreTypes.h"
#include "Core/JsonObject.h"
#include "Core/JsonValue.h"
#include "Core/SharedPointer.h"
#include "Core/String.h"

#include <string_view>

enum class EJsonParseError : uint8
{
	None,
	TooLarge,         // the input is longer than MaxInputUnits
	InvalidEncoding,  // an unpaired surrogate in UTF-16 input (UTF-8 input: reported as Syntax)
	Syntax,           // not one RFC 8259 JSON text; Message names line and column
	TooDeep,          // arrays and objects nested deeper than FJsonValue::MaxDepth
	NumberOutOfRange, // a number whose magnitude does not fit a finite double (1e400)
	DuplicateKey,     // a key repeated in one object while bRefuseDuplicateKeys is set
	RootNotObject,    // the root is not an object where one was asked for
};

// Limits and policies of one parse.
struct FJsonParseOptions
{
	static constexpr int64 DefaultMaxInputUnits = 32 * 1024 * 1024;

	// Longest accepted input: UTF-16 units for FString text, bytes for UTF-8 text. Checked before any parsing.
	int64 MaxInputUnits = DefaultMaxInputUnits;
	// By default a repeated key replaces the earlier value in the earlier position, as FJsonObject::SetField
	// does; when set, the whole text is refused instead.
	bool bRefuseDuplicateKeys = false;
};

// Why a parse failed.
struct FJsonParseResult
{
	EJsonParseError Error = EJsonParseError::None;
	FString Message; // one English line for the log; empty on success
};

// How a writer lays out its text.
enum class EJsonPrintStyle : uint8
{
	Condensed,
	Pretty,
};

class FJsonSerializer
{
public:
	// Parses one JSON text whose root may be any value. OutValue is set only on success (untouched otherwise);
	// OutResult, when given, is always filled.
	[[nodiscard]] static bool Deserialize(const FString& Text, TSharedPtr<FJsonValue>& OutValue,
		const FJsonParseOptions& Options = FJsonParseOptions(), FJsonParseResult* OutResult = nullptr);
	// The same for a text whose root must be an object (RootNotObject otherwise).
	[[nodiscard]] static bool DeserializeObject(const FString& Text, TSharedPtr<FJsonObject>& OutObject,
		const FJsonParseOptions& Options = FJsonParseOptions(), FJsonParseResult* OutResult = nullptr);
	// UTF-8 input (bytes as they come from a file, no byte-order mark); MaxInputUnits counts bytes.
	[[nodiscard]] static bool DeserializeUtf8(std::string_view Text, TSharedPtr<FJsonValue>& OutValue,
		const FJsonParseOptions& Options = FJsonParseOptions(), FJsonParseResult* OutResult = nullptr);
	[[nodiscard]] static bool DeserializeObjectUtf8(std::string_view Text, TSharedPtr<FJsonObject>& OutObject,
		const FJsonParseOptions& Options = FJsonParseOptions(), FJsonParseResult* OutResult = nullptr);

	// Writes Object as text in place of OutText's content. False, with OutText emptied, when the writer meets a None value, a null array item, a raw value in the pretty style, or
	// nesting deeper than FJsonValue::MaxDepth (which also stops an object that contains itself).
	[[nodiscard]] static bool Serialize(const FJsonObject& Object, FString& OutText,
		EJsonPrintStyle Style = EJsonPrintStyle::Pretty);
	[[nodiscard]] static bool SerializeValue(const FJsonValue& Value, FString& OutText,
		EJsonPrintStyle Style = EJsonPrintStyle::Pretty);
	// The same, appended after InOutText's content; on failure InOutText is put back as it was.
	[[nodiscard]] static bool AppendObject(const FJsonObject& Object, FString& InOutText, EJsonPrintStyle Style);
	[[nodiscard]] static bool AppendValue(const FJsonValue& Value, FString& InOutText, EJsonPrintStyle Style);

	// Text of one number as the writers print it: "%.17g" in the "C" locale, "null" when not finite.
	static FString NumberToText(double Value);
};
