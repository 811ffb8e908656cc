#pragma once

// FJsonValue: one JSON value (null, boolean, number, string, array, object) held by shared pointer.
// Numbers are doubles. None is "no value" (a default-constructed value); writers refuse it.
// Raw holds JSON text that the condensed writer copies verbatim; nothing else produces or reads it.

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/SharedPointer.h"
#include "Core/String.h"

#include <variant>

class FJsonObject;
class FJsonValue;

using FJsonValueArray = TArray<TSharedPtr<FJsonValue>>;

enum class EJson : uint8
{
	None,
	Null,
	Boolean,
	Number,
	String,
	Array,
	Object,
	Raw,
};

class FJsonValue
{
public:
	// Nesting deeper than this is refused by the parser, the writers and DeepEquals (the root container is level 1).
	static constexpr int32 MaxDepth = 256;

	// A None value.
	FJsonValue() = default;

	static TSharedRef<FJsonValue> MakeNull();
	static TSharedRef<FJsonValue> MakeBool(bool bValue);
	// A float argument is widened to double first.
	static TSharedRef<FJsonValue> MakeNumber(double Value);
	static TSharedRef<FJsonValue> MakeString(const FString& Value);
	static TSharedRef<FJsonValue> MakeString(FString&& Value);
	static TSharedRef<FJsonValue> MakeArray(const FJsonValueArray& Items);
	static TSharedRef<FJsonValue> MakeArray(FJsonValueArray&& Items);
	// A null Object gives a JSON null.
	static TSharedRef<FJsonValue> MakeObject(const TSharedPtr<FJsonObject>& Object);
	// JsonText is not checked; the caller guarantees it is one complete JSON value.
	static TSharedRef<FJsonValue> MakeRaw(const FString& JsonText);

	EJson GetType() const { return Type; }
	bool IsNull() const { return Type == EJson::Null; }

	// Strict typed reads: false when the value has another type; the output is then untouched.
	[[nodiscard]] bool TryGetBool(bool& bOutValue) const;
	[[nodiscard]] bool TryGetNumber(double& OutValue) const;
	// Also false for a number that is not whole or lies outside the target range.
	[[nodiscard]] bool TryGetInt32(int32& OutValue) const;
	[[nodiscard]] bool TryGetInt64(int64& OutValue) const;
	[[nodiscard]] bool TryGetString(FString& OutValue) const;
	// OutItems points into this value; valid while the value lives and is not reassigned.
	[[nodiscard]] bool TryGetArray(const FJsonValueArray*& OutItems) const;
	[[nodiscard]] bool TryGetObject(TSharedPtr<FJsonObject>& OutObject) const;

	// The same reads with safe defaults for another type: false, 0, empty text, empty array, null object.
	bool AsBool() const;
	double AsNumber() const;
	const FString& AsString() const;
	const FJsonValueArray& AsArray() const;
	TSharedPtr<FJsonObject> AsObject() const;
	// The verbatim text of a Raw value, else empty.
	const FString& GetRawText() const;

	// Same type and content, recursively: objects have the same set of keys (order ignored, keys exact),
	// arrays equal element by element, numbers compare with == (so 0 equals -0), strings compare with
	// StringCase (ASCII letters fold when ignoring case), raw texts exactly. Null pointers inside containers
	// equal only each other. False beyond MaxDepth levels.
	bool DeepEquals(const FJsonValue& Other, ESearchCase StringCase = ESearchCase::IgnoreCase) const;

private:
	friend class FJsonObject;
	// The parser's fast reader fills nodes in place, the writers read them without copying shared pointers
	// (JsonSerializer_Read.cpp, JsonSerializer_Write.cpp).
	template <typename TUnit>
	friend class TJsonFastReader;
	friend class FJsonTextWriter;

	// Depth is the level of this value (1 for the root).
	bool DeepEqualsAtDepth(const FJsonValue& Other, ESearchCase StringCase, int32 Depth) const;

	using FStorage = std::variant<std::monostate, bool, double, FString, FJsonValueArray, TSharedPtr<FJsonObject>>;

	EJson Type = EJson::None;
	FStorage Storage;
};
