/*
 * Spawns props of each kind and checks their look, their reaction to damage and use, and what they
 * change in the run. Objective props obey shared run data: the stage, the wave delay and whether
 * cargo is carried decide if ReceiveDamage and Interact do something. Effects that need time, such
 * as trailing cargo, taking loot or expiring cover, happen in Tick, which the tests call by hand.
 * Props that are used or inactive stay as actors but are hidden and have no collision, so their
 * State can still be read and saved.
 */
#include "Korvanthel/Actors/KVProp.h"

#include "Engine/MaterialInstanceDynamic.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshComponent.h"

#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/World/KVGameMode.h"

#include "Game/Support/KVPlayFieldFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double H = 350.0;
constexpr double Tolerance = 1e-4;

// What one kind should look like and be called; an empty Verb belongs to kinds that offer no use
// prompt.
struct FKindCase
{
	int32 Kind;
	const char* Mesh;
	FVector ScaleAtH350; // size in H x 3.5
	FLinearColor Tint;
	bool bCollides;
	const char* Name;
	const char* Verb;
};

const FLinearColor Red(0.90f, 0.20f, 0.10f, 1.0f);
const FLinearColor Blue(0.10f, 0.65f, 0.85f, 1.0f);

// Scales are the size in H times 3.5: 0.35 H gives 1.225 and 0.16 H gives 0.56. The rows -1 and 9
// lie outside the known kinds and must come out like their nearest neighbours, 0 and 8, so a bad
// kind in a record still yields a usable prop.
const FKindCase KindCases[] = {
	{-1, "Cube", FVector(1.225, 1.225, 2.1), Red, true, "Acoplador", ""},
	{0, "Cube", FVector(1.225, 1.225, 2.1), Red, true, "Acoplador", ""},
	{1, "Cube", FVector(1.225, 1.225, 2.1), Red, true, "Nucleo", ""},
	{2, "Cube", FVector(3.5, 2.275, 2.1), Blue, true, "Estacion", "reparar"},
	{3, "Cube", FVector(1.225, 1.225, 2.1), Blue, true, "Rele", ""},
	{4, "Cube", FVector(1.225, 1.225, 2.1), Blue, true, "Carga", "acoplar"},
	{5, "Cube", FVector(1.225, 1.225, 2.1), Blue, true, "Entrega", "entregar"},
	{6, "Sphere", FVector(1.225, 1.225, 2.1), Blue, false, "Senal", "registrar"},
	{7, "Sphere", FVector(0.56, 0.56, 0.56), FLinearColor(0.20f, 1.0f, 0.70f, 1.0f), false, "Botin", ""},
	{8, "Cube", FVector(0.49, 3.5, 2.275), FLinearColor(0.40f, 0.30f, 0.20f, 1.0f), true, "Parapeto", ""},
	{9, "Cube", FVector(0.49, 3.5, 2.275), FLinearColor(0.40f, 0.30f, 0.20f, 1.0f), true, "Parapeto", ""},
};

class FKVPropTest : public FKVPlayFieldFixture
{
};

TEST_F(FKVPropTest, EachKindTakesItsShapeSizeTintCollisionNameAndVerb)
{
	SpawnMech(FVector(-20.0 * H, 0.0, 0.0));
	for (const FKindCase& Case : KindCases)
	{
		SCOPED_TRACE(Case.Kind);
		// The kind doubles as the id and spreads the props along X, since they all stay in the
		// world for the whole loop.
		AKVProp* Prop = SpawnPropAt(Case.Kind, Case.Kind, FVector(Case.Kind * H, 2.0 * H, 0.5 * H), -1);
		ASSERT_NE(Prop->Shape->GetStaticMesh(), nullptr);
		EXPECT_EQ(Prop->Shape->GetStaticMesh()->GetName(), FString::FromUtf8(Case.Mesh));
		EXPECT_TRUE(Prop->Shape->GetRelativeScale3D().Equals(Case.ScaleAtH350, Tolerance));
		FLinearColor Tint;
		// Asserted first because the next line dereferences the material to read its Tint.
		ASSERT_TRUE(Prop->Shape->GetMaterial(0) != nullptr);
		ASSERT_TRUE(Prop->Shape->GetMaterial(0)->GetVectorParameterValue(FName(TEXT("Tint")), Tint));
		EXPECT_TRUE(Tint.Equals(Case.Tint, 1e-6f));
		EXPECT_EQ(Prop->Shape->GetCollisionEnabled(),
			Case.bCollides ? ECollisionEnabled::QueryAndPhysics : ECollisionEnabled::NoCollision);
		EXPECT_EQ(Prop->GetKindName(), FString::FromUtf8(Case.Name));
		EXPECT_EQ(Prop->GetVerb(), FString::FromUtf8(Case.Verb));
		EXPECT_FALSE(Prop->IsHidden());
		EXPECT_TRUE(Prop->GetActorLocation().Equals(FVector(Case.Kind * H, 2.0 * H, 0.5 * H), Tolerance));
	}
}

TEST_F(FKVPropTest, InactiveOrUsedPropsAreHiddenWithoutCollision)
{
	struct FPresenceCase
	{
		const char* Name;
		bool bActive;
		bool bUsed;
		bool bExpectHidden;
	};
	// Active and not Used is the one combination that shows the prop; either flag alone is enough
	// to hide it.
	const FPresenceCase Cases[] = {
		{"Live", true, false, false},
		{"Inactive", false, false, true},
		{"Used", true, true, true},
		{"Both", false, true, true},
	};
	for (const FPresenceCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FKVPropState Record;
		// A kind that normally collides, so missing collision can be put down to the flags.
		Record.Kind = EKVPropKind::Coupler;
		Record.Active = Case.bActive;
		Record.Used = Case.bUsed;
		Record.Rotation = FRotator(0.0, 30.0, 0.0);
		AKVProp* Prop = GameMode->SpawnProp(Record);
		EXPECT_EQ(Prop->IsHidden(), Case.bExpectHidden);
		EXPECT_EQ(Prop->GetActorEnableCollision(), !Case.bExpectHidden);
		EXPECT_NEAR(Prop->GetActorRotation().Yaw, 30.0, Tolerance);
		// SpawnProp also appends hidden props to the game mode's list, so they are not lost for
		// later lookups.
		EXPECT_EQ(GameMode->Props.Last(), Prop);
	}
}

TEST_F(FKVPropTest, CoreIsShieldedWhileACouplerStandsThenCompletesItsObjective)
{
	StartRun();
	SpawnMech(FVector(-20.0 * H, 0.0, 0.0));
	AKVProp* CouplerA = SpawnPropAt(1, EKVPropKind::Coupler, FVector(-2.0 * H, 0.0, 0.0), 0, 70.0f);
	AKVProp* CouplerB = SpawnPropAt(2, EKVPropKind::Coupler, FVector(2.0 * H, 0.0, 0.0), 0, 70.0f);
	AKVProp* Core = SpawnPropAt(3, EKVPropKind::Core, FVector::ZeroVector, 0, 140.0f);

	// Blocked damage is not silent: it leaves the health alone but tells the player why, for one
	// second.
	Core->ReceiveDamage(50.0f);
	EXPECT_EQ(Core->State.Health, 140.0f);
	EXPECT_EQ(GameMode->StatusText, FString(TEXT("Destruye los dos acopladores para exponer el nucleo.")));
	EXPECT_EQ(GameMode->StatusSeconds, 1.0f);

	// More damage than the 70 health left; the value is held at 0, and the coupler is hidden and
	// loses its collision in the same call, without a Tick.
	CouplerA->ReceiveDamage(100.0f);
	EXPECT_TRUE(CouplerA->State.Used);
	EXPECT_EQ(CouplerA->State.Health, 0.0f);
	EXPECT_TRUE(CouplerA->IsHidden());
	EXPECT_FALSE(CouplerA->GetActorEnableCollision());
	GameMode->StatusText.Empty();
	Core->ReceiveDamage(50.0f);
	EXPECT_EQ(Core->State.Health, 140.0f) << "one coupler still stands";
	// Exactly the remaining health is enough to destroy it. With both couplers gone the shield
	// ends at once and the next hit counts: 140 - 50 = 90.
	CouplerB->ReceiveDamage(70.0f);
	Core->ReceiveDamage(50.0f);
	EXPECT_EQ(Core->State.Health, 90.0f);
	// Subtracting NaN would make the health NaN for good, as every later calculation with it stays
	// NaN. Infinity is turned away in the same manner and does not count as a kill.
	Core->ReceiveDamage(std::numeric_limits<float>::quiet_NaN());
	EXPECT_EQ(Core->State.Health, 90.0f) << "a NaN amount changes nothing";
	Core->ReceiveDamage(std::numeric_limits<float>::infinity());
	EXPECT_EQ(Core->State.Health, 90.0f);
}

TEST_F(FKVPropTest, PropsOfALaterObjectiveTakeNothingAndCannotBeUsed)
{
	StartRun(EKVObjectiveFamily::Exploration);
	SpawnMech(FVector(-20.0 * H, 0.0, 0.0));
	// Belongs to objective 1 while the run is still at stage 0, so the full 70 health remains
	// after the hit.
	AKVProp* Later = SpawnPropAt(1, EKVPropKind::Coupler, FVector::ZeroVector, 1, 70.0f);
	AKVProp* Signal = SpawnPropAt(2, EKVPropKind::Signal, FVector(H, 0.0, 0.0), 1);
	Later->ReceiveDamage(30.0f);
	EXPECT_EQ(Later->State.Health, 70.0f);
	EXPECT_FALSE(Signal->CanInteract());
	// Called although CanInteract is false: Interact must check the conditions itself and not rely
	// on its caller.
	Signal->Interact();
	EXPECT_FALSE(Signal->State.Used);
	EXPECT_EQ(Run().Objectives[1].Signals, 0);
	// Moving the stage on is all it takes; the prop keeps no lock of its own.
	Run().Stage = 1;
	EXPECT_TRUE(Signal->CanInteract());
}

TEST_F(FKVPropTest, SignalsCountUpWithTheirStatusText)
{
	StartRun(EKVObjectiveFamily::Exploration);
	AKVPawn* Mech = SpawnMech(FVector(-20.0 * H, 0.0, 0.0));
	// The third signal completes the objective, whose own status line follows the signal's.
	const char* Expected[] = {"Senal 1 / 3", "Senal 2 / 3",
		"OBJETIVO 1 COMPLETADO. +100 Marcas pendientes. Sigue las balizas hacia el siguiente sector."};
	// The third use sets two messages in a row and the later one wins, so its 6 seconds replace
	// the signal's 4.
	const float ExpectedSeconds[] = {4.0f, 4.0f, 6.0f};
	for (int32 Index = 0; Index < 3; ++Index)
	{
		AKVProp* Signal = SpawnPropAt(Index + 1, EKVPropKind::Signal, FVector(Index * H, 0.0, 0.0), 0);
		ASSERT_TRUE(Signal->CanInteract());
		Signal->Interact();
		EXPECT_TRUE(Signal->State.Used);
		EXPECT_TRUE(Signal->IsHidden());
		// A used signal cannot be counted twice.
		EXPECT_FALSE(Signal->CanInteract());
		EXPECT_EQ(Run().Objectives[0].Signals, Index + 1);
		EXPECT_EQ(GameMode->StatusText, FString::FromUtf8(Expected[Index]));
		EXPECT_EQ(GameMode->StatusSeconds, ExpectedSeconds[Index]);
	}
	AKVProp* Downed = SpawnPropAt(9, EKVPropKind::Signal, FVector::ZeroVector, 0);
	Mech->State.Downed = true;
	EXPECT_FALSE(Downed->CanInteract());
	Downed->Interact();
	EXPECT_FALSE(Downed->State.Used);
}

TEST_F(FKVPropTest, StationIsRepairedBetweenWavesUpToItsMaximum)
{
	StartRun(EKVObjectiveFamily::Defense);
	SpawnMech(FVector(-20.0 * H, 0.0, 0.0));
	AKVProp* Station = SpawnPropAt(1, EKVPropKind::Station, FVector::ZeroVector, 0, 225.0f);
	EXPECT_FALSE(Station->CanInteract()) << "no repair while a wave runs";
	// A wave delay above zero means the pause between two waves, the time in which repairs are
	// allowed.
	Run().Objectives[0].WaveDelay = 3.0f;
	ASSERT_TRUE(Station->CanInteract());
	Station->Interact();
	// One repair adds 40 but stops at the maximum: 225 + 40 would be 265 and becomes 250. The
	// second repair, from 100 to 140, shows the full step and that a station can be used
	// repeatedly in one pause.
	EXPECT_EQ(Station->State.Health, 250.0f);
	EXPECT_EQ(GameMode->StatusText, FString(TEXT("Estacion reparada entre oleadas. No recupera salud del mecha.")));
	Station->State.Health = 100.0f;
	Station->Interact();
	EXPECT_EQ(Station->State.Health, 140.0f);
}

TEST_F(FKVPropTest, CargoCouplesFollowsTheMechWithoutCollisionAndIsDelivered)
{
	StartRun(EKVObjectiveFamily::Transport);
	AKVPawn* Mech = SpawnMech(FVector(0.0, 0.0, 0.5 * H));
	// Turned away from the default heading so that a cargo placed along a fixed world axis would
	// fail the position check.
	Mech->SetActorRotation(FRotator(0.0, 90.0, 0.0));
	AKVProp* Cargo = SpawnPropAt(1, EKVPropKind::Cargo, FVector(H, 0.0, 0.3 * H), 0, 180.0f);
	AKVProp* Delivery = SpawnPropAt(2, EKVPropKind::Delivery, FVector(4.0 * H, 0.0, 0.3 * H), 0);
	// Delivery is refused until something is carried; coupling the cargo below is what opens it.
	EXPECT_FALSE(Delivery->CanInteract());
	ASSERT_TRUE(Cargo->CanInteract());
	Cargo->Interact();
	EXPECT_TRUE(Run().Carrying);
	EXPECT_TRUE(
		GameMode->StatusText.StartsWith(TEXT("Carga acoplada. Puedes correr, disparar y usar cuerpo a cuerpo. [")));
	EXPECT_TRUE(GameMode->StatusText.EndsWith(TEXT("] en suelo libre: soltar.")));
	EXPECT_NE(GameMode->StatusText.Find(TEXT("[E]")), INDEX_NONE);
	EXPECT_FALSE(Cargo->CanInteract());

	// The position follows the mech in Tick, so one is needed before looking at it. The cargo also
	// takes on the mech's height, from 0.3 H to 0.5 H.
	Cargo->Tick(0.01f);
	// Facing +Y: the cargo trails 0.7 W behind along -Y.
	EXPECT_TRUE(Cargo->GetActorLocation().Equals(FVector(0.0, -0.7 * 157.5, 0.5 * H), Tolerance));
	// Collision is off but the cargo is not hidden or used up; otherwise it would bump into the
	// mech it trails.
	EXPECT_FALSE(Cargo->GetActorEnableCollision());
	Cargo->ReceiveDamage(500.0f);
	EXPECT_EQ(Cargo->State.Health, 180.0f) << "a carried cargo takes nothing";

	ASSERT_TRUE(Delivery->CanInteract());
	// Acts on two other places besides itself: it clears Carrying in the run and marks the cargo
	// prop as used.
	Delivery->Interact();
	EXPECT_FALSE(Run().Carrying);
	EXPECT_TRUE(Cargo->State.Used);
	EXPECT_TRUE(Cargo->IsHidden());
}

TEST_F(FKVPropTest, LootIsTakenWithinReachAndAClearLineOnly)
{
	struct FLootCase
	{
		const char* Name;
		double DistanceInH;
		bool bWall;
		bool bExpectTaken;
	};
	// Reach is 0.75 H = 262.5 and that exact distance is already too far. The wall case repeats
	// the 0.7 H of the first one, so the blocked line is the sole difference.
	const FLootCase Cases[] = {
		{"Near", 0.7, false, true},
		{"AtReach", 0.75, false, false},
		{"BehindWall", 0.7, true, false},
	};
	for (const FLootCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// A new run for each case empties Loot and Mods; the first case takes both, and the later
		// ones expect nothing.
		StartRun();
		AKVPawn* Mech = SpawnMech(FVector(0.0, 0.0, 0.5 * H));
		AActor* Wall = Case.bWall ? SpawnWall(FVector(0.35 * H, 0.0, 0.5 * H), FVector(0.05 * H, H, H)) : nullptr;
		FKVPropState Record;
		Record.Kind = EKVPropKind::Loot;
		Record.Objective = -1;
		Record.Location = FVector(Case.DistanceInH * H, 0.0, 0.5 * H);
		Record.Resources = MakeCost(2, 0, 0, 0, 0, 1);
		Record.Mods = {3, 7};
		AKVProp* Loot = GameMode->SpawnProp(Record);
		// Taking loot needs no Interact; one Tick near the mech is enough and hands over resources
		// and both mods together.
		Loot->Tick(0.01f);
		EXPECT_EQ(Loot->State.Used, Case.bExpectTaken);
		EXPECT_EQ(Run().Loot, Case.bExpectTaken ? MakeCost(2, 0, 0, 0, 0, 1) : ZeroCost());
		EXPECT_EQ(Run().Mods.Num(), Case.bExpectTaken ? 2 : 0);
		Loot->Destroy();
		Mech->Destroy();
		if (Wall != nullptr)
		{
			Wall->Destroy();
		}
	}
}

TEST_F(FKVPropTest, CoverGoesInactiveWhenItsLifetimeRunsOut)
{
	StartRun();
	SpawnMech(FVector(-20.0 * H, 0.0, 0.0));
	FKVPropState Record;
	Record.Kind = EKVPropKind::Cover;
	Record.Objective = -1;
	Record.Health = 50.0f;
	// For cover, Progress is the lifetime left in seconds, counted down by Tick.
	Record.Progress = 6.0f;
	Record.Rotation = FRotator(0.0, 37.0, 0.0);
	AKVProp* Cover = GameMode->SpawnProp(Record);
	// Stops at 5.99 s and the last tick goes to 6.01 s, so small rounding errors in the float sum
	// cannot decide on which side of 6 the cover expires.
	for (int32 Step = 0; Step < 599; ++Step)
	{
		Cover->Tick(0.01f);
	}
	EXPECT_TRUE(Cover->State.Active);
	EXPECT_FALSE(Cover->IsHidden());
	Cover->Tick(0.02f);
	// Expired cover becomes inactive, which hides it just as Used would.
	EXPECT_FALSE(Cover->State.Active);
	EXPECT_TRUE(Cover->IsHidden());
	EXPECT_FALSE(Cover->GetActorEnableCollision());
}
TEST_F(FKVPropTest, CoverRotationSurvivesTheRunSave)
{
	StartRun();
	SpawnMech(FVector(-20.0 * H, 0.0, 0.0));
	FKVPropState Record;
	Record.Id = 7;
	Record.Kind = EKVPropKind::Cover;
	Record.Objective = -1;
	Record.Health = 50.0f;
	Record.Progress = 6.0f;
	Record.Rotation = FRotator(0.0, 37.5, 0.0);
	Record.Location = FVector(H, 2.0 * H, 0.3 * H);
	GameMode->SpawnProp(Record);
	// Emptied first, so the single entry found afterwards must have been written by SaveRun from
	// the live prop.
	Run().Props.Reset();
	(void)GameMode->SaveRun(false);
	ASSERT_EQ(Run().Props.Num(), 1);
	EXPECT_NEAR(Run().Props[0].Rotation.Yaw, 37.5, 1e-6);
	// Removes the live props but leaves the saved records in the run, from which the next line
	// builds the cover again.
	GameMode->ClearWorld();
	AKVProp* Restored = GameMode->SpawnProp(Run().Props[0]);
	EXPECT_NEAR(Restored->GetActorRotation().Yaw, 37.5, 1e-6);
}

} // namespace
