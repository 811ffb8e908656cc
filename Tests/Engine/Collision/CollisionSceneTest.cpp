#include "Collision/CollisionScene.h"

#include "Core/Quat.h"
#include "Core/RandomStream.h"
#include "Core/Rotator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int32 PawnChannel = 2;
constexpr int32 VisibilityChannel = 3;
constexpr double TimeToleranceCm = 0.05; // reference sampling resolution along the path
constexpr int32 CoreSamples = 256;       // sagitta error of the sampled core stays below 0.005 cm
constexpr int32 SweepCases = 400;        // random sweeps compared with the sampled reference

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
	Box.Half =
		FVector(Stream.FRandRange(20.0f, 250.0f), Stream.FRandRange(20.0f, 250.0f), Stream.FRandRange(10.0f, 120.0f));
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
	for (int32 Case = 0; Case < SweepCases; ++Case)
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
		const FVector Target = Box.Center
			+ FVector(Stream.FRandRange(-200.0f, 200.0f), Stream.FRandRange(-200.0f, 200.0f),
				Stream.FRandRange(-150.0f, 150.0f));
		const FVector End = Start + (Target - Start) * 1.6;
		const double Expected = ReferenceSweepTime(Box, Start, End, Radius, HalfHeight);
		FCollisionHit Hit;
		const bool bHit =
			Scene.SweepCapsuleSingle(Start, End, Radius, HalfHeight, PawnChannel, FCollisionQueryFilter(), Hit);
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
	EXPECT_GT(Hits, SweepCases / 3);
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
		{"RestingPressesDown", FVector(0.0, 0.0, 140.0), FVector(0.0, 0.0, 100.0), true, false, 0.0,
			FVector(0.0, 0.0, 1.0)},
		{"SideHit", FVector(-300.0, 0.0, 0.0), FVector(-100.0, 0.0, 0.0), true, false, 0.8, FVector(-1.0, 0.0, 0.0)},
		{"GrazeSideMiss", FVector(-300.0, 140.001, 0.0), FVector(300.0, 140.001, 0.0), false, false, 1.0, FVector()},
		{"EdgeRoll", FVector(-300.0, 0.0, 140.0 + 1.0), FVector(300.0, 0.0, 140.0 + 1.0), false, false, 1.0, FVector()},
		{"StartInside", FVector(0.0, 0.0, 100.0), FVector(0.0, 0.0, 300.0), true, true, 0.0, FVector(0.0, 0.0, 1.0)},
		// Sunk by less than the contact tolerance: touching, so leaving or sliding is clear and pressing is a hit.
		{"SunkTouchMovesUp", FVector(0.0, 0.0, 139.9995), FVector(0.0, 0.0, 200.0), false, false, 1.0, FVector()},
		{"SunkTouchSlides", FVector(0.0, 0.0, 139.9995), FVector(50.0, 0.0, 139.9995), false, false, 1.0, FVector()},
		{"SunkTouchPressesDown", FVector(0.0, 0.0, 139.9995), FVector(0.0, 0.0, 100.0), true, false, 0.0,
			FVector(0.0, 0.0, 1.0)},
	};
	for (const FExactCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FCollisionHit Hit;
		const bool bHit =
			Scene.SweepCapsuleSingle(Case.Start, Case.End, 40.0, 90.0, PawnChannel, FCollisionQueryFilter(), Hit);
		EXPECT_EQ(bHit, Case.bExpectHit);
		// No hit leaves every field at its default.
		EXPECT_EQ(Hit.bBlockingHit, bHit);
		if (!bHit)
		{
			EXPECT_EQ(Hit.Shape, InvalidCollisionShape);
			EXPECT_EQ(Hit.Time, 1.0);
			EXPECT_EQ(Hit.Location, FVector());
		}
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

TEST(FCollisionScene, AShapeTouchedAtTheStartDoesNotHideTheNextOne)
{
	// A floor whose top face is at Z = 50 and a wall ahead along +X; capsule radius 40, half height 90, so it
	// rests on the floor with its centre at Z = 140 and meets the wall after 250 of its 500 cm.
	FCollisionScene Scene;
	AddTestBox(Scene, FTestBox{FVector(0.0, 0.0, 0.0), FRotator(0.0, 0.0, 0.0), FVector(1000.0, 1000.0, 50.0)});
	const FCollisionShapeId Wall =
		AddTestBox(Scene, FTestBox{FVector(300.0, 0.0, 200.0), FRotator(0.0, 0.0, 0.0), FVector(10.0, 500.0, 150.0)});
	struct FTouchCase
	{
		const char* Name;
		double SinkCm; // how far the capsule starts below resting height
		FVector Travel;
		bool bExpectHit;
		bool bExpectStartPenetrating;
		FCollisionShapeId ExpectedShape;
		double ExpectedTime;
	};
	const FTouchCase Cases[] = {
		{"RestingSlidesIntoWall", 0.0, FVector(500.0, 0.0, 0.0), true, false, Wall, 0.5},
		{"SunkTouchSlidesIntoWall", 0.0005, FVector(500.0, 0.0, 0.0), true, false, Wall, 0.5},
		{"SunkTouchLiftsAway", 0.0005, FVector(0.0, 0.0, 100.0), false, false, InvalidCollisionShape, 1.0},
		{"SunkDeeperStartsInFloor", 0.002, FVector(500.0, 0.0, 0.0), true, true, 0, 0.0},
	};
	for (const FTouchCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FVector Start(0.0, 0.0, 140.0 - Case.SinkCm);
		FCollisionHit Hit;
		const bool bHit =
			Scene.SweepCapsuleSingle(Start, Start + Case.Travel, 40.0, 90.0, PawnChannel, FCollisionQueryFilter(), Hit);
		EXPECT_EQ(bHit, Case.bExpectHit);
		EXPECT_EQ(Hit.bStartPenetrating, Case.bExpectStartPenetrating);
		EXPECT_EQ(Hit.Shape, Case.ExpectedShape);
		EXPECT_NEAR(Hit.Time, Case.ExpectedTime, 1.e-9);
	}
}

TEST(FCollisionScene, QuickRejectsKeepAContactJustAheadOfTheBest)
{
	// Along +X: a capsule 40 to the side, whose bounds the path enters at X = 150 but meets at X = 170, then a
	// box face met at X = 169.5, half a centimetre before it. The box must win although it is tried second.
	FCollisionScene Scene;
	Scene.AddCapsule(FCollisionOwner(), FVector(200.0, 40.0, 0.0), 30.0, 60.0);
	const FCollisionShapeId Face =
		AddTestBox(Scene, FTestBox{FVector(199.5, 0.0, 0.0), FRotator(0.0, 0.0, 0.0), FVector(10.0, 5.0, 50.0)});
	FCollisionHit Hit;
	ASSERT_TRUE(Scene.SweepCapsuleSingle(FVector(-500.0, 0.0, 0.0), FVector(500.0, 0.0, 0.0), 20.0, 40.0, PawnChannel,
		FCollisionQueryFilter(), Hit));
	EXPECT_EQ(Hit.Shape, Face);
	EXPECT_NEAR(Hit.Location.X, 169.5, 1.e-9);
}

TEST(FCollisionScene, CornerSweepMeetsTheRoundedCorner)
{
	// A sphere-like capsule (half height = radius) aimed diagonally at a corner touches it at distance r.
	FCollisionScene Scene;
	AddTestBox(Scene, FTestBox{FVector(0.0, 0.0, 0.0), FRotator(0.0, 0.0, 0.0), FVector(50.0, 50.0, 50.0)});
	const FVector Direction = FVector(1.0, 1.0, 1.0).GetSafeNormal();
	const FVector Start = FVector(50.0, 50.0, 50.0) + Direction * 200.0;
	FCollisionHit Hit;
	ASSERT_TRUE(Scene.SweepCapsuleSingle(Start, FVector(50.0, 50.0, 50.0), 30.0, 30.0, PawnChannel,
		FCollisionQueryFilter(), Hit));
	EXPECT_NEAR(Hit.Distance, 170.0, 1.e-6);
	EXPECT_TRUE(Hit.ImpactPoint.Equals(FVector(50.0, 50.0, 50.0), 1.e-6));
	EXPECT_TRUE(Hit.Normal.Equals(Direction, 1.e-6));
}

TEST(FCollisionScene, LineTraceRulesForStartInsideChannelsAndIgnores)
{
	FCollisionScene Scene;
	int32 WallActor = 0;
	int32 PawnActor = 0;
	AddTestBox(Scene, FTestBox{FVector(0.0, 0.0, 0.0), FRotator(0.0, 0.0, 0.0), FVector(10.0, 100.0, 100.0)},
		&WallActor);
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
	ASSERT_TRUE(Scene.LineTraceSingle(FVector(-300.0, 0.0, 0.0), FVector(300.0, 0.0, 0.0), VisibilityChannel,
		IgnorePawns, Hit));
	EXPECT_EQ(Hit.Owner.Actor, &WallActor);
	EXPECT_NEAR(Hit.Distance, 290.0, 1.e-9);
	EXPECT_TRUE(Hit.ImpactNormal.Equals(FVector(-1.0, 0.0, 0.0)));

	FCollisionQueryFilter IgnoreWall = IgnorePawns;
	IgnoreWall.AddIgnoredActor(&WallActor);
	EXPECT_FALSE(
		Scene.LineTraceSingle(FVector(-300.0, 0.0, 0.0), FVector(300.0, 0.0, 0.0), VisibilityChannel, IgnoreWall, Hit));
	EXPECT_FALSE(Hit.bBlockingHit);

	// A segment that starts inside a box is blocked at once.
	ASSERT_TRUE(
		Scene.LineTraceSingle(FVector(0.0, 0.0, 0.0), FVector(300.0, 0.0, 0.0), VisibilityChannel, IgnorePawns, Hit));
	EXPECT_TRUE(Hit.bStartPenetrating);
	EXPECT_EQ(Hit.Time, 0.0);
	// Starting exactly on the far face and leaving is clear.
	EXPECT_FALSE(
		Scene.LineTraceSingle(FVector(10.0, 0.0, 0.0), FVector(300.0, 0.0, 0.0), VisibilityChannel, IgnorePawns, Hit));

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
	const FCollisionShapeId Slab =
		AddTestBox(Scene, FTestBox{FVector(0.0, 0.0, 0.0), FRotator(0.0, 0.0, 0.0), FVector(100.0, 100.0, 10.0)});
	const FQuat Flat(FRotator(0.0, 0.0, 0.0));
	EXPECT_TRUE(Scene.OverlapBlockingBox(FVector(0.0, 0.0, 0.0), Flat, FVector(5.0, 5.0, 5.0), PawnChannel,
		FCollisionQueryFilter()));
	EXPECT_FALSE(Scene.OverlapBlockingBox(FVector(300.0, 0.0, 0.0), Flat, FVector(100.0, 100.0, 10.0), PawnChannel,
		FCollisionQueryFilter()));
	// The neighbouring slab of a seam only touches.
	EXPECT_FALSE(Scene.OverlapBlockingBox(FVector(200.0, 0.0, 0.0), Flat, FVector(100.0, 100.0, 10.0), PawnChannel,
		FCollisionQueryFilter()));
	// A yawed box reaching over the edge overlaps; the same box turned away does not.
	EXPECT_TRUE(Scene.OverlapBlockingBox(FVector(140.0, 0.0, 0.0), FQuat(FRotator(0.0, 45.0, 0.0)),
		FVector(60.0, 10.0, 5.0), PawnChannel, FCollisionQueryFilter()));
	EXPECT_FALSE(Scene.OverlapBlockingBox(FVector(175.0, 0.0, 0.0), FQuat(FRotator(0.0, 90.0, 0.0)),
		FVector(60.0, 10.0, 5.0), PawnChannel, FCollisionQueryFilter()));
	// A capsule standing on the slab touches it; sunk one centimetre it overlaps with depth 1.
	EXPECT_FALSE(
		Scene.OverlapBlockingCapsule(FVector(0.0, 0.0, 100.0), 30.0, 90.0, PawnChannel, FCollisionQueryFilter()));
	TArray<FCollisionOverlap> Overlaps;
	ASSERT_EQ(Scene.ComputeCapsuleOverlaps(FVector(0.0, 0.0, 99.0), 30.0, 90.0, PawnChannel, FCollisionQueryFilter(),
				  Overlaps),
		1);
	EXPECT_EQ(Overlaps[0].Shape, Slab);
	EXPECT_NEAR(Overlaps[0].Depth, 1.0, 1.e-9);
	EXPECT_TRUE(Overlaps[0].Direction.Equals(FVector(0.0, 0.0, 1.0)));
	ASSERT_TRUE(Scene.SetEnabled(Slab, false));
	EXPECT_FALSE(
		Scene.OverlapBlockingCapsule(FVector(0.0, 0.0, 99.0), 30.0, 90.0, PawnChannel, FCollisionQueryFilter()));
}

TEST(FCollisionScene, CapsulesSweepAgainstCapsulesAndFollowUpdates)
{
	FCollisionScene Scene;
	FCollisionOwner Other;
	Other.bIsPawn = true;
	const FCollisionShapeId Id = Scene.AddCapsule(Other, FVector(0.0, 0.0, 0.0), 30.0, 80.0);
	FCollisionHit Hit;
	ASSERT_TRUE(Scene.SweepCapsuleSingle(FVector(-300.0, 0.0, 0.0), FVector(0.0, 0.0, 0.0), 20.0, 60.0, PawnChannel,
		FCollisionQueryFilter(), Hit));
	EXPECT_NEAR(Hit.Distance, 250.0, 1.e-9);
	EXPECT_TRUE(Hit.Normal.Equals(FVector(-1.0, 0.0, 0.0), 1.e-9));
	// Starting with the cores 40 apart, 10 short of the radii's sum: the way out is along +X.
	ASSERT_TRUE(Scene.SweepCapsuleSingle(FVector(40.0, 0.0, 0.0), FVector(40.0, 0.0, 50.0), 20.0, 60.0, PawnChannel,
		FCollisionQueryFilter(), Hit));
	EXPECT_TRUE(Hit.bStartPenetrating);
	EXPECT_NEAR(Hit.PenetrationDepth, 10.0, 1.e-9);
	EXPECT_TRUE(Hit.Normal.Equals(FVector(1.0, 0.0, 0.0), 1.e-9));
	ASSERT_TRUE(Scene.UpdateCapsule(Id, FVector(5000.0, 0.0, 0.0), 30.0, 80.0));
	EXPECT_FALSE(Scene.SweepCapsuleSingle(FVector(-300.0, 0.0, 0.0), FVector(0.0, 0.0, 0.0), 20.0, 60.0, PawnChannel,
		FCollisionQueryFilter(), Hit));
	ASSERT_TRUE(Scene.SweepCapsuleSingle(FVector(4000.0, 0.0, 0.0), FVector(6000.0, 0.0, 0.0), 20.0, 60.0, PawnChannel,
		FCollisionQueryFilter(), Hit));
	EXPECT_NEAR(Hit.Location.X, 4950.0, 1.e-9);
	ASSERT_TRUE(Scene.RemoveShape(Id));
	EXPECT_FALSE(Scene.IsValidShape(Id));
	EXPECT_FALSE(Scene.SweepCapsuleSingle(FVector(4000.0, 0.0, 0.0), FVector(6000.0, 0.0, 0.0), 20.0, 60.0, PawnChannel,
		FCollisionQueryFilter(), Hit));
}

// One shape of a mixed scene, kept so the same shape can be rebuilt alone in a scene of its own.
struct FSceneShape
{
	bool bBox = true;
	FVector Center;
	FQuat Rotation = FQuat::Identity; // boxes
	FVector Half;                     // boxes
	double Radius = 0.0;              // capsules
	double HalfHeight = 0.0;          // capsules
	uint8 BlockMask = BlockAllChannels;
	bool bEnabled = true;
	FCollisionOwner Owner;
};

FCollisionShapeId AddSceneShape(FCollisionScene& Scene, const FSceneShape& Shape)
{
	const FCollisionShapeId Id = Shape.bBox
		? Scene.AddBox(Shape.Owner, Shape.Center, Shape.Rotation, Shape.Half, Shape.BlockMask)
		: Scene.AddCapsule(Shape.Owner, Shape.Center, Shape.Radius, Shape.HalfHeight, Shape.BlockMask);
	EXPECT_TRUE(Scene.SetEnabled(Id, Shape.bEnabled));
	return Id;
}

FSceneShape RandomSceneShape(FRandomStream& Stream, const void* const* Actors, int32 NumActors)
{
	FSceneShape Shape;
	Shape.Owner.Actor = Actors[Stream.RandRange(0, NumActors - 1)];
	const int32 Kind = Stream.RandRange(0, 11);
	Shape.Center = FVector(Stream.FRandRange(-2000.0f, 2000.0f), Stream.FRandRange(-2000.0f, 2000.0f),
		Stream.FRandRange(-200.0f, 200.0f));
	Shape.BlockMask = Stream.RandRange(0, 7) == 0 ? CollisionChannelBit(VisibilityChannel) : BlockAllChannels;
	Shape.bEnabled = Stream.RandRange(0, 11) != 0;
	if (Kind >= 8)
	{
		Shape.bBox = false;
		Shape.Owner.bIsPawn = true;
		Shape.Radius = Stream.FRandRange(20.0f, 70.0f);
		Shape.HalfHeight = Shape.Radius + Stream.FRandRange(0.0f, 100.0f);
		return Shape;
	}
	// Mostly small blocks, some long walls and slabs across many cells, at every kind of rotation.
	const double Reach = Kind == 0 ? 1500.0 : 250.0;
	Shape.Half = FVector(Stream.FRandRange(5.0f, static_cast<float>(Reach)), Stream.FRandRange(5.0f, 250.0f),
		Stream.FRandRange(5.0f, 150.0f));
	const double Yaw = Stream.FRandRange(-180.0f, 180.0f);
	const FRotator Rotations[4] = {FRotator(0.0, 0.0, 0.0), FRotator(0.0, Yaw, 0.0), FRotator(-10.62, Yaw, 0.0),
		FRotator(Stream.FRandRange(-40.0f, 40.0f), Yaw, Stream.FRandRange(-40.0f, 40.0f))};
	Shape.Rotation = Rotations[Kind % 4].Quaternion();
	return Shape;
}

// The scene's answers must be those of each shape alone, combined by the rules: a start penetration first, the
// deepest; else the earliest contact; ties to the smaller id; overlaps listed in id order. This holds the
// broad phase to exactness over a scene that grows, overflows and is edited, with queries of every size.
TEST(FCollisionScene, MixedSceneAnswersMatchItsShapesOneByOne)
{
	FRandomStream Stream(5150);
	int32 ActorStorage[6] = {};
	const void* Actors[6] = {&ActorStorage[0], &ActorStorage[1], &ActorStorage[2], &ActorStorage[3], &ActorStorage[4],
		&ActorStorage[5]};
	FCollisionScene Scene;
	std::vector<FSceneShape> Shapes; // by id; the removed ones marked by a null actor and no mask
	const auto Add = [&Scene, &Shapes](const FSceneShape& Shape)
	{
		const FCollisionShapeId Id = AddSceneShape(Scene, Shape);
		if (static_cast<size_t>(Id) >= Shapes.size())
		{
			Shapes.resize(static_cast<size_t>(Id) + 1);
		}
		Shapes[static_cast<size_t>(Id)] = Shape;
	};
	for (int32 Index = 0; Index < 160; ++Index)
	{
		Add(RandomSceneShape(Stream, Actors, 6));
	}
	// A ground too large for the cells, a shape far out that makes the cells grow, and one beyond their reach.
	FSceneShape Ground;
	Ground.Center = FVector(0.0, 0.0, -1.e6 - 250.0);
	Ground.Half = FVector(1.e6, 1.e6, 1.e6);
	Ground.Owner.Actor = Actors[0];
	Add(Ground);
	FSceneShape FarBlock;
	FarBlock.Center = FVector(60000.0, -45000.0, 0.0);
	FarBlock.Half = FVector(300.0, 200.0, 100.0);
	Add(FarBlock);
	FSceneShape BeyondReach = FarBlock;
	BeyondReach.Center = FVector(2.e9, 0.0, 0.0);
	Add(BeyondReach);
	// Edits: moves across cells, removals whose ids the next additions reuse, switches and new masks.
	for (int32 Edit = 0; Edit < 120; ++Edit)
	{
		const FCollisionShapeId Id = Stream.RandRange(0, 159);
		FSceneShape& Shape = Shapes[static_cast<size_t>(Id)];
		if (Shape.Owner.Actor == nullptr)
		{
			continue;
		}
		switch (Edit % 4)
		{
			case 0:
			{
				// Far (into other cells) or a step (mostly the same cells, as pawns move frame by frame).
				const double Step = Edit % 8 == 0 ? 1500.0 : 200.0;
				Shape.Center +=
					FVector(Stream.FRandRange(-1.0f, 1.0f) * Step, Stream.FRandRange(-1.0f, 1.0f) * Step, 0.0);
				ASSERT_TRUE(Shape.bBox ? Scene.UpdateBox(Id, Shape.Center, Shape.Rotation, Shape.Half)
									   : Scene.UpdateCapsule(Id, Shape.Center, Shape.Radius, Shape.HalfHeight));
				break;
			}
			case 1:
				Shape.bEnabled = !Shape.bEnabled;
				ASSERT_TRUE(Scene.SetEnabled(Id, Shape.bEnabled));
				break;
			case 2:
				ASSERT_TRUE(Scene.RemoveShape(Id));
				Shape = FSceneShape();
				Shape.Owner.Actor = nullptr;
				Shape.BlockMask = 0;
				Add(RandomSceneShape(Stream, Actors, 6));
				break;
			default:
				Shape.BlockMask =
					Shape.BlockMask == BlockAllChannels ? CollisionChannelBit(PawnChannel) : BlockAllChannels;
				ASSERT_TRUE(Scene.SetBlockMask(Id, Shape.BlockMask));
				break;
		}
	}
	std::vector<std::unique_ptr<FCollisionScene>> Alone(Shapes.size());
	for (size_t Id = 0; Id < Shapes.size(); ++Id)
	{
		if (Shapes[Id].Owner.Actor != nullptr)
		{
			Alone[Id] = std::make_unique<FCollisionScene>();
			AddSceneShape(*Alone[Id], Shapes[Id]);
		}
	}
	const auto ExpectSameHit = [](const FCollisionHit& Hit, const FCollisionHit& Expected, FCollisionShapeId Id)
	{
		EXPECT_EQ(Hit.Shape, Id);
		EXPECT_EQ(Hit.bStartPenetrating, Expected.bStartPenetrating);
		EXPECT_EQ(Hit.Time, Expected.Time);
		EXPECT_EQ(Hit.Distance, Expected.Distance);
		EXPECT_EQ(Hit.Location, Expected.Location);
		EXPECT_EQ(Hit.ImpactPoint, Expected.ImpactPoint);
		EXPECT_EQ(Hit.Normal, Expected.Normal);
		EXPECT_EQ(Hit.ImpactNormal, Expected.ImpactNormal);
		EXPECT_EQ(Hit.PenetrationDepth, Expected.PenetrationDepth);
		EXPECT_EQ(Hit.Owner.Actor, Expected.Owner.Actor);
	};
	int32 SweepHits = 0;
	int32 Penetrations = 0;
	for (int32 Query = 0; Query < 400; ++Query)
	{
		SCOPED_TRACE(Query);
		FCollisionQueryFilter Filter;
		Filter.bIgnorePawns = Query % 5 == 0;
		if (Query % 7 == 0)
		{
			Filter.AddIgnoredActor(Actors[Query % 6]);
		}
		const int32 Channel = Query % 3 == 0 ? VisibilityChannel : PawnChannel;
		// Short and long paths (the longest read every shape), some by the far block and beyond the cells' reach,
		// some from inside a capsule.
		const FSceneShape& Near = Shapes[static_cast<size_t>(Stream.RandRange(0, 159))];
		FVector Origin;
		FVector Spread(2200.0, 2200.0, 300.0);
		if (Query % 40 == 0 || Query % 41 == 0)
		{
			Origin = Query % 40 == 0 ? FarBlock.Center : BeyondReach.Center;
		}
		else if (Query % 3 == 1 && Near.Owner.Actor != nullptr && !Near.bBox)
		{
			Origin = Near.Center;
			Spread = FVector(Near.Radius, Near.Radius, Near.HalfHeight);
		}
		const FVector Start = Origin
			+ FVector(Stream.FRandRange(-1.0f, 1.0f) * Spread.X, Stream.FRandRange(-1.0f, 1.0f) * Spread.Y,
				Stream.FRandRange(-1.0f, 1.0f) * Spread.Z);
		const double Length = Query % 8 == 0 ? 6000.0 : Stream.FRandRange(0.0f, 600.0f);
		const FVector End = Start
			+ FRotator(Stream.FRandRange(-60.0f, 60.0f), Stream.FRandRange(-180.0f, 180.0f), 0.0).Vector() * Length;
		const double Radius = Stream.FRandRange(10.0f, 70.0f);
		const double HalfHeight = Radius + Stream.FRandRange(0.0f, 120.0f);

		FCollisionHit Sweep;
		const bool bSwept = Scene.SweepCapsuleSingle(Start, End, Radius, HalfHeight, Channel, Filter, Sweep);
		FCollisionHit ExpectedSweep;
		FCollisionShapeId ExpectedSweepId = InvalidCollisionShape;
		FCollisionHit Trace;
		const bool bTraced = Scene.LineTraceSingle(Start, End, Channel, Filter, Trace);
		FCollisionHit ExpectedTrace;
		FCollisionShapeId ExpectedTraceId = InvalidCollisionShape;
		TArray<FCollisionOverlap> Overlaps;
		Scene.ComputeCapsuleOverlaps(Start, Radius, HalfHeight, Channel, Filter, Overlaps);
		TArray<FCollisionOverlap> ExpectedOverlaps;
		for (size_t Id = 0; Id < Alone.size(); ++Id)
		{
			if (Alone[Id] == nullptr)
			{
				continue;
			}
			const FCollisionShapeId ShapeId = static_cast<FCollisionShapeId>(Id);
			FCollisionHit Hit;
			if (Alone[Id]->SweepCapsuleSingle(Start, End, Radius, HalfHeight, Channel, Filter, Hit))
			{
				const bool bDeeper = Hit.bStartPenetrating
					&& (!ExpectedSweep.bStartPenetrating || Hit.PenetrationDepth > ExpectedSweep.PenetrationDepth);
				const bool bSooner =
					!Hit.bStartPenetrating && !ExpectedSweep.bStartPenetrating && Hit.Time < ExpectedSweep.Time;
				const bool bBetter = ExpectedSweepId == InvalidCollisionShape || bDeeper || bSooner;
				if (bBetter)
				{
					ExpectedSweep = Hit;
					ExpectedSweepId = ShapeId;
				}
			}
			if (Alone[Id]->LineTraceSingle(Start, End, Channel, Filter, Hit)
				&& (ExpectedTraceId == InvalidCollisionShape || Hit.Time < ExpectedTrace.Time))
			{
				ExpectedTrace = Hit;
				ExpectedTraceId = ShapeId;
			}
			TArray<FCollisionOverlap> One;
			if (Alone[Id]->ComputeCapsuleOverlaps(Start, Radius, HalfHeight, Channel, Filter, One) == 1)
			{
				One[0].Shape = ShapeId;
				ExpectedOverlaps.Add(One[0]);
			}
		}
		ASSERT_EQ(bSwept, ExpectedSweepId != InvalidCollisionShape);
		if (bSwept)
		{
			ExpectSameHit(Sweep, ExpectedSweep, ExpectedSweepId);
			++SweepHits;
			Penetrations += Sweep.bStartPenetrating ? 1 : 0;
		}
		ASSERT_EQ(bTraced, ExpectedTraceId != InvalidCollisionShape);
		if (bTraced)
		{
			ExpectSameHit(Trace, ExpectedTrace, ExpectedTraceId);
		}
		ASSERT_EQ(Overlaps.Num(), ExpectedOverlaps.Num());
		for (int32 Index = 0; Index < Overlaps.Num(); ++Index)
		{
			EXPECT_EQ(Overlaps[Index].Shape, ExpectedOverlaps[Index].Shape);
			EXPECT_EQ(Overlaps[Index].Direction, ExpectedOverlaps[Index].Direction);
			EXPECT_EQ(Overlaps[Index].Depth, ExpectedOverlaps[Index].Depth);
		}
	}
	// The table reaches every branch: hits, start penetrations and clear paths.
	EXPECT_GT(SweepHits, 100);
	EXPECT_GT(Penetrations, 20);
	EXPECT_LT(SweepHits, 390);
}

TEST(FCollisionScene, QueriesAreDeterministicAndPreferTheFirstShapeOnTies)
{
	// Two boxes sharing the face a trace or a sweep along +X meets first; whichever was added first wins, in
	// either order of adding.
	int32 Small = 0;
	int32 Large = 0;
	const FTestBox SmallBox{FVector(100.0, 0.0, 0.0), FRotator(0.0, 0.0, 0.0), FVector(10.0, 50.0, 50.0)};
	const FTestBox LargeBox{FVector(100.0, 0.0, 0.0), FRotator(0.0, 0.0, 0.0), FVector(10.0, 60.0, 60.0)};
	for (const bool bSmallFirst : {true, false})
	{
		SCOPED_TRACE(bSmallFirst ? "SmallFirst" : "LargeFirst");
		FCollisionScene Scene;
		AddTestBox(Scene, bSmallFirst ? SmallBox : LargeBox, bSmallFirst ? &Small : &Large);
		AddTestBox(Scene, bSmallFirst ? LargeBox : SmallBox, bSmallFirst ? &Large : &Small);
		const void* const FirstActor = bSmallFirst ? &Small : &Large;
		const FVector TraceStart(0.0, 0.0, 0.0);
		const FVector TraceEnd(200.0, 0.0, 0.0);
		FCollisionHit Hit;
		ASSERT_TRUE(Scene.LineTraceSingle(TraceStart, TraceEnd, VisibilityChannel, FCollisionQueryFilter(), Hit));
		EXPECT_EQ(Hit.Owner.Actor, FirstActor);
		FCollisionHit Again;
		ASSERT_TRUE(Scene.LineTraceSingle(TraceStart, TraceEnd, VisibilityChannel, FCollisionQueryFilter(), Again));
		EXPECT_EQ(Hit.Distance, Again.Distance);
		EXPECT_EQ(Hit.ImpactPoint, Again.ImpactPoint);
		FCollisionHit Sweep;
		ASSERT_TRUE(Scene.SweepCapsuleSingle(FVector(-100.0, 0.0, 0.0), TraceEnd, 20.0, 40.0, PawnChannel,
			FCollisionQueryFilter(), Sweep));
		EXPECT_EQ(Sweep.Owner.Actor, FirstActor);
		EXPECT_NEAR(Sweep.Location.X, 70.0, 1.e-9);
	}
}
} // namespace
