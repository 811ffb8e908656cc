// The HUD's presentation model on local fixtures: hint timing, the measurement and wrap caches, label priority
// classes and label placement. No world, canvas or HUD: a fake measurer stands in for the canvas.

#include "Korvanthel/UI/KVHintState.h"
#include "Korvanthel/UI/KVHudTexts.h"
#include "Korvanthel/UI/KVLabelPlacement.h"
#include "Korvanthel/UI/KVTextMeasureCache.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace
{
// Width 10 per character, height 12; counts its calls.
struct FFakeMeasurer
{
	int32 Calls = 0;
	// The returned callable captures this, so the fake must outlive every use of it. Both cache
	// tests keep the fake and the measurer as locals of the same scope, with the fake declared
	// first.
	FKVTextMeasurer Get()
	{
		return [this](const FString& Text)
		{
			++Calls;
			return FVector2D(10.0 * Text.Len(), 12.0);
		};
	}
};

// One hint state carried through the sequence, each step continuing from the last.
struct FHintStep
{
	const char* Name;
	int32 Topic;
	// A bit mask indexed by topic: the value 4 is 1 << 2 and dismisses topic 2.
	uint8 Dismissed;
	float DeltaSeconds;
	bool bPaused;
	bool bCritical;
	int32 ExpectedTopic;     // -2: not checked
	float ExpectedRemaining; // negative: not checked
};

TEST(FKVHintState, ShowsEachTopicOnceForSixUnpausedSeconds)
{
	// Row order matters, because each row relies on what the rows above left behind. "no permanent
	// repeat" holds only since the row before ran topic 3 past its 6 s, and the two 100 s rows
	// show time standing still only because topic 2 is already active with 6 s left. A dismissal
	// leaves no lasting mark: once the mask is back to 0, topic 2 returns with its full 6 s.
	const FHintStep Steps[] = {
		{"brief window", 3, 0, 0.0f, false, false, 3, 6.0f},
		{"expires", 3, 0, 6.1f, false, false, -1, 0.0f},
		{"no permanent repeat", 3, 0, 1.0f, false, false, -1, -1.0f},
		{"guard shows", 2, 0, 0.0f, false, false, 2, 6.0f},
		{"pause keeps time", 2, 0, 100.0f, true, false, 2, 6.0f},
		{"critical keeps time", 2, 0, 100.0f, false, true, 2, 6.0f},
		{"dismissal hides at once", 2, 4, 0.0f, false, false, -1, 0.0f},
		{"withdrawn dismissal is eligible", 2, 0, 0.0f, false, false, 2, 6.0f},
		{"expire the guard", -1, 0, 7.0f, false, false, -1, 0.0f},
		{"other topic still unseen", 1, 0, 0.0f, false, false, 1, 6.0f},
		{"negative delta counts as zero", 1, 0, -10.0f, false, false, 1, 6.0f},
		{"invalid topic ignored", 99, 0, 7.0f, false, false, -1, 0.0f},
	};
	// Declared outside the loop on purpose: a fresh state for each step would forget the topics
	// already seen.
	FKVHintState State;
	for (const FHintStep& Step : Steps)
	{
		SCOPED_TRACE(Step.Name);
		State.Update(Step.Topic, Step.Dismissed, Step.DeltaSeconds, Step.bPaused, Step.bCritical);
		if (Step.ExpectedTopic != -2)
		{
			EXPECT_EQ(State.ActiveTopic, Step.ExpectedTopic);
		}
		if (Step.ExpectedRemaining >= 0.0f)
		{
			// Exact float equality works here because the expected values are only 6 and 0: a held
			// timer loses nothing, and an expired one stops at 0 instead of going down to -0.1
			// after 6.1 s.
			EXPECT_EQ(State.Remaining, Step.ExpectedRemaining);
		}
	}
	// Topics 1, 2 and 3 were shown; 99 set no bit.
	EXPECT_EQ(State.SeenMask, 0b01110);
}

TEST(FKVTextMeasureCache, MeasuresAndWrapsOnceAndStaysBounded)
{
	FFakeMeasurer Fake;
	const FKVTextMeasurer Measurer = Fake.Get();
	FKVTextMeasureCache Cache;

	Cache.SetTextScale(1.0f);
	Cache.Measure(TEXT("same"), Measurer);
	Cache.Measure(TEXT("same"), Measurer);
	// The fake's call count stands for cache misses: two requests for one text reach the measurer
	// once, and the other is counted as a hit.
	EXPECT_EQ(Fake.Calls, 1);
	EXPECT_EQ(Cache.Hits, 1);

	Cache.SetTextScale(1.3f);
	Cache.Measure(TEXT("same"), Measurer);
	EXPECT_EQ(Fake.Calls, 2) << "a new scale cannot reuse stale bounds";
	Cache.SetTextScale(1.3f);
	// NaN compares unequal to everything, itself included, so a plain "has the scale changed" test
	// would take it for a new scale and throw the cache away.
	Cache.SetTextScale(std::numeric_limits<float>::quiet_NaN());
	Cache.Measure(TEXT("same"), Measurer);
	EXPECT_EQ(Fake.Calls, 2) << "the same scale, or NaN, keeps the cache";

	// At 10 per character "one two" is 70 wide and "two three" 90, both over 60, so each word gets
	// its own row.
	const TArray<FString> First = Cache.WrapRows(TEXT("one two three"), 60.0f, Measurer);
	const int32 CallsAfterFirst = Fake.Calls;
	const TArray<FString> Second = Cache.WrapRows(TEXT("one two three"), 60.0f, Measurer);
	EXPECT_EQ(Fake.Calls, CallsAfterFirst);
	ASSERT_EQ(Second.Num(), 3);
	EXPECT_EQ(Second[0], FString(TEXT("one")));
	EXPECT_EQ(Second[2], FString(TEXT("three")));
	EXPECT_EQ(First, Second);
	// The same text at another width must not return the three rows stored for 60. All 13
	// characters take 130, which fits in 300 as one row.
	const TArray<FString> Wide = Cache.WrapRows(TEXT("one two three"), 300.0f, Measurer);
	ASSERT_EQ(Wide.Num(), 1);
	EXPECT_EQ(Wide[0], FString(TEXT("one two three")));

	for (int32 Index = 0; Index < 600; ++Index)
	{
		Cache.Measure(FString::Printf(TEXT("%d"), Index), Measurer);
		// Checked after each insertion, not once at the end, so a cache that overshoots its limit
		// and trims later fails too.
		ASSERT_LE(Cache.Sizes.Num(), FKVTextMeasureCache::MaxSizes);
	}
	// One text at 150 different widths: the number of row sets has to stay bounded even when the
	// words never change.
	for (int32 Width = 100; Width < 250; ++Width)
	{
		Cache.WrapRows(TEXT("same words"), static_cast<float>(Width), Measurer);
		ASSERT_LE(Cache.Rows.Num(), FKVTextMeasureCache::MaxRowSets);
	}
}

TEST(FKVTextMeasureCache, WrapEdgeCasesAndExactCase)
{
	FFakeMeasurer Fake;
	const FKVTextMeasurer Measurer = Fake.Get();
	FKVTextMeasureCache Cache;
	// Blank text gives no rows at all, not a single empty one.
	EXPECT_EQ(Cache.WrapRows(TEXT(" \t\r\n "), 100.0f, Measurer).Num(), 0);
	EXPECT_EQ(Cache.WrapRows(FString(), 100.0f, Measurer).Num(), 0);
	// The middle word is 160 wide against a limit of 50. It is neither split nor dropped, and "cd"
	// starts a new row after it.
	const TArray<FString> Long = Cache.WrapRows(TEXT("ab abcdefghijklmnop cd"), 50.0f, Measurer);
	ASSERT_EQ(Long.Num(), 3) << "a word wider than the width stands alone";
	EXPECT_EQ(Long[1], FString(TEXT("abcdefghijklmnop")));

	// Letter case matters: "Same" and "same" are measured apart, "A b" and "a B" wrapped apart.
	const int32 Before = Fake.Calls;
	Cache.Measure(TEXT("Same"), Measurer);
	Cache.Measure(TEXT("same"), Measurer);
	EXPECT_EQ(Fake.Calls, Before + 2);
	const TArray<FString> Upper = Cache.WrapRows(TEXT("A b"), 100.0f, Measurer);
	const TArray<FString> Lower = Cache.WrapRows(TEXT("a B"), 100.0f, Measurer);
	ASSERT_EQ(Lower.Num(), 1);
	EXPECT_EQ(Upper[0], FString(TEXT("A b")));
	EXPECT_EQ(Lower[0], FString(TEXT("a B")));
}

TEST(KVUITargetLabelPriority, LockedThenAttackingThenGuardianThenFinishable)
{
	// The first true argument decides and the later ones are ignored, which is why each call
	// clears one more flag from the left while the rest stay true.
	EXPECT_EQ(KVUI::TargetLabelPriority(true, true, true, true), 0);
	EXPECT_EQ(KVUI::TargetLabelPriority(false, true, true, true), 1);
	EXPECT_EQ(KVUI::TargetLabelPriority(false, false, true, true), 2);
	EXPECT_EQ(KVUI::TargetLabelPriority(false, false, false, true), 3);
	EXPECT_EQ(KVUI::TargetLabelPriority(false, false, false, false), 4);
}

TEST(AccumulateNearestThreat, CountsPositiveFiniteTimesAndKeepsTheNearest)
{
	int32 Count = 0;
	// Count, Nearest and Cue are running totals owned by the caller. Nearest has to start at the
	// largest float so that the first valid time, 0.8, replaces it.
	float Nearest = std::numeric_limits<float>::max();
	FString Cue;
	AccumulateNearestThreat(0.8f, TEXT("a"), Count, Nearest, Cue);
	AccumulateNearestThreat(0.0f, TEXT("zero"), Count, Nearest, Cue);
	AccumulateNearestThreat(-1.0f, TEXT("negative"), Count, Nearest, Cue);
	AccumulateNearestThreat(std::numeric_limits<float>::quiet_NaN(), TEXT("nan"), Count, Nearest, Cue);
	AccumulateNearestThreat(std::numeric_limits<float>::infinity(), TEXT("inf"), Count, Nearest, Cue);
	AccumulateNearestThreat(0.3f, TEXT("b"), Count, Nearest, Cue);
	AccumulateNearestThreat(0.5f, TEXT("c"), Count, Nearest, Cue);
	// Three times count: 0.8, 0.3 and 0.5. The last one raises the count but leaves the cue at
	// "b", since 0.5 is not nearer than 0.3.
	EXPECT_EQ(Count, 3);
	EXPECT_EQ(Nearest, 0.3f);
	EXPECT_EQ(Cue, FString(TEXT("b")));
}

TEST(HudTexts, TitlesCuesAndTerminalPages)
{
	EXPECT_EQ(GetHintTopicTitle(4), FString(TEXT("Extraccion")));
	// Topics run from 0 to 4; an index on either side of that range gives an empty string.
	EXPECT_TRUE(GetHintTopicTitle(5).IsEmpty());
	EXPECT_TRUE(GetHintTopicTitle(-1).IsEmpty());
	EXPECT_EQ(GetHintTopicText(0, nullptr),
		FString(TEXT("Suelta disparo para enfriar tras 0.5 s. Si se bloquea, baja al 30% para volver a disparar.")));
	EXPECT_TRUE(GetHintTopicText(5, nullptr).IsEmpty());
	EXPECT_EQ(GetThreatCueText(5, 0), FString(TEXT("[!] GUARDIAN: evita la trayectoria o busca cobertura")));
	EXPECT_EQ(GetThreatCueText(5, 2), FString(TEXT("[!] GUARDIAN: sal de la zona marcada")));
	EXPECT_EQ(GetThreatCueText(0, 0), FString(TEXT("[!] DISPARO: esquiva la trayectoria o busca cobertura")));
	EXPECT_EQ(GetThreatCueText(2, 0), FString(TEXT("[X] PREPARA BOMBA: evita el circulo anunciado")));
	const TArray<FString>& Pages = GetTerminalPages();
	ASSERT_EQ(Pages.Num(), 4);
	EXPECT_EQ(Pages[0], FString(TEXT("MISION")));
	EXPECT_EQ(Pages[3], FString(TEXT("OPCIONES")));
}

// Takes two opposite corners, not a corner and a size.
FKVLabelRect MakeRect(double MinX, double MinY, double MaxX, double MaxY)
{
	FKVLabelRect Rect;
	Rect.Min = FVector2D(MinX, MinY);
	Rect.Max = FVector2D(MaxX, MaxY);
	Rect.bValid = true;
	return Rect;
}

TEST(PlaceLabelWithoutOverlap, TriesOffsetsUpThenDownAndRefusesWhatCannotFit)
{
	const FKVLabelRect Area = MakeRect(0.0, 0.0, 1000.0, 1000.0);
	TArray<FKVLabelRect> Placed;

	// Refusals leave the list alone.
	FVector2D Position(100.0, 500.0);
	EXPECT_FALSE(PlaceLabelWithoutOverlap(Position, FVector2D(0.0, 10.0), Area, Placed));
	EXPECT_FALSE(PlaceLabelWithoutOverlap(Position, FVector2D(10.0, -1.0), Area, Placed));
	EXPECT_FALSE(PlaceLabelWithoutOverlap(Position, FVector2D(1001.0, 10.0), Area, Placed));
	EXPECT_EQ(Placed.Num(), 0);

	// The first box goes where wished; the second, identical, one step up (h + 8); the third one step down;
	// the fourth two steps up.
	const FVector2D Size(100.0, 20.0);
	// The step is the box height plus 8, here 28: 500, then 500 - 28 = 472, 500 + 28 = 528 and 500
	// - 56 = 444.
	const double ExpectedY[] = {500.0, 472.0, 528.0, 444.0};
	for (double Y : ExpectedY)
	{
		// The call writes the chosen place back into its first argument, so the wish is set anew
		// each time; otherwise the next box would start from the moved position.
		FVector2D Wished(100.0, 500.0);
		ASSERT_TRUE(PlaceLabelWithoutOverlap(Wished, Size, Area, Placed));
		EXPECT_EQ(Wished.Y, Y);
	}

	// Touching edges overlap: a box whose top touches the last one's bottom moves.
	TArray<FKVLabelRect> Touching = {MakeRect(0.0, 0.0, 50.0, 50.0)};
	// Here the step is 10 + 8 = 18: y = 50 shares an edge, 32 lies inside the placed box, and 68
	// is the first clear place.
	FVector2D Below(0.0, 50.0);
	ASSERT_TRUE(PlaceLabelWithoutOverlap(Below, FVector2D(50.0, 10.0), Area, Touching));
	EXPECT_NE(Below.Y, 50.0);

	// Clamping into the area.
	TArray<FKVLabelRect> Empty;
	FVector2D Outside(-50.0, 2000.0);
	ASSERT_TRUE(PlaceLabelWithoutOverlap(Outside, FVector2D(100.0, 20.0), Area, Empty));
	EXPECT_EQ(Outside.X, 0.0);
	// The position is the top left corner, so the lowest allowed y is 1000 - 20 = 980.
	EXPECT_EQ(Outside.Y, 980.0);

	// A full column: 32 tries, then refused and nothing added.
	TArray<FKVLabelRect> Wall = {MakeRect(0.0, 0.0, 1000.0, 1000.0)};
	FVector2D Blocked(10.0, 10.0);
	EXPECT_FALSE(PlaceLabelWithoutOverlap(Blocked, FVector2D(10.0, 10.0), Area, Wall));
	EXPECT_EQ(Wall.Num(), 1);
}

TEST(PlaceLabelWithoutOverlap, GridsOfLabelsNeverTouch)
{
	const FKVLabelRect Area = MakeRect(24.0, 100.0, 1256.0, 650.0);
	// The list starts with an obstacle in the middle of the area, which the labels must avoid just
	// as they avoid each other.
	TArray<FKVLabelRect> Placed = {MakeRect(620.0, 340.0, 660.0, 380.0)};
	int32 Accepted = 0;
	for (int32 Row = 0; Row < 10; ++Row)
	{
		for (int32 Column = 0; Column < 10; ++Column)
		{
			// Columns are 100 apart for boxes 90 wide, so neighbours in a row stay clear. Rows are
			// only 5 apart for boxes 30 high, so the wishes in a column collide and force the
			// vertical search.
			FVector2D Position(100.0 + Column * 100.0, 300.0 + Row * 5.0);
			Accepted += PlaceLabelWithoutOverlap(Position, FVector2D(90.0, 30.0), Area, Placed) ? 1 : 0;
		}
	}
	// Some boxes may be refused, but if all were, the pair check below would have nothing to
	// compare and would pass without proving anything.
	EXPECT_GT(Accepted, 0);
	for (int32 A = 0; A < Placed.Num(); ++A)
	{
		for (int32 B = A + 1; B < Placed.Num(); ++B)
		{
			const FKVLabelRect& P = Placed[A];
			const FKVLabelRect& Q = Placed[B];
			// The comparisons include equality, so a shared edge counts as touching, the same rule
			// the placement follows.
			const bool bTouch = P.Max.X >= Q.Min.X && P.Min.X <= Q.Max.X && P.Max.Y >= Q.Min.Y && P.Min.Y <= Q.Max.Y;
			EXPECT_FALSE(bTouch) << A << " and " << B;
		}
	}
}
} // namespace
