#include "Core/JsonStreamWriter.h"

#include "Core/JsonObject.h"
#include "Core/JsonSerializer.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace
{
std::string Utf8Of(const FJsonStreamWriter& Writer)
{
	return FString(Writer.GetText()).ToUtf8();
}

// Each row streams one text; the expected texts are written by hand from the condensed form: commas only between
// values, numbers as "%.17g" with null for NaN and infinities, strings escaping only '"', '\' and controls.
TEST(FJsonStreamWriter, StreamsTheCondensedText)
{
	struct FStreamCase
	{
		const char* Name;
		std::function<void(FJsonStreamWriter&)> Write;
		const char* Expected;
	};
	const FStreamCase Cases[] = {
		{"EmptyObject",
			[](FJsonStreamWriter& Writer)
			{
				Writer.BeginObject();
				Writer.EndObject();
			},
			"{}"},
		{"EmptyArraysNested",
			[](FJsonStreamWriter& Writer)
			{
				Writer.BeginArray();
				Writer.BeginArray();
				Writer.EndArray();
				Writer.BeginArray();
				Writer.EndArray();
				Writer.EndArray();
			},
			"[[],[]]"},
		{"MembersAndItems",
			[](FJsonStreamWriter& Writer)
			{
				Writer.BeginObject();
				Writer.Key(TEXT("a"));
				Writer.Number(1);
				Writer.Key(TEXT("list"));
				Writer.BeginArray();
				Writer.Bool(true);
				Writer.Bool(false);
				Writer.BeginObject();
				Writer.Key(TEXT("x"));
				Writer.String(TEXT("y"));
				Writer.EndObject();
				Writer.EndArray();
				Writer.Key(TEXT("raw"));
				Writer.Raw(u"[1,2]");
				Writer.Key(TEXT("b"));
				Writer.String(FString(TEXT("c")));
				Writer.EndObject();
			},
			"{\"a\":1,\"list\":[true,false,{\"x\":\"y\"}],\"raw\":[1,2],\"b\":\"c\"}"},
		{"Numbers",
			[](FJsonStreamWriter& Writer)
			{
				Writer.BeginArray();
				for (const double Value : {0.0, -0.0, -40.0, 0.1, static_cast<double>(1.15f), 1765000000.5, 1e21,
						 5e-324, std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()})
				{
					Writer.Number(Value);
				}
				Writer.EndArray();
			},
			"[0,-0,-40,0.10000000000000001,1.1499999761581421,1765000000.5,1e+21,4.9406564584124654e-324,null,"
			"null]"},
		{"Escapes",
			[](FJsonStreamWriter& Writer)
			{
				Writer.BeginObject();
				Writer.Key(TEXT("q\"k"));
				Writer.String(TEXT("a\"b\\c\nd\te\x01/\u00e9"));
				Writer.EndObject();
			},
			"{\"q\\\"k\":\"a\\\"b\\\\c\\nd\\te\\u0001/\xc3\xa9\"}"},
	};
	FJsonStreamWriter Reused;
	for (const FStreamCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FJsonStreamWriter Fresh;
		Case.Write(Fresh);
		EXPECT_EQ(Utf8Of(Fresh), Case.Expected);
		// A writer that is reset starts over: no comma or text of the text before.
		Reused.Reset();
		Case.Write(Reused);
		EXPECT_EQ(Utf8Of(Reused), Case.Expected);
	}
}

// A text longer than the first buffer, escapes included, comes out whole.
TEST(FJsonStreamWriter, GrowsWithoutLosingText)
{
	FJsonStreamWriter Writer;
	std::string Expected = "[";
	Writer.BeginArray();
	for (int32 Index = 0; Index < 2000; ++Index)
	{
		Writer.String(TEXT("\"x"));
		Expected += Index == 0 ? "\"\\\"x\"" : ",\"\\\"x\"";
	}
	Writer.EndArray();
	Expected += "]";
	EXPECT_EQ(Utf8Of(Writer), Expected);
}
} // namespace
