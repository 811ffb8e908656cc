/*
 * Checks how debug shapes are stored and aged: requests go into a list, EndFrame takes a frame's
 * time off them, and those that have run out leave. Two tests drive a bare list by hand, while the
 * last one sends shapes through the global draw functions into a running world, whose frames do
 * the ageing. Recording keeps a second store beside the active one, so a shape that has expired
 * can still be inspected.
 */
#include "Engine/DebugDrawList.h"

#include "Engine/DrawDebugHelpers.h"
#include "Engine/Engine/WorldTestFixture.h"
#include "Engine/World.h"

#include <gtest/gtest.h>

namespace
{
TEST(FDebugDrawListTest, OneFrameTimedAndPersistentLifetimes)
{
	FDebugDrawList List;
	List.AddLine(FVector(0.0), FVector(100.0, 0.0, 0.0), FColor::Red, false, -1.0f, 0, 3.0f);    // one frame
	List.AddLine(FVector(0.0), FVector(0.0, 100.0, 0.0), FColor::Green, false, 0.055f, 0, 7.0f); // 0.055 s
	List.AddSphere(FVector(0.0), 50.0, 12, FColor::Blue, true, 0.0f, 0, 0.0f);                   // persistent
	ASSERT_EQ(List.GetActiveRequests().Num(), 3);

	const float Frame = static_cast<float>(1.0 / 60.0);
	List.EndFrame(Frame);
	ASSERT_EQ(List.GetActiveRequests().Num(), 2);
	EXPECT_EQ(List.GetActiveRequests()[0].Color, FColor::Green);
	// 0.055 s at 60 frames per second: drawn in the frame it was made and three more, then gone.
	List.EndFrame(Frame);
	List.EndFrame(Frame);
	EXPECT_EQ(List.GetActiveRequests().Num(), 2);
	// Three frames used 0.05 s of the 0.055 s, which left 0.005 s; this fourth one takes the rest.
	List.EndFrame(Frame);
	ASSERT_EQ(List.GetActiveRequests().Num(), 1);
	EXPECT_EQ(List.GetActiveRequests()[0].Shape, EDebugDrawShape::Sphere);
	// A paused frame consumes nothing.
	List.AddLine(FVector(0.0), FVector(1.0), FColor::White, false, 0.01f, 0, 0.0f);
	List.EndFrame(0.0f);
	EXPECT_EQ(List.GetActiveRequests().Num(), 2);
	// Takes out the sphere only: the white line has a lifetime, so it stays even though no time
	// has passed for it.
	List.FlushPersistent();
	ASSERT_EQ(List.GetActiveRequests().Num(), 1);
	EXPECT_EQ(List.GetActiveRequests()[0].Shape, EDebugDrawShape::Line);
	// The total counts requests made, 3 + 1, and does not fall when they expire or are flushed.
	EXPECT_EQ(List.GetTotalRequestCount(), 4);
}

TEST(FDebugDrawListTest, RecordingKeepsEveryRequestWithItsParameters)
{
	FDebugDrawList List;
	// Added before recording is switched on, so it must be missing from the record below.
	List.AddLine(FVector(0.0), FVector(1.0), FColor::White, false, -1.0f, 0, 0.0f);
	List.SetRecording(true);
	List.AddCircle(FVector(10.0, 20.0, 30.0), 75.0, 24, FColor(255, 64, 0), false, -1.0f, 0, 4.0f,
		FVector(1.0, 0.0, 0.0), FVector(0.0, 1.0, 0.0));
	List.AddSphere(FVector(0.0), 10.0, 2, FColor::Cyan, false, 0.3f, 1, -5.0f);
	// One second outlasts the sphere's 0.3 s, so the active list empties while the record keeps
	// both shapes.
	List.EndFrame(1.0f);
	ASSERT_EQ(List.GetRecordedRequests().Num(), 2);
	const FDebugDrawRequest& Circle = List.GetRecordedRequests()[0];
	EXPECT_EQ(Circle.Shape, EDebugDrawShape::Circle);
	EXPECT_EQ(Circle.Start, FVector(10.0, 20.0, 30.0));
	EXPECT_EQ(Circle.Radius, 75.0);
	EXPECT_EQ(Circle.Segments, 24);
	EXPECT_EQ(Circle.Color, FColor(255, 64, 0));
	EXPECT_EQ(Circle.Thickness, 4.0f);
	EXPECT_TRUE(Circle.bOneFrame);
	const FDebugDrawRequest& Sphere = List.GetRecordedRequests()[1];
	// Too few segments are raised to the minimum; a negative thickness draws the thinnest line.
	EXPECT_EQ(Sphere.Segments, FDebugDrawList::MinSegments);
	EXPECT_EQ(Sphere.Thickness, 0.0f);
	EXPECT_EQ(Sphere.DepthPriority, 1);
	EXPECT_FALSE(Sphere.bOneFrame);
	EXPECT_TRUE(List.GetActiveRequests().IsEmpty());
}

class FDrawDebugHelpersTest : public FEngineFixture
{
};

TEST_F(FDrawDebugHelpersTest, RequestsReachTheWorldAndExpireWithTheFrames)
{
	StartEngine();
	FDebugDrawList& List = World->GetDebugDrawList();
	List.SetRecording(true);
	DrawDebugLine(World, FVector(0.0), FVector(100.0), FColor::Red, false, -1.0f, 0, 3.0f);
	DrawDebugCircle(World, FVector(0.0), 50.0, 24, FColor::Yellow);
	DrawDebugSphere(World, FVector(0.0), 50.0, 8, FColor::Green, false, 1.0f);
	// A null world is accepted and draws nothing: the record below holds three requests, not four.
	DrawDebugLine(nullptr, FVector(0.0), FVector(1.0), FColor::Red);
	// The default circle is horizontal.
	EXPECT_EQ(List.GetActiveRequests()[1].AxisY, FVector(1.0, 0.0, 0.0));
	EXPECT_EQ(List.GetActiveRequests()[1].AxisZ, FVector(0.0, 1.0, 0.0));
	RunFrames(1);
	// Only the sphere is left, since its lifetime of one second is longer than the frame.
	EXPECT_EQ(List.GetActiveRequests().Num(), 1);
	EXPECT_EQ(List.GetRecordedRequests().Num(), 3);
}
} // namespace
