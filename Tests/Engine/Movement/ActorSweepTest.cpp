#include "Engine/Actor.h"

#include "Engine/HitResult.h"
#include "Engine/Movement/MovementTestFixture.h"

#include <gtest/gtest.h>

// AActor::SetActorLocation with a sweep: a capsule root stops short of the first blocking shape on its path,
// another character's capsule included, and never slides along it.
namespace
{
constexpr double Radius = 78.75;                 // the mech's capsule (KVMovementTest)
constexpr double Pullback = 0.1;                 // along the path
constexpr double Diagonal = 0.70710678118654752; // the share of a diagonal move along each axis
constexpr double Z = 177.15;                     // standing over the floor

struct FSweepCase
{
	const char* Name;
	FVector Start;
	FVector Target;
	bool bSweep;
	bool bWall;  // a wall whose -X face is at X = 500
	bool bOther; // another character centred at (600, 0)
	bool bExpectMoved;
	FVector ExpectedEnd;
	int32 ExpectedHit; // 0: no hit, 1: the wall, 2: the other character
};

const FSweepCase SweepCases[] = {
	{"ClearPathArrives", {0, 0, Z}, {300, 0, Z}, true, true, false, true, {300, 0, Z}, 0},
	{"StopsShortOfTheWall", {0, 0, Z}, {800, 0, Z}, true, true, false, true, {500 - Radius - Pullback, 0, Z}, 1},
	{"StopsAtAnotherCharacter", {0, 0, Z}, {800, 0, Z}, true, false, true, true, {600 - 2 * Radius - Pullback, 0, Z},
		2},
	{"DoesNotSlide", {0, 0, Z}, {800, 800, Z}, true, true, false, true,
		{500 - Radius - Pullback * Diagonal, 500 - Radius - Pullback* Diagonal, Z}, 1},
	{"StartInsideStays", {540, 0, Z}, {0, 0, Z}, true, true, false, false, {540, 0, Z}, 1},
	{"TeleportIgnoresTheWall", {0, 0, Z}, {800, 0, Z}, false, true, false, true, {800, 0, Z}, 0},
};

class FActorSweepTest : public FMovementFixture, public testing::WithParamInterface<FSweepCase>
{
};

TEST_P(FActorSweepTest, StopsAtTheFirstBlockingShapeWithoutSliding)
{
	const FSweepCase& Case = GetParam();
	SpawnFloor(FVector(0.0), 4000.0, 4000.0);
	const AActor* Hittable[3] = {nullptr, nullptr, nullptr};
	if (Case.bWall)
	{
		Hittable[1] = SpawnBlock(FVector(550.0, 0.0, 200.0), FVector(100.0, 4000.0, 400.0));
	}
	if (Case.bOther)
	{
		Hittable[2] = SpawnMech(FVector(600.0, 0.0, Z));
	}
	ACharacter* Mech = SpawnMech(Case.Start);
	FHitResult Hit;
	Hit.bBlockingHit = true;
	const bool bMoved = Mech->SetActorLocation(Case.Target, Case.bSweep, &Hit);
	EXPECT_EQ(bMoved, Case.bExpectMoved);
	EXPECT_TRUE(Mech->GetActorLocation().Equals(Case.ExpectedEnd, 1.e-6))
		<< Mech->GetActorLocation().ToString().ToUtf8();
	EXPECT_EQ(Hit.bBlockingHit, Case.ExpectedHit != 0);
	EXPECT_EQ(Hit.GetActor(), Hittable[Case.ExpectedHit]);
}

INSTANTIATE_TEST_SUITE_P(Table, FActorSweepTest, testing::ValuesIn(SweepCases),
	[](const testing::TestParamInfo<FSweepCase>& Info) { return std::string(Info.param.Name); });
} // namespace
