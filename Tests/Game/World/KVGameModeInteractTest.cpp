// The expedition side of the use key: the nearest usable prop, putting the carried cargo down among walls and
// corners, the forced fallback a downed mech uses and every status text of the cargo and no-action branches.

#include "Korvanthel/World/KVGameMode.h"

#include "Core/MathUtility.h"

#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/Data/KVCatalogue.h"

#include "Game/Support/KVPlayFieldFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// The drop search's order of turns about the vertical, and its two distances.
constexpr double TurnsDeg[] = {0.0, 45.0, -45.0, 90.0, -90.0, 135.0, -135.0, 180.0};
constexpr double DistancesH[] = {0.9, 1.2};
constexpr double FloorTop = 0.0;
// The placement stands 0.3 H + 2 cm above the ground it found.
constexpr double PlacementZ = FloorTop + 0.3 * 350.0 + 2.0;

const TCHAR* const DroppedText = TEXT("Carga en el suelo: puede recibir dano.");
const TCHAR* const NoGroundText =
	TEXT("No hay suelo libre alcanzable para soltar la carga. Sigue acoplada; alejate de la cobertura.");
const TCHAR* const NoActionText =
	TEXT("Sin accion alcanzable. Usa la misma planta y acercate con linea libre; reles por presencia, nucleos a "
		 "disparos.");

FVector Turned(double YawDeg, double TurnDeg, double Length)
{
	const double Radians = FMath::DegreesToRadians(YawDeg + TurnDeg);
	return FVector(Length * std::cos(Radians), Length * std::sin(Radians), 0.0);
}

class FKVInteractTest : public FKVPlayFieldFixture
{
protected:
	void SetUp() override
	{
		FKVPlayFieldFixture::SetUp();
		StartRun(EKVObjectiveFamily::Transport);
		// A floor 60 H square whose top is at z 0, the mech standing on it facing +X.
		SpawnWall(FVector(0.0, 0.0, FloorTop - 50.0), FVector(60.0 * H, 60.0 * H, 100.0));
		Mech = SpawnMech(FVector(0.0, 0.0, 0.5 * H));
	}

	// A cargo of objective 0 whose stored place is Stored, already coupled to the mech.
	AKVProp* CarryCargo(const FVector& Stored)
	{
		AKVProp* Cargo = SpawnPropAt(10, EKVPropKind::Cargo, Stored, 0, 180.0f);
		Cargo->Interact();
		EXPECT_TRUE(Run().Carrying);
		Cargo->Tick(0.0f);
		return Cargo;
	}

	// The spot the search tests for a distance and a turn, with the mech facing Yaw.
	FVector Candidate(double YawDeg, int32 DistanceIndex, int32 TurnIndex) const
	{
		return Mech->GetActorLocation() + Turned(YawDeg, TurnsDeg[TurnIndex], DistancesH[DistanceIndex] * H);
	}

	// A tall pillar on the line from the mech towards a turn, 150 cm out: it blocks both distances of that turn.
	void BlockLine(double YawDeg, int32 TurnIndex)
	{
		SpawnWall(FVector(0.0, 0.0, 200.0) + Turned(YawDeg, TurnsDeg[TurnIndex], 150.0), FVector(40.0, 40.0, 400.0));
	}

	// A tall corner 60 cm to the side of a spot: neither the line to it nor the ground trace touches the corner,
	// but the cargo's box there does.
	void CrowdSpot(const FVector& Spot, double SideYawDeg)
	{
		const FVector Side = Turned(SideYawDeg, 90.0, 60.0);
		SpawnWall(FVector(Spot.X + Side.X, Spot.Y + Side.Y, 200.0), FVector(40.0, 40.0, 400.0));
	}

	static FVector OnFloor(const FVector& Spot) { return FVector(Spot.X, Spot.Y, PlacementZ); }

	AKVPawn* Mech = nullptr;
};

TEST_F(FKVInteractTest, WallsBlockingTheFirstCandidatesSelectTheNextOne)
{
	// Rows 0..7 leave turn k the first with a clear line; row 8 walls the mech in on every line.
	for (int32 Blocked = 0; Blocked <= 8; ++Blocked)
	{
		for (const double Yaw : {0.0, 90.0})
		{
			SCOPED_TRACE("blocked lines " + std::to_string(Blocked) + ", yaw " + std::to_string(Yaw));
			Mech->SetActorRotation(FRotator(0.0, Yaw, 0.0));
			for (int32 Turn = 0; Turn < Blocked; ++Turn)
			{
				BlockLine(Yaw, Turn);
			}
			AKVProp* Cargo = CarryCargo(FVector(-5.0 * H, 0.0, 0.3 * H));
			GameMode->Interact();
			if (Blocked < 8)
			{
				const FVector Expected = OnFloor(Candidate(Yaw, 0, Blocked));
				EXPECT_FALSE(Run().Carrying);
				EXPECT_TRUE(Cargo->GetActorLocation().Equals(Expected, 0.01))
					<< Cargo->GetActorLocation().ToString().ToUtf8();
				EXPECT_TRUE(Cargo->State.Location.Equals(Expected, 0.01));
				EXPECT_TRUE(Cargo->GetActorEnableCollision());
				EXPECT_EQ(GameMode->StatusText, FString(DroppedText));
				EXPECT_EQ(GameMode->StatusSeconds, 4.0f);
			}
			else
			{
				EXPECT_TRUE(Run().Carrying);
				EXPECT_FALSE(Cargo->GetActorEnableCollision());
				EXPECT_EQ(GameMode->StatusText, FString(NoGroundText));
				EXPECT_EQ(GameMode->StatusSeconds, 4.0f);
			}
			// The next yaw starts from a fresh field.
			TearDown();
			SetUp();
		}
	}
}

TEST_F(FKVInteractTest, AnOverlappedBoxRefusesItsSpotAndTheSearchGoesOnToTheFarRing)
{
	// Crowding the first k of the sixteen spots selects spot k: the eight near ones first, then the far ring.
	for (const int32 Crowded : {0, 1, 7, 8, 9, 15, 16})
	{
		SCOPED_TRACE("crowded spots " + std::to_string(Crowded));
		TearDown();
		SetUp();
		for (int32 Spot = 0; Spot < Crowded; ++Spot)
		{
			CrowdSpot(Candidate(0.0, Spot / 8, Spot % 8), TurnsDeg[Spot % 8]);
		}
		AKVProp* Cargo = CarryCargo(FVector(-5.0 * H, 0.0, 0.3 * H));
		const bool bDropped = GameMode->DropCargo(false);
		EXPECT_EQ(bDropped, Crowded < 16);
		EXPECT_EQ(Run().Carrying, !bDropped);
		if (bDropped)
		{
			EXPECT_TRUE(Cargo->GetActorLocation().Equals(OnFloor(Candidate(0.0, Crowded / 8, Crowded % 8)), 0.01))
				<< Cargo->GetActorLocation().ToString().ToUtf8();
		}
	}
}

TEST_F(FKVInteractTest, AnUnforcedDropNeedsGroundUnderItsSpot)
{
	struct FGroundCase
	{
		const char* Name;
		bool bFloorGone; // the floor under both rings removed, a ledge left under the mech only
		bool bExpectDropped;
	};
	const FGroundCase Cases[] = {{"Floor", false, true}, {"Ledge", true, false}};
	for (const FGroundCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		TearDown();
		FKVPlayFieldFixture::SetUp();
		StartRun(EKVObjectiveFamily::Transport);
		SpawnWall(FVector(0.0, 0.0, FloorTop - 50.0),
			Case.bFloorGone ? FVector(1.2 * H, 1.2 * H, 100.0) : FVector(60.0 * H, 60.0 * H, 100.0));
		Mech = SpawnMech(FVector(0.0, 0.0, 0.5 * H));
		CarryCargo(FVector(-5.0 * H, 0.0, 0.3 * H));
		EXPECT_EQ(GameMode->DropCargo(false), Case.bExpectDropped);
		EXPECT_EQ(Run().Carrying, !Case.bExpectDropped);
	}
}

TEST_F(FKVInteractTest, ANearlyVerticalFacingDropsAtTheMechsFeet)
{
	Mech->SetActorRotation(FRotator(90.0, 0.0, 0.0));
	AKVProp* Cargo = CarryCargo(FVector(-5.0 * H, 0.0, 0.3 * H));
	ASSERT_TRUE(GameMode->DropCargo(false));
	EXPECT_TRUE(Cargo->GetActorLocation().Equals(FVector(0.0, 0.0, PlacementZ), 0.01))
		<< Cargo->GetActorLocation().ToString().ToUtf8();
}

TEST_F(FKVInteractTest, TheForcedFallbackSkipsTheLineButKeepsGroundAndBox)
{
	// The mech is walled in on every line (facing +Y, so the fallback's turns, taken from +X, differ from the
	// search's, taken from the facing).
	struct FFallbackCase
	{
		const char* Name;
		FVector Stored;     // the cargo's stored place
		bool bCrowdStored;  // a corner beside the stored place
		bool bExpectPlaced; // else it stays coupled, silently
		FVector Expected;   // where it lands (x, y)
	};
	const FFallbackCase Cases[] = {
		{"AtItsStoredPlace", FVector(-5.0 * H, 0.0, 0.3 * H), false, true, FVector(-5.0 * H, 0.0, 0.0)},
		{"OneHeightUnitAlongPlusX", FVector(-5.0 * H, 0.0, 0.3 * H), true, true, FVector(-4.0 * H, 0.0, 0.0)},
		{"NoGroundAnywhere", FVector(40.0 * H, 0.0, 0.3 * H), false, false, FVector::ZeroVector},
	};
	for (const FFallbackCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		TearDown();
		SetUp();
		Mech->SetActorRotation(FRotator(0.0, 90.0, 0.0));
		for (int32 Turn = 0; Turn < 8; ++Turn)
		{
			BlockLine(90.0, Turn);
		}
		if (Case.bCrowdStored)
		{
			CrowdSpot(Case.Stored, 0.0);
		}
		AKVProp* Cargo = CarryCargo(Case.Stored);
		EXPECT_FALSE(GameMode->DropCargo(false));
		GameMode->SetStatusMessage(TEXT("before"), 1.0f);
		EXPECT_EQ(GameMode->DropCargo(true), Case.bExpectPlaced);
		EXPECT_EQ(Run().Carrying, !Case.bExpectPlaced);
		EXPECT_EQ(GameMode->StatusText, FString(TEXT("before"))) << "the forced drop shows nothing";
		if (Case.bExpectPlaced)
		{
			EXPECT_TRUE(Cargo->GetActorLocation().Equals(OnFloor(Case.Expected), 0.01))
				<< Cargo->GetActorLocation().ToString().ToUtf8();
			EXPECT_TRUE(Cargo->GetActorEnableCollision());
		}
	}
}

TEST_F(FKVInteractTest, LethalDamageWhileCarryingDropsTheCargoForced)
{
	// Walled in, only the forced fallback can put it down; the mech goes down with the cargo on the ground.
	for (int32 Turn = 0; Turn < 8; ++Turn)
	{
		BlockLine(0.0, Turn);
	}
	AKVProp* Cargo = CarryCargo(FVector(-5.0 * H, 0.0, 0.3 * H));
	Mech->State.Reactivations = 1;
	Mech->ReceiveDamage(10000.0f, 0, FVector::ZeroVector);
	EXPECT_TRUE(Mech->State.Downed);
	EXPECT_FALSE(Run().Carrying);
	EXPECT_TRUE(Cargo->GetActorLocation().Equals(OnFloor(FVector(-5.0 * H, 0.0, 0.0)), 0.01))
		<< Cargo->GetActorLocation().ToString().ToUtf8();
	EXPECT_TRUE(GameMode->StatusText.StartsWith(TEXT("DERRIBADO: pulsa ["))) << GameMode->StatusText.ToUtf8();
}

TEST_F(FKVInteractTest, TheNearestUsablePropBelowReachIsUsed)
{
	struct FPropCase
	{
		const char* Name;
		double FirstH;  // horizontal distance of a signal, in H
		double SecondH; // of a second signal (0: none)
		bool bWall;     // a wall between the mech and the nearer one
		int32 Used;     // which one is used: 0 none, 1 the first, 2 the second
	};
	const FPropCase Cases[] = {
		{"Near", 1.0, 0.0, false, 1},
		{"JustBelowReach", 1.39, 0.0, false, 1},
		{"AtReach", 1.4, 0.0, false, 0},
		{"TheNearerOfTwo", 1.2, 0.8, false, 2},
		{"TheFirstOfTwoEqual", 1.0, 1.0, false, 1},
		{"AWallHidesTheNearer", 1.2, 0.8, true, 1},
	};
	for (const FPropCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		TearDown();
		FKVPlayFieldFixture::SetUp();
		StartRun(EKVObjectiveFamily::Exploration);
		SpawnWall(FVector(0.0, 0.0, FloorTop - 50.0), FVector(60.0 * H, 60.0 * H, 100.0));
		Mech = SpawnMech(FVector(0.0, 0.0, 0.5 * H));
		AKVProp* First = SpawnPropAt(1, EKVPropKind::Signal, FVector(Case.FirstH * H, 0.0, 0.5 * H), 0);
		AKVProp* Second = Case.SecondH > 0.0
			? SpawnPropAt(2, EKVPropKind::Signal, FVector(0.0, Case.SecondH * H, 0.5 * H), 0)
			: nullptr;
		if (Case.bWall)
		{
			SpawnWall(FVector(0.0, 0.4 * H, 200.0), FVector(200.0, 20.0, 400.0));
		}
		GameMode->Interact();
		EXPECT_EQ(First->State.Used, Case.Used == 1);
		if (Second != nullptr)
		{
			EXPECT_EQ(Second->State.Used, Case.Used == 2);
		}
		EXPECT_EQ(GameMode->StatusText, FString(Case.Used != 0 ? TEXT("Senal 1 / 3") : NoActionText));
		if (Case.Used == 0)
		{
			EXPECT_EQ(GameMode->StatusSeconds, 2.0f);
		}
	}
}

TEST_F(FKVInteractTest, NothingHappensWhileTheMechIsDowned)
{
	AKVProp* Cargo = SpawnPropAt(1, EKVPropKind::Cargo, FVector(H, 0.0, 0.3 * H), 0, 180.0f);
	Mech->State.Downed = true;
	GameMode->SetStatusMessage(TEXT("before"), 1.0f);
	GameMode->Interact();
	EXPECT_FALSE(Run().Carrying);
	EXPECT_FALSE(Cargo->State.Used);
	EXPECT_EQ(GameMode->StatusText, FString(TEXT("before")));
}
} // namespace
