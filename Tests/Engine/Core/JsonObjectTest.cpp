/*
 * Checks the JSON object and value classes: member order, strict typed reads, handling of null
 * pointers, and deep comparison. Objects are built through the setters or parsed from short texts,
 * then inspected through their members, their getters or their serialized form. Refused reads are
 * tested with outputs preset to marker values, so a getter that writes before failing is caught.
 * The getter tests share one fixture object that holds a value of each kind, and their tables
 * refer to its members by key.
 */
#include "Core/JsonObject.h"

#include "Core/JsonSerializer.h"
#include "Core/JsonValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Reads the members in stored order, which lets one vector comparison check names, count and order
// together.
std::vector<std::string> KeysOf(const FJsonObject& Object)
{
	std::vector<std::string> Keys;
	for (const FJsonMember& Member : Object.GetValues())
	{
		Keys.push_back(Member.Key.ToUtf8());
	}
	return Keys;
}

// Uses EXPECT because a GoogleTest ASSERT cannot be used in a function that returns a value. After
// a failed parse the caller must therefore check the pointer before using it.
TSharedPtr<FJsonObject> ParseObject(const char* Utf8)
{
	TSharedPtr<FJsonObject> Object;
	FJsonParseResult Result;
	EXPECT_TRUE(FJsonSerializer::DeserializeObjectUtf8(Utf8, Object, FJsonParseOptions(), &Result))
		<< Utf8 << ": " << Result.Message.ToUtf8();
	return Object;
}

// Small objects are scanned and large ones go through the hash index; both must keep the same rules.
TEST(FJsonObject, KeepsInsertionOrderAndReplacesInPlaceAtEverySize)
{
	for (const int32 Count : {3, 17, 40})
	{
		SCOPED_TRACE(Count);
		FJsonObject Object;
		std::vector<std::string> Expected;
		for (int32 Item = 0; Item < Count; ++Item)
		{
			// Descending names prove the order is insertion, not sorted.
			const FString Key = FString::Printf(TEXT("k%03d"), Count - Item);
			Object.SetNumberField(Key, Item);
			Expected.push_back(Key.ToUtf8());
		}
		ASSERT_EQ(KeysOf(Object), Expected);

		// Item n has the name Count - n, so this is the key at index Count / 2. With Count 17,
		// index 8 holds k009.
		const FString Middle = FString::Printf(TEXT("k%03d"), Count - Count / 2);
		// Replacing changes the value, and even its type from number to string, while the member
		// keeps its position and the count stays the same.
		Object.SetStringField(Middle, TEXT("replaced"));
		EXPECT_EQ(Object.Num(), Count);
		EXPECT_EQ(KeysOf(Object), Expected);
		EXPECT_EQ(Object.GetValues()[Count / 2].Value->AsString(), FString(TEXT("replaced")));

		EXPECT_TRUE(Object.RemoveField(Middle));
		// A second removal finds nothing and reports false, so removal is not silently repeatable.
		EXPECT_FALSE(Object.RemoveField(Middle));
		Expected.erase(Expected.begin() + Count / 2);
		EXPECT_EQ(KeysOf(Object), Expected);
		EXPECT_FALSE(Object.HasField(Middle));

		// Every key after the removed one must still be found at its new position.
		for (const std::string& Key : Expected)
		{
			EXPECT_TRUE(Object.HasField(FString::FromUtf8(Key))) << Key;
		}
		const FString LastKey = FString::FromUtf8(Expected.back());
		// The last member has moved down by one, from index 16 to 15 when Count is 17. Writing
		// through its name must reach the new position and not add a member or touch a neighbour.
		Object.SetBoolField(LastKey, true);
		EXPECT_TRUE(Object.GetBoolField(LastKey));

		// A removed name is treated as new when it is set again: it goes to the end and does not
		// return to its old place.
		Object.SetNumberField(Middle, 7.0);
		Expected.push_back(Middle.ToUtf8());
		EXPECT_EQ(KeysOf(Object), Expected);
		EXPECT_EQ(Object.GetNumberField(Middle), 7.0);
	}
}

TEST(FJsonObject, RecordingACaseAgainKeepsOneMemberInItsFirstPlace)
{
	FJsonObject Cases;
	// Builds a fresh object for each call, so recording a name again swaps the whole result and
	// does not merge it with the earlier fields.
	const auto Record = [&Cases](const TCHAR* Name, bool bPass, const TCHAR* Detail)
	{
		TSharedPtr<FJsonObject> Case = MakeShared<FJsonObject>();
		Case->SetBoolField(TEXT("pass"), bPass);
		Case->SetStringField(TEXT("detail"), Detail);
		Cases.SetObjectField(Name, Case);
	};
	Record(TEXT("first"), false, TEXT("not yet"));
	Record(TEXT("second"), true, TEXT("ok"));
	Record(TEXT("first"), true, TEXT("now"));

	FString Text;
	ASSERT_TRUE(FJsonSerializer::Serialize(Cases, Text, EJsonPrintStyle::Condensed));
	// "first" still leads although it was written last, and carries just the values of its second
	// recording.
	EXPECT_EQ(Text.ToUtf8(), R"({"first":{"pass":true,"detail":"now"},"second":{"pass":true,"detail":"ok"}})");
}

// A null pointer handed to a setter becomes a member that exists and has the type Null, which
// differs from a missing key. Reading it back as an object is refused and leaves the output
// pointer empty.
TEST(FJsonObject, NullPointersAreStoredAsJsonNull)
{
	FJsonObject Object;
	Object.SetField(TEXT("value"), TSharedPtr<FJsonValue>());
	Object.SetObjectField(TEXT("object"), TSharedPtr<FJsonObject>());
	EXPECT_TRUE(Object.HasTypedField(TEXT("value"), EJson::Null));
	EXPECT_TRUE(Object.HasTypedField(TEXT("object"), EJson::Null));
	TSharedPtr<FJsonObject> Out;
	EXPECT_FALSE(Object.TryGetObjectField(TEXT("object"), Out));
	EXPECT_FALSE(Out.IsValid());
}

// One object holding every kind of value, read through every strict getter.
class FJsonObjectGetters : public testing::Test
{
protected:
	// The numbers sit on both sides of the integer limits: 2147483647 is the largest int32 and
	// 2147483648 the first value past it. The double 9223372036854775808 is 2 to the power 63, one
	// more than the largest int64, while its negative is exactly the smallest int64 and fits.
	void SetUp() override
	{
		Object.SetNumberField(TEXT("number"), 2.5);
		Object.SetNumberField(TEXT("whole"), 42.0);
		Object.SetNumberField(TEXT("int32max"), 2147483647.0);
		Object.SetNumberField(TEXT("int32min"), -2147483648.0);
		Object.SetNumberField(TEXT("above32"), 2147483648.0);
		Object.SetNumberField(TEXT("below32"), -2147483649.0);
		Object.SetNumberField(TEXT("two63"), 9223372036854775808.0);
		Object.SetNumberField(TEXT("minus63"), -9223372036854775808.0);
		Object.SetNumberField(TEXT("nan"), std::numeric_limits<double>::quiet_NaN());
		Object.SetNumberField(TEXT("inf"), std::numeric_limits<double>::infinity());
		// 1.15f is widened to double here, so the stored value is the float's nearest
		// approximation and not the double 1.15. The table below applies the same cast to compare
		// exactly.
		Object.SetNumberField(TEXT("float"), 1.15f);
		Object.SetBoolField(TEXT("bool"), true);
		Object.SetStringField(TEXT("string"), TEXT("W"));
		Object.SetStringField(TEXT("digits"), TEXT("12"));
		Object.SetNullField(TEXT("null"));
		Object.SetArrayField(TEXT("array"),
			FJsonValueArray{FJsonValue::MakeNumber(1), FJsonValue::MakeString(TEXT("x"))});
		TSharedPtr<FJsonObject> Child = MakeShared<FJsonObject>();
		Child->SetNumberField(TEXT("inner"), 1);
		Object.SetObjectField(TEXT("object"), Child);
	}

	FJsonObject Object;
};

TEST_F(FJsonObjectGetters, NumberAndIntegerReadsAreStrict)
{
	// Markers that match no stored value, so an output changed by a refused read shows up.
	constexpr double UntouchedNumber = -12345.0;
	constexpr int32 Untouched32 = -777;
	constexpr int64 Untouched64 = -888;
	struct FNumberCase
	{
		const TCHAR* Key;
		bool bNumber;
		double Number;
		bool bInt32;
		int32 Int32;
		bool bInt64;
		int64 Int64;
	};
	// An integer read succeeds when the value is whole and within range, with no rounding or
	// clamping: 2.5 is refused by both widths, and 2147483648 by int32 alone. Infinity is a valid
	// number but not an integer. The string "12" and the bool are not converted.
	const FNumberCase Cases[] = {
		{TEXT("number"), true, 2.5, false, Untouched32, false, Untouched64},
		{TEXT("whole"), true, 42.0, true, 42, true, 42},
		{TEXT("int32max"), true, 2147483647.0, true, 2147483647, true, 2147483647},
		{TEXT("int32min"), true, -2147483648.0, true, INT32_MIN, true, -2147483648LL},
		{TEXT("above32"), true, 2147483648.0, false, Untouched32, true, 2147483648LL},
		{TEXT("below32"), true, -2147483649.0, false, Untouched32, true, -2147483649LL},
		{TEXT("two63"), true, 9223372036854775808.0, false, Untouched32, false, Untouched64},
		{TEXT("minus63"), true, -9223372036854775808.0, false, Untouched32, true, INT64_MIN},
		{TEXT("inf"), true, std::numeric_limits<double>::infinity(), false, Untouched32, false, Untouched64},
		{TEXT("float"), true, static_cast<double>(1.15f), false, Untouched32, false, Untouched64},
		{TEXT("bool"), false, UntouchedNumber, false, Untouched32, false, Untouched64},
		{TEXT("string"), false, UntouchedNumber, false, Untouched32, false, Untouched64},
		{TEXT("digits"), false, UntouchedNumber, false, Untouched32, false, Untouched64},
		{TEXT("null"), false, UntouchedNumber, false, Untouched32, false, Untouched64},
		{TEXT("array"), false, UntouchedNumber, false, Untouched32, false, Untouched64},
		{TEXT("object"), false, UntouchedNumber, false, Untouched32, false, Untouched64},
		{TEXT("missing"), false, UntouchedNumber, false, Untouched32, false, Untouched64},
	};
	for (const FNumberCase& Case : Cases)
	{
		SCOPED_TRACE(FString(Case.Key).ToUtf8());
		// Reset for each row, so a value read for one key cannot hide a wrong write for the next.
		double Number = UntouchedNumber;
		int32 Value32 = Untouched32;
		int64 Value64 = Untouched64;
		EXPECT_EQ(Object.TryGetNumberField(Case.Key, Number), Case.bNumber);
		EXPECT_EQ(Number, Case.Number);
		EXPECT_EQ(Object.TryGetInt32Field(Case.Key, Value32), Case.bInt32);
		EXPECT_EQ(Value32, Case.Int32);
		EXPECT_EQ(Object.TryGetInt64Field(Case.Key, Value64), Case.bInt64);
		EXPECT_EQ(Value64, Case.Int64);
		// The plain getter has no way to report failure and falls back to 0.0, so a caller who
		// must tell a stored zero from a missing key needs the Try form.
		EXPECT_EQ(Object.GetNumberField(Case.Key), Case.bNumber ? Case.Number : 0.0);
	}

	// NaN is checked apart from the table because it does not compare equal to itself, so the
	// table's equality check would fail on a correct read.
	double NaN = UntouchedNumber;
	EXPECT_TRUE(Object.TryGetNumberField(TEXT("nan"), NaN));
	EXPECT_TRUE(std::isnan(NaN));
	int32 NaN32 = Untouched32;
	int64 NaN64 = Untouched64;
	EXPECT_FALSE(Object.TryGetInt32Field(TEXT("nan"), NaN32));
	EXPECT_FALSE(Object.TryGetInt64Field(TEXT("nan"), NaN64));
	EXPECT_EQ(NaN32, Untouched32);
	EXPECT_EQ(NaN64, Untouched64);
}

TEST_F(FJsonObjectGetters, OtherReadsRefuseMissingKeysAndOtherTypes)
{
	enum class EKind
	{
		Bool,
		String,
		Array,
		Object,
	};
	struct FTypeCase
	{
		EKind Kind;
		const TCHAR* Key;
		bool bExpected;
	};
	// Each kind has one row that succeeds; the others use a value of another type, a JSON null or
	// a missing key. No value is converted, so 42 is neither a bool nor a string.
	const FTypeCase Cases[] = {
		{EKind::Bool, TEXT("bool"), true},
		{EKind::Bool, TEXT("whole"), false},
		{EKind::Bool, TEXT("string"), false},
		{EKind::Bool, TEXT("null"), false},
		{EKind::Bool, TEXT("missing"), false},
		{EKind::String, TEXT("string"), true},
		{EKind::String, TEXT("whole"), false},
		{EKind::String, TEXT("bool"), false},
		{EKind::String, TEXT("null"), false},
		{EKind::String, TEXT("array"), false},
		{EKind::String, TEXT("missing"), false},
		{EKind::Array, TEXT("array"), true},
		{EKind::Array, TEXT("object"), false},
		{EKind::Array, TEXT("string"), false},
		{EKind::Array, TEXT("null"), false},
		{EKind::Array, TEXT("missing"), false},
		{EKind::Object, TEXT("object"), true},
		{EKind::Object, TEXT("array"), false},
		{EKind::Object, TEXT("null"), false},
		{EKind::Object, TEXT("missing"), false},
	};
	for (const FTypeCase& Case : Cases)
	{
		// The kind is printed as a number: 0 is Bool, 1 String, 2 Array and 3 Object.
		SCOPED_TRACE(FString(Case.Key).ToUtf8() + " as kind " + std::to_string(static_cast<int>(Case.Kind)));
		switch (Case.Kind)
		{
			case EKind::Bool:
			{
				bool bValue = false;
				EXPECT_EQ(Object.TryGetBoolField(Case.Key, bValue), Case.bExpected);
				// The stored bool is true and the output starts false, so the output equals the
				// expected result whether the read succeeds or is refused.
				EXPECT_EQ(bValue, Case.bExpected);
				EXPECT_EQ(Object.GetBoolField(Case.Key), Case.bExpected);
				break;
			}
			case EKind::String:
			{
				FString Value = TEXT("untouched");
				EXPECT_EQ(Object.TryGetStringField(Case.Key, Value), Case.bExpected);
				EXPECT_EQ(Value.ToUtf8(), Case.bExpected ? "W" : "untouched");
				EXPECT_EQ(Object.GetStringField(Case.Key).ToUtf8(), Case.bExpected ? "W" : "");
				break;
			}
			case EKind::Array:
			{
				// The getter hands out a pointer to the array and not a copy, and a refused read
				// must leave it null.
				const FJsonValueArray* Items = nullptr;
				EXPECT_EQ(Object.TryGetArrayField(Case.Key, Items), Case.bExpected);
				EXPECT_EQ(Items != nullptr, Case.bExpected);
				// On refusal the plain getter yields an empty array. The stored one has the two
				// items added in SetUp.
				EXPECT_EQ(Object.GetArrayField(Case.Key).Num(), Case.bExpected ? 2 : 0);
				break;
			}
			case EKind::Object:
			{
				TSharedPtr<FJsonObject> Child;
				EXPECT_EQ(Object.TryGetObjectField(Case.Key, Child), Case.bExpected);
				EXPECT_EQ(Child.IsValid(), Case.bExpected);
				EXPECT_EQ(Object.GetObjectField(Case.Key).IsValid(), Case.bExpected);
				break;
			}
		}
	}
}

TEST(FJsonValue, DeepEqualsComparesContentNotOrderWithCaseFoldedTexts)
{
	struct FEqualCase
	{
		const char* Name;
		const char* Left;
		const char* Right;
		bool bIgnoreCase;
		bool bExactCase;
	};
	// Folding applies to ASCII letters in text values; keys must match exactly in both modes.
	// Numbers compare by value with no tolerance: 1.0e0 equals 1 and -0.0 equals 0, but
	// 1.0000000000000002, the next double above 1, differs. Key order is ignored, while array
	// order counts.
	const FEqualCase Cases[] = {
		{"Identical", R"({"a":1,"b":[true,null,"x"]})", R"({"a":1,"b":[true,null,"x"]})", true, true},
		{"KeyOrderIgnored", R"({"a":1,"b":2})", R"({"b":2,"a":1})", true, true},
		{"TextCaseFolded", R"({"a":"Hola"})", R"({"a":"hOLA"})", true, false},
		{"NonAsciiNotFolded", R"({"a":"Ñ"})", R"({"a":"ñ"})", false, false},
		{"KeysExact", R"({"a":1})", R"({"A":1})", false, false},
		{"NumbersByValue", R"({"a":1,"z":0})", R"({"a":1.0e0,"z":-0.0})", true, true},
		{"NumberDiffers", R"({"a":1})", R"({"a":1.0000000000000002})", false, false},
		{"TypeDiffers", R"({"a":1})", R"({"a":"1"})", false, false},
		{"NullIsNotFalse", R"({"a":null})", R"({"a":false})", false, false},
		{"ExtraKey", R"({"a":1})", R"({"a":1,"b":2})", false, false},
		{"SameCountOtherKey", R"({"a":1})", R"({"b":1})", false, false},
		{"ArrayOrderMatters", R"({"a":[1,2]})", R"({"a":[2,1]})", false, false},
		{"ArrayLength", R"({"a":[1]})", R"({"a":[1,1]})", false, false},
		{"NestedDifference", R"({"a":{"b":{"c":"X"}}})", R"({"a":{"b":{"c":"Y"}}})", false, false},
		{"NestedCase", R"({"a":[{"b":"X"}]})", R"({"a":[{"b":"x"}]})", true, false},
		{"EmptyObjects", R"({})", R"({})", true, true},
		{"EmptyContainersDiffer", R"({"a":{}})", R"({"a":[]})", false, false},
	};
	for (const FEqualCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const TSharedPtr<FJsonObject> Left = ParseObject(Case.Left);
		const TSharedPtr<FJsonObject> Right = ParseObject(Case.Right);
		// The comparisons below dereference both pointers, so a row that failed to parse must stop
		// the test here.
		ASSERT_TRUE(Left.IsValid() && Right.IsValid());
		EXPECT_EQ(Left->DeepEquals(*Right), Case.bIgnoreCase);
		// Compared in both directions because ExtraKey has a left side contained in the right;
		// checking just the left side's keys would call the two equal.
		EXPECT_EQ(Right->DeepEquals(*Left), Case.bIgnoreCase);
		EXPECT_EQ(Left->DeepEquals(*Right, ESearchCase::CaseSensitive), Case.bExactCase);
	}
}

TEST(FJsonValue, DeepEqualsHandlesRawAndNullItemsAndStopsOnCycles)
{
	// Raw values compare by their text and are not parsed: one extra blank makes them differ, and
	// raw "1" is not equal to the number 1.
	EXPECT_TRUE(FJsonValue::MakeRaw(TEXT("[1]"))->DeepEquals(*FJsonValue::MakeRaw(TEXT("[1]"))));
	EXPECT_FALSE(FJsonValue::MakeRaw(TEXT("[1]"))->DeepEquals(*FJsonValue::MakeRaw(TEXT("[ 1]"))));
	EXPECT_FALSE(FJsonValue::MakeRaw(TEXT("1"))->DeepEquals(*FJsonValue::MakeNumber(1)));
	EXPECT_TRUE(FJsonValue().DeepEquals(FJsonValue()));

	// A null pointer inside an array stays distinct from an item holding JSON null, and two null
	// pointers match each other. This differs from the object setters, which turn a null pointer
	// into JSON null.
	const TSharedRef<FJsonValue> WithNull = FJsonValue::MakeArray(FJsonValueArray{TSharedPtr<FJsonValue>()});
	const TSharedRef<FJsonValue> WithNull2 = FJsonValue::MakeArray(FJsonValueArray{TSharedPtr<FJsonValue>()});
	const TSharedRef<FJsonValue> WithValue = FJsonValue::MakeArray(FJsonValueArray{FJsonValue::MakeNull()});
	EXPECT_TRUE(WithNull->DeepEquals(*WithNull2));
	EXPECT_FALSE(WithNull->DeepEquals(*WithValue));
	EXPECT_FALSE(WithValue->DeepEquals(*WithNull));

	// An object that contains itself compares false instead of recursing without end.
	TSharedPtr<FJsonObject> Loop = MakeShared<FJsonObject>();
	Loop->SetObjectField(TEXT("self"), Loop);
	// The object is compared with itself and still gives false, so the result of DeepEquals cannot
	// be taken as true for identical objects once they contain a cycle.
	EXPECT_FALSE(Loop->DeepEquals(*Loop));
	FString Text = TEXT("kept");
	EXPECT_FALSE(FJsonSerializer::Serialize(*Loop, Text, EJsonPrintStyle::Condensed));
	// A failed serialization clears the output, so the earlier text "kept" is gone and no partial
	// JSON is left either.
	EXPECT_TRUE(Text.IsEmpty());
	// The object holds a shared pointer to itself, so its reference count would not reach zero.
	// Emptying it breaks the cycle and lets it be freed.
	Loop->Empty();
}
} // namespace
