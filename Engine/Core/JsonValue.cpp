/*
 * Builds JSON values and reads them back by pairing a type tag with a variant. The factories set
 * Type and Storage together, and the reads test Type before touching Storage, because std::get
 * throws when the variant holds another alternative. The tag is needed beside the variant: String
 * and Raw both store an FString, and Null stores nothing, just like None. Comparison walks arrays
 * itself, hands objects to FJsonObject and carries the nesting level down with it.
 */
#include "Core/JsonValue.h"

#include "Core/JsonObject.h"

#include <cmath>
#include <utility>

namespace
{
// Bounds of the whole numbers each integer read accepts, exact in double: [Min, LimitExclusive).
constexpr double Int32Min = -2147483648.0;
constexpr double Int32LimitExclusive = 2147483648.0;
constexpr double Int64Min = -9223372036854775808.0;
// INT64_MAX has no exact double and would round up to this value, so an inclusive bound would let
// 2^63 through to a cast that cannot hold it.
constexpr double Int64LimitExclusive = 9223372036854775808.0;

bool IsWholeInRange(double Value, double Min, double LimitExclusive)
{
	// Infinity equals its own floor, so the floor test alone would call it whole. With the int32
	// bounds, 2147483647.0 passes, 2147483648.0 fails the exclusive limit, 2.5 fails because its
	// floor is 2, and -0.0 passes and casts to 0.
	return std::isfinite(Value) && std::floor(Value) == Value && Value >= Min && Value < LimitExclusive;
}

// The static outlives every call, so a read that returns a reference has something valid to refer
// to when the type does not match.
const FString& EmptyString()
{
	static const FString Empty;
	return Empty;
}

const FJsonValueArray& EmptyArray()
{
	static const FJsonValueArray Empty;
	return Empty;
}
} // namespace

TSharedRef<FJsonValue> FJsonValue::MakeNull()
{
	TSharedRef<FJsonValue> Value = MakeShared<FJsonValue>();
	Value->Type = EJson::Null;
	return Value;
}

TSharedRef<FJsonValue> FJsonValue::MakeBool(bool bValue)
{
	TSharedRef<FJsonValue> Value = MakeShared<FJsonValue>();
	Value->Type = EJson::Boolean;
	Value->Storage = bValue;
	return Value;
}

TSharedRef<FJsonValue> FJsonValue::MakeNumber(double Number)
{
	TSharedRef<FJsonValue> Value = MakeShared<FJsonValue>();
	Value->Type = EJson::Number;
	Value->Storage = Number;
	return Value;
}

TSharedRef<FJsonValue> FJsonValue::MakeString(const FString& Text)
{
	// The temporary copy selects the rvalue overload; passing Text itself would pick this overload
	// again and recurse without end.
	return MakeString(FString(Text));
}

TSharedRef<FJsonValue> FJsonValue::MakeString(FString&& Text)
{
	TSharedRef<FJsonValue> Value = MakeShared<FJsonValue>();
	Value->Type = EJson::String;
	Value->Storage = std::move(Text);
	return Value;
}

TSharedRef<FJsonValue> FJsonValue::MakeArray(const FJsonValueArray& Items)
{
	return MakeArray(FJsonValueArray(Items));
}

TSharedRef<FJsonValue> FJsonValue::MakeArray(FJsonValueArray&& Items)
{
	TSharedRef<FJsonValue> Value = MakeShared<FJsonValue>();
	Value->Type = EJson::Array;
	Value->Storage = std::move(Items);
	return Value;
}

TSharedRef<FJsonValue> FJsonValue::MakeObject(const TSharedPtr<FJsonObject>& Object)
{
	// An Object value made here therefore holds a non-null pointer. For a null argument the result
	// answers true to IsNull and false to TryGetObject.
	if (!Object.IsValid())
	{
		return MakeNull();
	}
	TSharedRef<FJsonValue> Value = MakeShared<FJsonValue>();
	Value->Type = EJson::Object;
	Value->Storage = Object;
	return Value;
}

TSharedRef<FJsonValue> FJsonValue::MakeRaw(const FString& JsonText)
{
	TSharedRef<FJsonValue> Value = MakeShared<FJsonValue>();
	Value->Type = EJson::Raw;
	Value->Storage = JsonText;
	return Value;
}

bool FJsonValue::TryGetBool(bool& bOutValue) const
{
	if (Type != EJson::Boolean)
	{
		return false;
	}
	bOutValue = std::get<bool>(Storage);
	return true;
}

bool FJsonValue::TryGetNumber(double& OutValue) const
{
	if (Type != EJson::Number)
	{
		return false;
	}
	OutValue = std::get<double>(Storage);
	return true;
}

bool FJsonValue::TryGetInt32(int32& OutValue) const
{
	if (Type != EJson::Number || !IsWholeInRange(std::get<double>(Storage), Int32Min, Int32LimitExclusive))
	{
		return false;
	}
	// The range check must come before this cast, since converting an out-of-range double to an
	// integer is undefined behaviour.
	OutValue = static_cast<int32>(std::get<double>(Storage));
	return true;
}

bool FJsonValue::TryGetInt64(int64& OutValue) const
{
	if (Type != EJson::Number || !IsWholeInRange(std::get<double>(Storage), Int64Min, Int64LimitExclusive))
	{
		return false;
	}
	OutValue = static_cast<int64>(std::get<double>(Storage));
	return true;
}

bool FJsonValue::TryGetString(FString& OutValue) const
{
	if (Type != EJson::String)
	{
		return false;
	}
	OutValue = std::get<FString>(Storage);
	return true;
}

bool FJsonValue::TryGetArray(const FJsonValueArray*& OutItems) const
{
	if (Type != EJson::Array)
	{
		return false;
	}
	OutItems = &std::get<FJsonValueArray>(Storage);
	return true;
}

bool FJsonValue::TryGetObject(TSharedPtr<FJsonObject>& OutObject) const
{
	if (Type != EJson::Object)
	{
		return false;
	}
	OutObject = std::get<TSharedPtr<FJsonObject>>(Storage);
	return true;
}

bool FJsonValue::AsBool() const
{
	return Type == EJson::Boolean && std::get<bool>(Storage);
}

double FJsonValue::AsNumber() const
{
	return Type == EJson::Number ? std::get<double>(Storage) : 0.0;
}

const FString& FJsonValue::AsString() const
{
	// Both arms are const lvalues, so the conditional yields a reference to one of them and not to
	// a temporary that would dangle.
	return Type == EJson::String ? std::get<FString>(Storage) : EmptyString();
}

const FJsonValueArray& FJsonValue::AsArray() const
{
	return Type == EJson::Array ? std::get<FJsonValueArray>(Storage) : EmptyArray();
}

TSharedPtr<FJsonObject> FJsonValue::AsObject() const
{
	return Type == EJson::Object ? std::get<TSharedPtr<FJsonObject>>(Storage) : TSharedPtr<FJsonObject>();
}

const FString& FJsonValue::GetRawText() const
{
	return Type == EJson::Raw ? std::get<FString>(Storage) : EmptyString();
}

bool FJsonValue::DeepEquals(const FJsonValue& Other, ESearchCase StringCase) const
{
	return DeepEqualsAtDepth(Other, StringCase, 1);
}

bool FJsonValue::DeepEqualsAtDepth(const FJsonValue& Other, ESearchCase StringCase, int32 Depth) const
{
	// Past this test both Storages hold the same alternative, which the std::get pairs below rely
	// on. It also means a Raw text "1" is not equal to the Number 1.
	if (Type != Other.Type)
	{
		return false;
	}
	switch (Type)
	{
		case EJson::None:
		case EJson::Null:
			return true;
		case EJson::Boolean:
			return std::get<bool>(Storage) == std::get<bool>(Other.Storage);
		case EJson::Number:
			// A NaN is unequal to everything, so a value holding one does not even equal itself.
			return std::get<double>(Storage) == std::get<double>(Other.Storage);
		case EJson::String:
			return std::get<FString>(Storage).Equals(std::get<FString>(Other.Storage), StringCase);
		case EJson::Raw:
			return std::get<FString>(Storage) == std::get<FString>(Other.Storage);
		case EJson::Array:
		{
			// Only entering an array is limited here: one at level 256 is compared, one at level
			// 257 makes the whole comparison false, even if both sides are the same array.
			if (Depth > MaxDepth)
			{
				return false;
			}
			const FJsonValueArray& Items = std::get<FJsonValueArray>(Storage);
			const FJsonValueArray& OtherItems = std::get<FJsonValueArray>(Other.Storage);
			if (Items.Num() != OtherItems.Num())
			{
				return false;
			}
			for (int32 ItemIndex = 0; ItemIndex < Items.Num(); ++ItemIndex)
			{
				const FJsonValue* Item = Items[ItemIndex].Get();
				const FJsonValue* OtherItem = OtherItems[ItemIndex].Get();
				if (Item == nullptr || OtherItem == nullptr)
				{
					// At least one pointer is null here, so they differ exactly when the other is
					// not; two nulls match and the loop moves on.
					if (Item != OtherItem)
					{
						return false;
					}
					continue;
				}
				if (!Item->DeepEqualsAtDepth(*OtherItem, StringCase, Depth + 1))
				{
					return false;
				}
			}
			return true;
		}
		case EJson::Object:
		{
			const FJsonObject* Object = std::get<TSharedPtr<FJsonObject>>(Storage).Get();
			const FJsonObject* OtherObject = std::get<TSharedPtr<FJsonObject>>(Other.Storage).Get();
			if (Object == nullptr || OtherObject == nullptr)
			{
				return Object == OtherObject;
			}
			// Depth goes on unchanged because a value and the object it holds are one nesting
			// level; the array case adds 1 for its items instead.
			return Object->DeepEqualsAtDepth(*OtherObject, StringCase, Depth);
		}
	}
	// Each enumerator returns inside the switch, so only a Type outside the enum gets here.
	return false;
}
