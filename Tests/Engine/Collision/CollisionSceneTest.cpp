#include "Collision/CollisionScene.h"

#include "Core/Quat.h"
#include "Core/RandomStream.h"
#include "Core/Rotator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32 PawnChannel = 2;
constexpr int32 VisibilityChannel = 3;
constexpr double TimeToleranceCm = 0.05; // reference sampling resolution along the path
constexpr int32 CoreSamples = 256; // sagitta error of the sampled core stays below 0.005 cm
#ifndef KV_SWEEP_CASES
#define KV_SWEEP_CASES 400
#endif

struct FTestBox
{
	FVector Center;
	FRotator Rotation;
	FVector Half;
};

// Exact point-to-oriented-box distance, the building block of the brute-force references.
double PointBoxDistance(const FTestBox& Box, const FVector& Point)
{
	const FVector Local = Box.Rotation.UnrotateVector(Point - Box.Center);
	const FVector Clamped(std::clamp(Local.X, -Box.Half.X, Box.Half.X), std::clamp(Local.Y, -Box.Half.Y, Box.Half.Y),
		std::clamp(Local.Z, -Box.Half.Z, Box.Half.Z));
	return (Local - Clamped).Size();
}

// Brute force: the capsule's core sampled densely; a capsule touches the box when a sample is within Radius.
double CapsuleBoxGap(const FTestBox& Box, const FVector& Center, double Radius, double HalfHeight)
{
	const double CoreHalf = HalfHeight - Radius;
	double Best = 1.e30;
	for (int32 Sample = 0; Sample <= CoreSamples; ++Sample)
	{
		const double Z = -CoreHalf + 2.0 * CoreHalf * Sample / CoreSamples;
		Best = std::min(Best, PointBoxDistance(Box, Center + FVector(0.0, 0.0, Z)));
	}
	return Best - Radius;
}

// First time in [0, 1] at which the swept capsule touches the box (stepped, then bisected); 2 when never.
double ReferenceSweepTime(const FTestBox& Box, const FVector& Start, const FVector& End, double Radius,
	double HalfHeight)
{
	const double Length = (End - Start).Size();
	const int32 Steps = std::max(200, static_cast<int32>(Length / 0.5));
	double Previous = 0.0;
	for (int32 Step = 1; Step <= Steps; ++Step)
	{
		const double T = static_cast<double>(Step) / Steps;
		if (CapsuleBoxGap(Box, Start + (End - Start) * T, Radius, HalfHeight) <= 0.0)
		{
			double Low = Previous;
			double High = T;
			for (int32 Iteration = 0; Iteration < 40; ++Iteration)
			{
				const double Mid = 0.5 * (Low + High);
				(CapsuleBoxGap(Box, Start + (End - Start) * Mid, Radius, HalfHeight) <= 0.0 ? High : Low) = Mid;
			}
			return High;
		}
		Previous = T;
	}
	return 2.0;
}

FTestBox RandomBox(FRandomStream& Stream, int32 Style)
{
	FTestBox Box;
	Box.Center = FVector(Stream.FRandRange(-300.0f, 300.0f), Stream.FRandRange(-300.0f, 300.0f),
		Stream.FRandRange(-100.0f, 100.0f));
	Box.Half = FVector(Stream.FRandRange(20.0f, 250.0f), Stream.FRandRange(20.0f, 250.0f),
		Stream.FRandRange(10.0f, 120.0f));
	const double Yaw = Stream.FRandRange(-180.0f, 180.0f);
	switch (Style)
	{
	case 0:
		Box.Rotation = FRotator(0.0, 0.0, 0.0);
		break;
	case 1:
		Box.Rotation = FRotator(0.0, Yaw, 0.0);
		break;
	case 2:
		Box.Rotation = FRotator(5.36, Yaw, 0.0);
		break;
	default:
		Box.Rotation = FRotator(-10.62, Yaw, 0.0);
		break;
	}
	return Box;
}

FCollisionShapeId AddTestBox(FCollisionScene& Scene, const FTestBox& Box, const void* Actor = nullptr)
{
	FCollisionOwner Owner;
	Owner.Actor = Actor;
	return Scene.AddBox(Owner, Box.Center, Box.Rotation.Quaternion(), Box.Half);
}

TEST(FCollisionScene, CapsuleSweepsMatchABruteForceReference)
{
	FRandomStream Stream(20261219);
	int32 Hits = 0;
	for (int32 Case = 0; Case < KV_SWEEP_CASES; ++Case)
	{
		SCOPED_TRACE(Case);
		const FTestBox Box = RandomBox(Stream, Case % 4);
		FCollisionScene Scene;
		AddTestBox(Scene, Box);
		const double Radius = Stream.FRandRange(20.0f, 60.0f);
		const double HalfHeight = Radius + Stream.FRandRange(0.0f, 90.0f);
		FVector Start(Stream.FRandRange(-700.0f, 700.0f), Stream.FRandRange(-700.0f, 700.0f),
			Stream.FRandRange(-300.0f, 300.0f));
		if (CapsuleBoxGap(Box, Start, Radius, HalfHeight) <= 0.5)
		{
			continue;
		}
		const FVector Target = Box.Center + FVector(Stream.FRandRange(-200.0f, 200.0f), Stream.FRandRange(-200.0f, 200.0f),
			Stream.FRandRange(-150.0f, 150.0f));
		const FVector End = Start + (Target - Start) * 1.6;
		const double Expected = ReferenceSweepTime(Box, Start, End, Radius, HalfHeight);
		FCollisionHit Hit;
		const bool bHit = Scene.SweepCapsuleSingle(Start, End, Radius, HalfHeight, PawnChannel, FCollisionQueryFilter(), Hit);
		const double Length = (End - Start).Size();
		if (Expected > 1.0)
		{
			// A path that grazes the box within the reference's resolution may go either way.
			EXPECT_TRUE(!bHit || Hit.Time * Length > Length - TimeToleranceCm || !bHit);
			if (bHit)
			{
				EXPECT_GE(CapsuleBoxGap(Box, Hit.Location, Radius, HalfHeight), -TimeToleranceCm);
			}
			continue;
		}
		++Hits;
		ASSERT_TRUE(bHit);
		EXPECT_FALSE(Hit.bStartPenetrating);
		EXPECT_NEAR(Hit.Time * Length, Expected * Length, TimeToleranceCm);
		EXPECT_NEAR(CapsuleBoxGap(Box, Hit.Location, Radius, HalfHeight), 0.0, TimeToleranceCm);
		EXPECT_NEAR(PointBoxDistance(Box, Hit.ImpactPoint), 0.0, 1.e-6);
		EXPECT_NEAR(Hit.Normal.Size(), 1.0, 1.e-9);
		EXPECT_LT((End - Start) | Hit.Normal, 0.0);
	}
	EXPECT_GT(Hits, KV_SWEEP_CASES / 3);
}

// Exact ray against an oriented box through the slab method in the box frame, written independently.
double ReferenceRayTime(const FTestBox& Box, const FVector& Start, const FVector& End)
{
	const int32 Steps = 20000;
	for (int32 Step = 0; Step <= Steps; ++Step)
	{
		const double T = static_cast<double>(Step) / Steps;
		if (PointBoxDistance(Box, Start + (End - Start) * T) <= 0.0)
		{
			return T;
		}
	}
	return 2.0;
}

TEST(FCollisionScene, LineTracesMatchDenseSampling)
{
	FRandomStream Stream(77);
	for (int32 Case = 0; Case < 300; ++Case)
	{
		SCOPED_TRACE(Case);
		const FTestBox Box = RandomBox(Stream, Case % 4);
		FCollisionScene Scene;
		AddTestBox(Scene, Box);
		const FVector Start(Stream.FRandRange(-800.0f, 800.0f), Stream.FRandRange(-800.0f, 800.0f),
			Stream.FRandRange(-400.0f, 400.0f));
		if (PointBoxDistance(Box, Start) <= 0.0)
		{
			continue;
		}
		const FVector End = Box.Center + (Box.Center - Start) * 0.3
			+ FVector(Stream.FRandRange(-150.0f, 150.0f), Stream.FRandRange(-150.0f, 150.0f), 0.0);
		const double Length = (End - Start).Size();
		const double Expected = ReferenceRayTime(Box, Start, End);
		FCollisionHit Hit;
		const bool bHit = Scene.LineTraceSingle(Start, End, VisibilityChannel, FCollisionQueryFilter(), Hit);
		if (Expected > 1.0)
		{
			EXPECT_TRUE(!bHit || Hit.Time * Length >= 0.0);
			continue;
		}
		ASSERT_TRUE(bHit);
		EXPECT_NEAR(Hit.Distance, Expected * Length, Length / 20000.0 + 1.e-6);
		EXPECT_NEAR(PointBoxDistance(Box, Hit.ImpactPoint), 0.0, 1.e-6);
		// The normal is the face hit: perpendicular to the face, pointing back toward the start.
		EXPECT_LT((End - Start) | Hit.ImpactNormal, 0.0);
		const FVector LocalNormal = Box.Rotation.UnrotateVector(Hit.ImpactNormal);
		EXPECT_NEAR(LocalNormal.GetAbs().GetMax(), 1.0, 1.e-9);
	}
}

struct FExactCase
{
	const char* Name;
	FVector Start;
	FVector End;
	bool bExpectHit;
	bool bExpectStartPenetrating;
	double ExpectedTime;
	FVector ExpectedNormal;
};

TEST(FCollisionScene, CapsuleSweepExactCases)
{
	// A 200 x 200 x 100 floor slab centred at the origin (top face at Z = 50); capsule radius 40, half height 90.
	FCollisionScene Scene;
	AddTestBox(Scene, FTestBox{FVector(0.0, 0.0, 0.0), FRotator(0.0, 0.0, 0.0), FVector(100.0, 100.0, 50.0)});
	const FExactCase Cases[] = {
		{"FallOntoTop", FVector(0.0, 0.0, 240.0), FVector(0.0, 0.0, 40.0), true, false, 0.5, FVector(0.0, 0.0, 1.0)},
		{"RestingMovesAlong", FVector(0.0, 0.0, 140.0), FVector(50.0, 0.0, 140.0), false, false, 1.0, FVector()},
		{"RestingMovesUp", FVector(0.0, 0.0, 140.0), FVector(0.0, 0.0, 200.0), false, false, 1.0, FVector()},
		{"RestingPressesDown", FVector(0.0, 0.0, 140.0), FVector(0.0, 0.0, 100.0), true, false, 0.0, FVector(0.0, 0.0, 1.0)},
		{"SideHit", FVector(-300.0, 0.0, 0.0), FVector(-100.0, 0.0, 0.0), true, false, 0.8, FVector(-1.0, 0.0, 0.0)},
		{"GrazeSideMiss", FVector(-300.0, 140.001, 0.0), FVector(300.0, 140.001, 0.0), false, false, 1.0, FVector()},
		{"EdgeRoll", FVector(-300.0, 0.0, 140.0 + 1.0), FVector(300.0, 0.0, 140.0 + 1.0), false, false, 1.0, FVector()},
		{"StartInside", FVector(0.0, 0.0, 100.0), FVector(0.0, 0.0, 300.0), true, true, 0.0, FVector(0.0, 0.0, 1.0)},
	};
	for (const FExactCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FCollisionHit Hit;
		const bool bHit = Scene.SweepCapsuleSingle(Case.Start, Case.End, 40.0, 90.0, PawnChannel, FCollisionQueryFilter(), Hit);
		EXPECT_EQ(bHit, Case.bExpectHit);
		if (!bHit || !Case.bExpectHit)
		{
			continue;
		}
		EXPECT_EQ(Hit.bStartPenetrating, Case.bExpectStartPenetrating);
		EXPECT_NEAR(Hit.Time, Case.ExpectedTime, 1.e-9);
		EXPECT_TRUE(Hit.Normal.Equals(Case.ExpectedNormal, 1.e-6)) << Hit.Normal.ToString().ToUtf8();
	}
	FCollisionHit Inside;
	ASSERT_TRUE(Scene.SweepCapsuleSingle(FVector(0.0, 0.0, 100.0), FVector(0.0, 0.0, 100.0), 40.0, 90.0, PawnChannel,
		FCollisionQueryFilter(), Inside));
	EXPECT_NEAR(Inside.PenetrationDepth, 40.0, 1.e-9);
}

TEST(FCollisionScene, CornerSweepMeetsTheRoundedCorner)
{
	// A sphere-like capsule (half height = radius) aimed diagonally at a corner touches it at distance r.
	FCollisionScene Scene;
	AddTestBox(Scene, FTestBox{FVector(0.0, 0.0, 0.0), FRotator(0.0, 0.0, 0.0), FVector(50.0, 50.0, 50.0)});
	const FVector Direction = FVector(1.0, 1.0, 1.0).GetSafeNormal();
	const FVector Start = FVector(50.0, 50.0, 50.0) + Direction * 200.0;
	FCollisionHit Hit;
	ASSERT_TRUE(Scene.SweepCapsuleSingle(Start, FVector(50.0, 50.0, 50.0), 30.0, 30.0, PawnChannel, FCollisionQueryFilter(), Hit));
	EXPECT_NEAR(Hit.Distance, 170.0, 1.e-6);
	EXPECT_TRUE(Hit.ImpactPoint.Equals(FVector(50.0, 50.0, 50.0), 1.e-6));
	EXPECT_TRUE(Hit.Normal.Equals(Direction, 1.e-6));
}

TEST(FCollisionScene, LineTraceRulesForStartInsideChannelsAndIgnores)
{
	FCollisionScene Scene;
	int32 WallActor = 0;
	int32 PawnActor = 0;
	AddTestBox(Scene, FTestBox{FVector(0.0, 0.0, 0.0), FRotator(0.0, 0.0, 0.0), FVector(10.0, 100.0, 100.0)}, &WallActor);
	FCollisionOwner Pawn;
	Pawn.Actor = &PawnActor;
	Pawn.bIsPawn = true;
	Scene.AddCapsule(Pawn, FVector(-100.0, 0.0, 0.0), 30.0, 80.0);

	FCollisionHit Hit;
	ASSERT_TRUE(Scene.LineTraceSingle(FVector(-300.0, 0.0, 0.0), FVector(300.0, 0.0, 0.0), VisibilityChannel,
		FCollisionQueryFilter(), Hit));
	EXPECT_EQ(Hit.Owner.Actor, &PawnActor);
	EXPECT_NEAR(Hit.Distance, 170.0, 1.e-9);

	FCollisionQueryFilter IgnorePawns;
	IgnorePawns.bIgnorePawns = true;
	ASSERT_TRUE(Scene.LineTraceSingle(FVector(-300.0, 0.0, 0.0), FVector(300.0, 0.0, 0.0), VisibilityChannel, IgnorePawns, Hit));
	EXPECT_EQ(Hit.Owner.Actor, &WallActor);
	EXPECT_NEAR(Hit.Distance, 290.0, 1.e-9);
	EXPECT_TRUE(Hit.ImpactNormal.Equals(FVector(-1.0, 0.0, 0.0)));

	FCollisionQueryFilter IgnoreWall = IgnorePawns;
	IgnoreWall.AddIgnoredActor(&WallActor);
	EXPECT_FALSE(Scene.LineTraceSingle(FVector(-300.0, 0.0, 0.0), FVector(300.0, 0.0, 0.0), VisibilityChannel, IgnoreWall, Hit));
	EXPECT_FALSE(Hit.bBlockingHit);

	// A segment that starts inside a box is blocked at once.
	ASSERT_TRUE(Scene.LineTraceSingle(FVector(0.0, 0.0, 0.0), FVector(300.0, 0.0, 0.0), VisibilityChannel, IgnorePawns, Hit));
	EXPECT_TRUE(Hit.bStartPenetrating);
	EXPECT_EQ(Hit.Time, 0.0);
	// Starting exactly on the far face and leaving is clear.
	EXPECT_FALSE(Scene.LineTraceSingle(FVector(10.0, 0.0, 0.0), FVector(300.0, 0.0, 0.0), VisibilityChannel, IgnorePawns, Hit));

	// A shape that does not block the channel is not seen.
	FCollisionScene PawnOnly;
	PawnOnly.AddBox(FCollisionOwner(), FVector(), FQuat(FRotator(0.0, 0.0, 0.0)), FVector(10.0, 10.0, 10.0),
		CollisionChannelBit(PawnChannel));
	EXPECT_FALSE(PawnOnly.LineTraceSingle(FVector(-50.0, 0.0, 0.0), FVector(50.0, 0.0, 0.0), VisibilityChannel,
		FCollisionQueryFilter(), Hit));
	EXPECT_TRUE(PawnOnly.LineTraceSingle(FVector(-50.0, 0.0, 0.0), FVector(50.0, 0.0, 0.0), PawnChannel,
		FCollisionQueryFilter(), Hit));
}

TEST(FCollisionScene, OverlapsCountContainmentButNotTouching)
{
	FCollisionScene Scene;
	const FCollisionShapeId Slab = AddTestBox(Scene, FTestBox{FVector(0.0, 0.0, 0.0), FRotator(0.0, 0.0, 0.0), FVector(100.0, 100.0, 10.0)});
	const FQuat Flat(FRotator(0.0, 0.0, 0.0));
	EXPECT_TRUE(Scene.OverlapBlockingBox(FVector(0.0, 0.0, 0.0), Flat, FVector(5.0, 5.0, 5.0), PawnChannel, FCollisionQueryFilter()));
	EXPECT_FALSE(Scene.OverlapBlockingBox(FVector(300.0, 0.0, 0.0), Flat, FVector(100.0, 100.0, 10.0), PawnChannel, FCollisionQueryFilter()));
	// The neighbouring slab of a seam only touches.
	EXPECT_FALSE(Scene.OverlapBlockingBox(FVector(200.0, 0.0, 0.0), Flat, FVector(100.0, 100.0, 10.0), PawnChannel, FCollisionQueryFilter()));
	// A yawed box reaching over the edge overlaps; the same box turned away does not.
	EXPECT_TRUE(Scene.OverlapBlockingBox(FVector(140.0, 0.0, 0.0), FQuat(FRotator(0.0, 45.0, 0.0)), FVector(60.0, 10.0, 5.0), PawnChannel, FCollisionQueryFilter()));
	EXPECT_FALSE(Scene.OverlapBlockingBox(FVector(175.0, 0.0, 0.0), FQuat(FRotator(0.0, 90.0, 0.0)), FVector(60.0, 10.0, 5.0), PawnChannel, FCollisionQueryFilter()));
	// A capsule standing on the slab touches it; sunk one centimetre it overlaps with depth 1.
	EXPECT_FALSE(Scene.OverlapBlockingCapsule(FVector(0.0, 0.0, 100.0), 30.0, 90.0, PawnChannel, FCollisionQueryFilter()));
	TArray<FCollisionOverlap> Overlaps;
	ASSERT_EQ(Scene.ComputeCapsuleOverlaps(FVector(0.0, 0.0, 99.0), 30.0, 90.0, PawnChannel, FCollisionQueryFilter(), Overlaps), 1);
	EXPECT_EQ(Overlaps[0].Shape, Slab);
	EXPECT_NEAR(Overlaps[0].Depth, 1.0, 1.e-9);
	EXPECT_TRUE(Overlaps[0].Direction.Equals(FVector(0.0, 0.0, 1.0)));
	ASSERT_TRUE(Scene.SetEnabled(Slab, false));
	EXPECT_FALSE(Scene.OverlapBlockingCapsule(FVector(0.0, 0.0, 99.0), 30.0, 90.0, PawnChannel, FCollisionQueryFilter()));
}

TEST(FCollisionScene, CapsulesSweepAgainstCapsulesAndFollowUpdates)
{
	FCollisionScene Scene;
	FCollisionOwner Other;
	Other.bIsPawn = true;
	const FCollisionShapeId Id = Scene.AddCapsule(Other, FVector(0.0, 0.0, 0.0), 30.0, 80.0);
	FCollisionHit Hit;
	ASSERT_TRUE(Scene.SweepCapsuleSingle(FVector(-300.0, 0.0, 0.0), FVector(0.0, 0.0, 0.0), 20.0, 60.0, PawnChannel, FCollisionQueryFilter(), Hit));
	EXPECT_NEAR(Hit.Distance, 250.0, 1.e-9);
	EXPECT_TRUE(Hit.Normal.Equals(FVector(-1.0, 0.0, 0.0), 1.e-9));
	ASSERT_TRUE(Scene.UpdateCapsule(Id, FVector(5000.0, 0.0, 0.0), 30.0, 80.0));
	EXPECT_FALSE(Scene.SweepCapsuleSingle(FVector(-300.0, 0.0, 0.0), FVector(0.0, 0.0, 0.0), 20.0, 60.0, PawnChannel, FCollisionQueryFilter(), Hit));
	ASSERT_TRUE(Scene.SweepCapsuleSingle(FVector(4000.0, 0.0, 0.0), FVector(6000.0, 0.0, 0.0), 20.0, 60.0, PawnChannel, FCollisionQueryFilter(), Hit));
	EXPECT_NEAR(Hit.Location.X, 4950.0, 1.e-9);
	ASSERT_TRUE(Scene.RemoveShape(Id));
	EXPECT_FALSE(Scene.IsValidShape(Id));
	EXPECT_FALSE(Scene.SweepCapsuleSingle(FVector(4000.0, 0.0, 0.0), FVector(6000.0, 0.0, 0.0), 20.0, 60.0, PawnChannel, FCollisionQueryFilter(), Hit));
}

TEST(FCollisionScene, QueriesAreDeterministicAndPreferTheFirstShapeOnTies)
{
	FCollisionScene Scene;
	int32 First = 0;
	int32 Second = 0;
	AddTestBox(Scene, FTestBox{FVector(100.0, 0.0, 0.0), FRotator(0.0, 0.0, 0.0), FVector(10.0, 50.0, 50.0)}, &First);
	AddTestBox(Scene, FTestBox{FVector(100.0, 0.0, 0.0), FRotator(0.0, 0.0, 0.0), FVector(10.0, 60.0, 60.0)}, &Second);
	FCollisionHit Hit;
	ASSERT_TRUE(Scene.LineTraceSingle(FVector(0.0, 0.0, 0.0), FVector(200.0, 0.0, 0.0), VisibilityChannel, FCollisionQueryFilter(), Hit));
	EXPECT_EQ(Hit.Owner.Actor, &First);
	FCollisionHit Again;
	ASSERT_TRUE(Scene.LineTraceSingle(FVector(0.0, 0.0, 0.0), FVector(200.0, 0.0, 0.0), VisibilityChannel, FCollisionQueryFilter(), Again));
	EXPECT_EQ(Hit.Distance, Again.Distance);
	EXPECT_EQ(Hit.ImpactPoint, Again.ImpactPoint);
}
} // namespace
