// The mech walks a straight expedition route on its floor slabs as the level builder lays them (16 H + 6 long,
// 6 cm overlaps, ramps of about 5.36 and -10.62 degrees, each ramp slab 1 / cos(slope) longer), driven by the
// "Forward" axis with sprint and aim held: it never leaves the ground, at three height units and three rates.

#include "Korvanthel/Actors/KVPawn.h"

#include "Core/Rotator.h"
#include "Game/Actors/KVMechFixture.h"
#include "Movement/CharacterMovementComponent.h"

#include "Korvanthel/Data/KVChunk.h"
#include "Korvanthel/World/KVRoute.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
struct FTraversalCase
{
	const char* Name;
	float ReferenceHeight; // H = 1.75 x this
	int32 Rate;
};

const FTraversalCase TraversalCases[] = {
	{"H262At30Hz", 150.0f, 30},
	{"H262At60Hz", 150.0f, 60},
	{"H262At120Hz", 150.0f, 120},
	{"H350At30Hz", 200.0f, 30},
	{"H350At60Hz", 200.0f, 60},
	{"H350At120Hz", 200.0f, 120},
	{"H525At30Hz", 300.0f, 30},
	{"H525At60Hz", 300.0f, 60},
	{"H525At120Hz", 300.0f, 120},
};

class FKVPawnTraversal : public FKVMechFixture, public testing::WithParamInterface<FTraversalCase>
{
};

TEST_P(FKVPawnTraversal, SprintingWithAimHeldAlongTheRouteNeverLeavesTheGround)
{
	const FTraversalCase& Case = GetParam();
	Mech->ApplyBuild(KVMechTest::MakeBaseLoadout(Case.ReferenceHeight, 90.0f), TArray<FKVModCopy>());
	ASSERT_TRUE(Mech->Stats.Valid);
	const double H = Mech->Stats.HeightUnit;
	bool bFallback = false;
	const TArray<FKVChunk> Sectors = GenerateRoute(73129, Mech->Stats.HeightUnit, bFallback, 0);
	ASSERT_TRUE(bFallback);
	ASSERT_EQ(Sectors.Num(), 10);
	for (const FKVChunk& Sector : Sectors)
	{
		const double Slope = Sector.Slope;
		const double Length = (16.0 * H + 6.0) / std::cos(Slope * 3.14159265358979323846 / 180.0);
		SpawnBlock(Sector.Center - FVector(0.0, 0.0, 30.0), FVector(Length, 16.0 * H + 6.0, 60.0),
			FRotator(Slope, Sector.Yaw, 0.0));
	}
	PlaceMech(Sectors[0].Center, Sectors[0].Yaw);
	const float Step = 1.0f / static_cast<float>(Case.Rate);
	Settle(Case.Rate);
	ASSERT_TRUE(Mech->GetCharacterMovement()->IsMovingOnGround());

	Mech->OnSprintPressed();
	Mech->OnAimPressed();
	// Past the three ramps (sectors 1, 3 and 5) and their seams, onto the flat sector 6.
	const double EndX = Sectors[6].Center.X;
	int32 AirFrames = 0;
	for (int32 Frame = 0; Frame < 75 * Case.Rate && Mech->GetActorLocation().X < EndX; ++Frame)
	{
		Mech->MoveForward(1.0f);
		FKVMechFixture::Frame(Step);
		AirFrames += Mech->GetCharacterMovement()->IsMovingOnGround() ? 0 : 1;
	}
	EXPECT_GE(Mech->GetActorLocation().X, EndX) << "the mech walked past the ramps";
	EXPECT_EQ(AirFrames, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, FKVPawnTraversal, testing::ValuesIn(TraversalCases),
	[](const testing::TestParamInfo<FTraversalCase>& Info) { return std::string(Info.param.Name); });
} // namespace
