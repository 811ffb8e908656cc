/*
 * Checks the 2D draw list, in which an element stores the index of the clip in force when it was
 * added. Clip rectangles stay in the list after they are popped, so that index remains usable
 * until Reset. The second test feeds in elements that could not be seen and expects none of them
 * to be stored.
 */
#include "Engine/DrawList2D.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
TEST(FDrawList2D, NestedClipsIntersectAndElementsRememberTheirClip)
{
	FDrawList2D List;
	List.AddRect(FVector2D(0.0, 0.0), FVector2D(10.0, 10.0), FLinearColor::White);
	List.PushClip(FVector2D(10.0, 10.0), FVector2D(100.0, 80.0));
	// The clip in force is the overlap of both: x from max(10, 50) = 50 to min(100, 200) = 100, y
	// from max(10, 0) = 10 to min(80, 60) = 60.
	List.PushClip(FVector2D(50.0, 0.0), FVector2D(200.0, 60.0));
	List.AddLine(FVector2D(0.0, 0.0), FVector2D(5.0, 5.0), FLinearColor::Red, -3.0f);
	FClipRect2D Inner;
	ASSERT_TRUE(List.GetCurrentClip(Inner));
	EXPECT_EQ(Inner.Min, FVector2D(50.0, 10.0));
	EXPECT_EQ(Inner.Max, FVector2D(100.0, 60.0));
	List.PopClip();
	List.AddText(FString(TEXT("x")), FFontSpec(), 1.0f, FVector2D(1.0, 2.0), FLinearColor::White, FVector2D(7.0, 15.0));
	List.PopClip();
	List.PopClip(); // one too many: ignored
	EXPECT_EQ(List.GetClipDepth(), 0);
	List.AddRect(FVector2D(0.0, 0.0), FVector2D(1.0, 1.0), FLinearColor::White);

	const TArray<FDrawElement2D>& Elements = List.GetElements();
	ASSERT_EQ(Elements.Num(), 4);
	EXPECT_EQ(Elements[0].ClipIndex, INDEX_NONE);
	EXPECT_EQ(Elements[1].Type, EDrawElement2DType::Line);
	EXPECT_EQ(Elements[1].Thickness, 0.0f) << "a negative thickness draws the thinnest line";
	EXPECT_EQ(Elements[1].ClipIndex, 1);
	// The text came after the inner clip was popped, so it falls back to the outer one.
	EXPECT_EQ(Elements[2].ClipIndex, 0);
	EXPECT_EQ(Elements[2].Extent, FVector2D(7.0, 15.0));
	EXPECT_EQ(Elements[3].ClipIndex, INDEX_NONE);
	EXPECT_EQ(List.GetClipRects().Num(), 2);

	List.Reset();
	EXPECT_TRUE(List.GetElements().IsEmpty());
	EXPECT_TRUE(List.GetClipRects().IsEmpty());
}

TEST(FDrawList2D, DropsWhatCannotShow)
{
	const float NaN = std::numeric_limits<float>::quiet_NaN();
	FDrawList2D List;
	List.AddRect(FVector2D(0.0, 0.0), FVector2D(0.0, 10.0), FLinearColor::White);
	List.AddRect(FVector2D(0.0, 0.0), FVector2D(10.0, -1.0), FLinearColor::White);
	// NaN makes every ordered comparison false, so a check for sizes of zero or less does not
	// catch it.
	List.AddRect(FVector2D(NaN, 0.0), FVector2D(10.0, 10.0), FLinearColor::White);
	List.AddLine(FVector2D(0.0, 0.0), FVector2D(1.0, 1.0), FLinearColor(NaN, 0.0f, 0.0f, 1.0f), 1.0f);
	List.AddText(FString(), FFontSpec(), 1.0f, FVector2D(0.0, 0.0), FLinearColor::White, FVector2D::ZeroVector);
	List.AddText(FString(TEXT("x")), FFontSpec(), 0.0f, FVector2D(0.0, 0.0), FLinearColor::White,
		FVector2D::ZeroVector);
	// Disjoint clips leave nothing to draw into.
	List.PushClip(FVector2D(0.0, 0.0), FVector2D(10.0, 10.0));
	List.PushClip(FVector2D(20.0, 20.0), FVector2D(30.0, 30.0));
	// This rectangle is valid by itself; it is dropped because the overlap would run from 20 to
	// 10.
	List.AddRect(FVector2D(0.0, 0.0), FVector2D(50.0, 50.0), FLinearColor::White);
	EXPECT_TRUE(List.GetElements().IsEmpty());
}
} // namespace
