/*
 * Keeps JSON members in an ordered array and, for larger objects, a hash map from key to array
 * position. Reads go through FindIndex, which uses the map when it is filled and scans the array
 * otherwise. Setters wrap their argument in a value and pass it to SetValue, which replaces in
 * place or appends. Each change to the array's positions must update the map too, or lookups would
 * return the wrong member.
 */
#include "Core/JsonObject.h"

#include <utility>

namespace
{
// GetArrayField returns a reference, so a missing key needs an array that outlives the call; this
// one is shared by all objects.
const FJsonValueArray& EmptyArray()
{
	static const FJsonValueArray Empty;
	return Empty;
}
} // namespace

void FJsonObject::Empty()
{
	Members.Empty();
	// Cleared together with Members, since a leftover entry would send FindIndex to a position
	// that no longer exists.
	Index.clear();
}

bool FJsonObject::HasField(const FString& Key) const
{
	return FindIndex(Key) != INDEX_NONE;
}

bool FJsonObject::HasTypedField(const FString& Key, EJson Type) const
{
	const FJsonValue* Value = FindValue(Key);
	return Value != nullptr && Value->GetType() == Type;
}

TSharedPtr<FJsonValue> FJsonObject::TryGetField(const FString& Key) const
{
	const int32 Position = FindIndex(Key);
	return Position == INDEX_NONE ? TSharedPtr<FJsonValue>() : Members[Position].Value;
}

bool FJsonObject::RemoveField(const FString& Key)
{
	const int32 Position = FindIndex(Key);
	if (Position == INDEX_NONE)
	{
		return false;
	}
	Members.RemoveAt(Position);
	// Removal moves each later member down one place, so their stored positions are stale. Going
	// from 17 members to 16 leaves the index empty and lookups return to scanning.
	RebuildIndex();
	return true;
}

void FJsonObject::SetField(const FString& Key, const TSharedPtr<FJsonValue>& Value)
{
	// Null is replaced here because DeepEqualsAtDepth dereferences member values without a check.
	SetValue(Key, Value.IsValid() ? TSharedPtr<FJsonValue>(Value) : TSharedPtr<FJsonValue>(FJsonValue::MakeNull()));
}

void FJsonObject::SetNullField(const FString& Key)
{
	SetValue(Key, FJsonValue::MakeNull());
}

void FJsonObject::SetBoolField(const FString& Key, bool bValue)
{
	SetValue(Key, FJsonValue::MakeBool(bValue));
}

void FJsonObject::SetNumberField(const FString& Key, double Value)
{
	SetValue(Key, FJsonValue::MakeNumber(Value));
}

void FJsonObject::SetStringField(const FString& Key, const FString& Value)
{
	SetValue(Key, FJsonValue::MakeString(Value));
}

void FJsonObject::SetArrayField(const FString& Key, const FJsonValueArray& Items)
{
	SetValue(Key, FJsonValue::MakeArray(Items));
}

void FJsonObject::SetArrayField(const FString& Key, FJsonValueArray&& Items)
{
	SetValue(Key, FJsonValue::MakeArray(std::move(Items)));
}

void FJsonObject::SetObjectField(const FString& Key, const TSharedPtr<FJsonObject>& Object)
{
	SetValue(Key, FJsonValue::MakeObject(Object));
}

void FJsonObject::SetRawField(const FString& Key, const FString& JsonText)
{
	SetValue(Key, FJsonValue::MakeRaw(JsonText));
}

bool FJsonObject::TryGetBoolField(const FString& Key, bool& bOutValue) const
{
	const FJsonValue* Value = FindValue(Key);
	return Value != nullptr && Value->TryGetBool(bOutValue);
}

bool FJsonObject::TryGetNumberField(const FString& Key, double& OutValue) const
{
	const FJsonValue* Value = FindValue(Key);
	return Value != nullptr && Value->TryGetNumber(OutValue);
}

bool FJsonObject::TryGetInt32Field(const FString& Key, int32& OutValue) const
{
	const FJsonValue* Value = FindValue(Key);
	return Value != nullptr && Value->TryGetInt32(OutValue);
}

bool FJsonObject::TryGetInt64Field(const FString& Key, int64& OutValue) const
{
	const FJsonValue* Value = FindValue(Key);
	return Value != nullptr && Value->TryGetInt64(OutValue);
}

bool FJsonObject::TryGetStringField(const FString& Key, FString& OutValue) const
{
	const FJsonValue* Value = FindValue(Key);
	return Value != nullptr && Value->TryGetString(OutValue);
}

bool FJsonObject::TryGetArrayField(const FString& Key, const FJsonValueArray*& OutItems) const
{
	const FJsonValue* Value = FindValue(Key);
	return Value != nullptr && Value->TryGetArray(OutItems);
}

bool FJsonObject::TryGetObjectField(const FString& Key, TSharedPtr<FJsonObject>& OutObject) const
{
	const FJsonValue* Value = FindValue(Key);
	return Value != nullptr && Value->TryGetObject(OutObject);
}

bool FJsonObject::GetBoolField(const FString& Key) const
{
	const FJsonValue* Value = FindValue(Key);
	return Value != nullptr && Value->AsBool();
}

double FJsonObject::GetNumberField(const FString& Key) const
{
	const FJsonValue* Value = FindValue(Key);
	return Value != nullptr ? Value->AsNumber() : 0.0;
}

FString FJsonObject::GetStringField(const FString& Key) const
{
	const FJsonValue* Value = FindValue(Key);
	return Value != nullptr ? Value->AsString() : FString();
}

const FJsonValueArray& FJsonObject::GetArrayField(const FString& Key) const
{
	const FJsonValue* Value = FindValue(Key);
	return Value != nullptr ? Value->AsArray() : EmptyArray();
}

TSharedPtr<FJsonObject> FJsonObject::GetObjectField(const FString& Key) const
{
	const FJsonValue* Value = FindValue(Key);
	return Value != nullptr ? Value->AsObject() : TSharedPtr<FJsonObject>();
}

bool FJsonObject::DeepEquals(const FJsonObject& Other, ESearchCase StringCase) const
{
	return DeepEqualsAtDepth(Other, StringCase, 1);
}

int32 FJsonObject::FindIndex(const FString& Key) const
{
	// A filled index covers every member, so a miss in it is final and needs no scan.
	if (!Index.empty())
	{
		const auto Found = Index.find(Key);
		return Found == Index.end() ? INDEX_NONE : Found->second;
	}
	for (int32 Position = 0; Position < Members.Num(); ++Position)
	{
		if (Members[Position].Key == Key)
		{
			return Position;
		}
	}
	return INDEX_NONE;
}

// The pointer is borrowed from the member and does not keep the value alive; it must not be used
// after that member is replaced or removed.
const FJsonValue* FJsonObject::FindValue(const FString& Key) const
{
	const int32 Position = FindIndex(Key);
	return Position == INDEX_NONE ? nullptr : Members[Position].Value.Get();
}

void FJsonObject::SetValue(const FString& Key, TSharedPtr<FJsonValue>&& Value)
{
	const int32 Position = FindIndex(Key);
	if (Position != INDEX_NONE)
	{
		// The position stays the same, so the index needs no update.
		Members[Position].Value = std::move(Value);
		return;
	}
	AppendMember(FString(Key), std::move(Value));
}

// The caller must have checked that Key is absent. A duplicate would add a second member, while
// emplace would keep the index on the first.
void FJsonObject::AppendMember(FString&& Key, TSharedPtr<FJsonValue>&& Value)
{
	Members.Add(FJsonMember{std::move(Key), std::move(Value)});
	if (!Index.empty())
	{
		// Key was moved from above, so the text is taken from the stored member.
		Index.emplace(Members.Last().Key, Members.Num() - 1);
	}
	else if (Members.Num() > IndexThresholdMembers)
	{
		// Adding the 17th member gets here and indexes all 17 at once; later appends add one entry
		// each.
		RebuildIndex();
	}
}

void FJsonObject::RebuildIndex()
{
	// Cleared before the size test, so a small object ends with an empty index, which is what
	// tells FindIndex to scan.
	Index.clear();
	if (Members.Num() <= IndexThresholdMembers)
	{
		return;
	}
	Index.reserve(static_cast<size_t>(Members.Num()));
	for (int32 Position = 0; Position < Members.Num(); ++Position)
	{
		Index.emplace(Members[Position].Key, Position);
	}
}

bool FJsonObject::DeepEqualsAtDepth(const FJsonObject& Other, ESearchCase StringCase, int32 Depth) const
{
	// The depth limit bounds the recursion, so objects nested beyond it compare as unequal even
	// when their contents match. Comparing counts first lets the loop check one direction only:
	// keys are unique, so equal counts with every key found in Other mean the same key set. For
	// example, keys a, b against a, c pass the count test and fail when b is looked up.
	if (Depth > FJsonValue::MaxDepth || Members.Num() != Other.Members.Num())
	{
		return false;
	}
	for (const FJsonMember& Member : Members)
	{
		const FJsonValue* OtherValue = Other.FindValue(Member.Key);
		// StringCase is passed on for the values only; the key lookup above does not use it. The
		// nested value sits one level deeper than this object.
		if (OtherValue == nullptr || !Member.Value->DeepEqualsAtDepth(*OtherValue, StringCase, Depth + 1))
		{
			return false;
		}
	}
	return true;
}
