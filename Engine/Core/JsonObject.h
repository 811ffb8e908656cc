#pragma once

// FJsonObject: a JSON object whose members keep insertion order. Setting a key that exists replaces its value
// in place (the member keeps its position); removing a member keeps the order of the others.
// Keys compare exactly (UTF-16 units). Every member holds a value: a null pointer is stored as JSON null.

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/JsonValue.h"
#include "Core/Map.h"
#include "Core/SharedPointer.h"
#include "Core/String.h"

#include <unordered_map>

using FJsonMember = TPair<FString, TSharedPtr<FJsonValue>>;

class FJsonObject
{
public:
	int32 Num() const { return Members.Num(); }
	bool IsEmpty() const { return Members.IsEmpty(); }
	// The members in order; Value is never null.
	const TArray<FJsonMember>& GetValues() const { return Members; }
	void Empty();

	bool HasField(const FString& Key) const;
	// Present and of the given type.
	bool HasTypedField(const FString& Key, EJson Type) const;
	// The member's value, or null when absent.
	TSharedPtr<FJsonValue> TryGetField(const FString& Key) const;
	// True when the member was there.
	bool RemoveField(const FString& Key);

	// Each setter appends a new key and replaces an existing one in place.
	void SetField(const FString& Key, const TSharedPtr<FJsonValue>& Value);
	void SetNullField(const FString& Key);
	void SetBoolField(const FString& Key, bool bValue);
	// A float argument is widened to double first (1.15f is stored as 1.1499999761581421).
	void SetNumberField(const FString& Key, double Value);
	void SetStringField(const FString& Key, const FString& Value);
	void SetArrayField(const FString& Key, const FJsonValueArray& Items);
	void SetArrayField(const FString& Key, FJsonValueArray&& Items);
	// A null Object is stored as JSON null.
	void SetObjectField(const FString& Key, const TSharedPtr<FJsonObject>& Object);
	// JsonText goes out verbatim through the condensed writer; the pretty writer refuses it. Not checked here.
	void SetRawField(const FString& Key, const FString& JsonText);

	// Strict typed reads: false when the key is missing or holds another type; the output is then untouched.
	[[nodiscard]] bool TryGetBoolField(const FString& Key, bool& bOutValue) const;
	[[nodiscard]] bool TryGetNumberField(const FString& Key, double& OutValue) const;
	// Also false for a number that is not whole or lies outside the target range.
	[[nodiscard]] bool TryGetInt32Field(const FString& Key, int32& OutValue) const;
	[[nodiscard]] bool TryGetInt64Field(const FString& Key, int64& OutValue) const;
	[[nodiscard]] bool TryGetStringField(const FString& Key, FString& OutValue) const;
	// OutItems points into the member's value; valid while that member is neither replaced nor removed.
	[[nodiscard]] bool TryGetArrayField(const FString& Key, const FJsonValueArray*& OutItems) const;
	// False for a JSON null too.
	[[nodiscard]] bool TryGetObjectField(const FString& Key, TSharedPtr<FJsonObject>& OutObject) const;

	// The same reads with safe defaults for a missing key or another type: false, 0, empty text,
	// empty array, null object.
	bool GetBoolField(const FString& Key) const;
	double GetNumberField(const FString& Key) const;
	FString GetStringField(const FString& Key) const;
	const FJsonValueArray& GetArrayField(const FString& Key) const;
	TSharedPtr<FJsonObject> GetObjectField(const FString& Key) const;

	// See FJsonValue::DeepEquals: the same set of keys, each with a deeply equal value; order ignored.
	bool DeepEquals(const FJsonObject& Other, ESearchCase StringCase = ESearchCase::IgnoreCase) const;

private:
	friend class FJsonValue;
	// The parser's fast reader moves parsed members in (JsonSerializer_Read.cpp).
	template <typename TUnit>
	friend class TJsonFastReader;

	// Objects with more members than this keep a hash index from key to position; smaller ones are scanned,
	// which is faster for the few keys most objects hold and keeps them small.
	static constexpr int32 IndexThresholdMembers = 16;

	// Position of Key in Members, or INDEX_NONE.
	int32 FindIndex(const FString& Key) const;
	const FJsonValue* FindValue(const FString& Key) const;
	void SetValue(const FString& Key, TSharedPtr<FJsonValue>&& Value);
	// Appends a member whose key is not present yet, keeping the index.
	void AppendMember(FString&& Key, TSharedPtr<FJsonValue>&& Value);
	void RebuildIndex();
	// Depth is the level of this object (1 for the root).
	bool DeepEqualsAtDepth(const FJsonObject& Other, ESearchCase StringCase, int32 Depth) const;

	TArray<FJsonMember> Members;
	std::unordered_map<FString, int32> Index; // filled only above IndexThresholdMembers
};
