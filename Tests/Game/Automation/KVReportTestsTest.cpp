// The report-test helpers that need no game: the report comparison without "utc" and the text-block walk of a
// widget tree (order, bound texts, a probe that changes the tree it walks).

#include "Core/JsonSerializer.h"
#include "Core/Text.h"
#include "Slate/Border.h"
#include "Slate/TextBlock.h"
#include "Slate/VerticalBox.h"

#include "Korvanthel/Automation/KVReportTests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
TSharedPtr<FJsonObject> Parse(const char* Text)
{
	if (Text == nullptr)
	{
		return nullptr;
	}
	TSharedPtr<FJsonObject> Object;
	EXPECT_TRUE(FJsonSerializer::DeserializeObject(FString::FromUtf8(Text), Object)) << Text;
	return Object;
}

struct FEqualCase
{
	const char* Name;
	const char* A; // nullptr: a null object
	const char* B;
	bool bExpectEqual;
};

const FEqualCase EqualCases[] = {
	{"NullLeft", nullptr, R"({"a":1})", false},
	{"NullRight", R"({"a":1})", nullptr, false},
	{"OnlyUtcDiffers", R"({"utc":"2026-01-01T00:00:00.000Z","a":1})", R"({"a":1,"utc":"2027-05-05T10:10:10.000Z"})",
		true},
	{"UtcOnOneSideOnly", R"({"utc":"x","a":1})", R"({"a":1})", true},
	{"TextCase", R"({"narrativeText":"Expedicion EN CURSO"})", R"({"narrativeText":"expedicion en curso"})", true},
	{"KeyOrder", R"({"a":1,"b":[true,"x"]})", R"({"b":[true,"X"],"a":1})", true},
	{"NumberDiffers", R"({"a":1,"b":2})", R"({"a":1,"b":3})", false},
	{"ExtraKey", R"({"a":1})", R"({"a":1,"b":null})", false},
	{"ArrayOrder", R"({"route":[{"style":0},{"style":1}]})", R"({"route":[{"style":1},{"style":0}]})", false},
	{"NestedUtcIsCompared", R"({"o":{"utc":"a"}})", R"({"o":{"utc":"b"}})", false},
	{"TypeDiffers", R"({"a":1})", R"({"a":"1"})", false},
};

class FJsonEqualIgnoringUtcTable : public testing::TestWithParam<FEqualCase>
{
};

TEST_P(FJsonEqualIgnoringUtcTable, ComparesDeeplyWithoutTheTopLevelUtc)
{
	const FEqualCase& Case = GetParam();
	const TSharedPtr<FJsonObject> A = Parse(Case.A);
	const TSharedPtr<FJsonObject> B = Parse(Case.B);
	EXPECT_EQ(JsonEqualIgnoringUtc(A, B), Case.bExpectEqual);
	// The top-level "utc" is removed in place from both sides that exist.
	if (A != nullptr && B != nullptr)
	{
		EXPECT_FALSE(A->HasField(TEXT("utc")));
		EXPECT_FALSE(B->HasField(TEXT("utc")));
	}
}

INSTANTIATE_TEST_SUITE_P(Table, FJsonEqualIgnoringUtcTable, testing::ValuesIn(EqualCases),
	[](const testing::TestParamInfo<FEqualCase>& Info) { return std::string(Info.param.Name); });

TSharedRef<STextBlock> Label(const TCHAR* Text)
{
	return SNew(STextBlock).Text(FText::FromString(FString(Text)));
}

std::vector<std::string> WalkTexts(const TSharedPtr<SWidget>& Root)
{
	std::vector<std::string> Texts;
	KVReportTests::WalkTextBlocks(Root,
		[&Texts](const FString& Text, const STextBlock&) { Texts.push_back(Text.ToUtf8()); });
	return Texts;
}

TEST(FKVWalkTextBlocks, VisitsTextBlocksDepthFirstInChildOrder)
{
	// root box: [A, border[box: [B, C]], D]; the border and the boxes are walked but not probed.
	const TSharedRef<SVerticalBox> Inner = SNew(SVerticalBox);
	Inner->AddSlot()[Label(TEXT("B"))];
	Inner->AddSlot()[Label(TEXT("C"))];
	const TSharedRef<SVerticalBox> Root = SNew(SVerticalBox);
	Root->AddSlot()[Label(TEXT("A"))];
	Root->AddSlot()[SNew(SBorder)[Inner]];
	Root->AddSlot()[Label(TEXT("D"))];
	EXPECT_EQ(WalkTexts(Root), (std::vector<std::string>{"A", "B", "C", "D"}));
	EXPECT_EQ(WalkTexts(Label(TEXT("alone"))), std::vector<std::string>{"alone"});
	EXPECT_TRUE(WalkTexts(nullptr).empty());
}

TEST(FKVWalkTextBlocks, ReadsABoundTextAsItIsNow)
{
	FString Source = TEXT("antes");
	const TSharedRef<SVerticalBox> Root = SNew(SVerticalBox);
	Root->AddSlot()[SNew(STextBlock).Text(TAttribute<FText>::Create([&Source] { return FText::FromString(Source); }))];
	EXPECT_EQ(WalkTexts(Root), std::vector<std::string>{"antes"});
	// No layout ran in between: the walk itself brings the bound text up to date.
	Source = TEXT("después");
	EXPECT_EQ(WalkTexts(Root), std::vector<std::string>{"después"});
}

TEST(FKVWalkTextBlocks, AProbeRemovingALaterSiblingNeitherCrashesNorVisitsIt)
{
	const TSharedRef<SVerticalBox> Root = SNew(SVerticalBox);
	const TSharedRef<STextBlock> First = Label(TEXT("first"));
	const TSharedRef<STextBlock> Doomed = Label(TEXT("doomed"));
	Root->AddSlot()[First];
	Root->AddSlot()[Doomed];
	Root->AddSlot()[Label(TEXT("last"))];
	std::vector<std::string> Texts;
	KVReportTests::WalkTextBlocks(Root,
		[&](const FString& Text, const STextBlock& Widget)
		{
			Texts.push_back(Text.ToUtf8());
			if (&Widget == &First.Get())
			{
				EXPECT_EQ(Root->RemoveSlot(Doomed), 1);
			}
		});
	EXPECT_EQ(Texts, (std::vector<std::string>{"first", "last"}));

	// Removing the last remaining children while visiting the first ends the walk there.
	const TSharedRef<SVerticalBox> Shrinking = SNew(SVerticalBox);
	Shrinking->AddSlot()[Label(TEXT("only"))];
	Shrinking->AddSlot()[Label(TEXT("gone"))];
	std::vector<std::string> Seen;
	KVReportTests::WalkTextBlocks(Shrinking,
		[&](const FString& Text, const STextBlock&)
		{
			Seen.push_back(Text.ToUtf8());
			Shrinking->ClearChildren();
		});
	EXPECT_EQ(Seen, std::vector<std::string>{"only"});
}
} // namespace
