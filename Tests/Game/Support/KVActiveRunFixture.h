/*
 * Builds one fixed profile through Fill, which writes the profile's own fields and uses
 * FillLoadout, MakeOrder and FillRun for the larger parts. The values are constants or computed
 * from an index, so repeated builds agree and tests may write expected numbers out, as the
 * checkpoint test does with sequence 14 and epoch 6. The parts refer to each other by id: loadout
 * slots name owned pieces and mods, shots name enemies, and an order names the spare piece, so
 * both ends of such a link have to change together.
 */
#pragma once

// A sound profile with a resumable expedition, built in code for the validation, fingerprint and save suites:
// 25 owned base pieces equipped in their own slots with three mounted mods, a spare piece under an open upgrade,
// three orders, a settled run, and an active run with ten sectors, three objectives, three enemies (one dead, one
// guardian), a loot prop, a carried cargo prop, a cover prop, a mech shot with two hit records and a hostile
// area shot. Run-local ids are 1..8 and NextId is 9.

#include "Core/Guid.h"
#include "Core/Rotator.h"
#include "Core/Vector.h"

#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVProfile.h"

namespace KVActiveRunFixture
{
constexpr int32 AliveEnemyId = 1;
constexpr int32 DeadEnemyId = 2;
constexpr int32 GuardianId = 3;
constexpr int32 LootPropId = 4;
constexpr int32 CargoPropId = 5;
constexpr int32 CoverPropId = 6;
constexpr int32 MechShotId = 7;
constexpr int32 AreaShotId = 8;
// One above the highest run-local id in use; another enemy, prop or shot has to take 9 and raise
// this.
constexpr int32 NextId = 9;
constexpr int32 ChunkCount = 10;
constexpr int32 SparePieceDesign = EKVBodySlot::HandLeft; // the base of the tier-1 design UpgradeDesign
constexpr int32 UpgradeDesign = EKVPieceDesign::HandLeftLineUpgrade;
constexpr int32 TorsoModKind = 4; // allowed only on the torso (slot 10)
constexpr float MechShotDamage = 36.0f;

// Owned piece i (0..24) holds design i; the spare piece holds SparePieceDesign.
inline FGuid PieceId(int32 Slot)
{
	// Pieces, mods and orders each start from their own first word, here 0x50000000 plus the slot,
	// so slot 24 gives 0x50000018 and cannot meet a mod or order id.
	return FGuid(0x50000000u + static_cast<uint32>(Slot), 1u, 2u, 3u);
}
inline FGuid SparePieceId()
{
	return FGuid(0x5000FFFFu, 1u, 2u, 3u);
}
// Owned mod copy N.
inline FGuid ModId(int32 Number)
{
	return FGuid(0x60000000u + static_cast<uint32>(Number), 4u, 5u, 6u);
}
inline FGuid RunId()
{
	return FGuid(0x0123ABCDu, 0x89ABCDEFu, 0xDEADBEEFu, 0x00000001u);
}
inline FGuid SettledRunId()
{
	// Must differ from RunId, or the active run would also be listed as settled.
	return FGuid(0x0BADF00Du, 7u, 8u, 9u);
}
inline FGuid OrderId(int32 Number)
{
	return FGuid(0x70000000u + static_cast<uint32>(Number), 1u, 1u, 1u);
}

inline void FillLoadout(FKVLoadout& Loadout)
{
	Loadout.BalanceRevision = 3;
	Loadout.Element = EKVElement::Fire;
	Loadout.Slots.SetNum(EKVBodySlot::Num);
	for (int32 Slot = 0; Slot < EKVBodySlot::Num; ++Slot)
	{
		Loadout.Slots[Slot].Part = Slot;
		Loadout.Slots[Slot].PieceId = PieceId(Slot);
		// Slots may hold mods from an earlier fill; without this a second Fill would add to them.
		Loadout.Slots[Slot].Mods.Empty();
	}
	Loadout.Slots[EKVBodySlot::SoleLeft].Mods.Add(ModId(0)); // kind 0: soles
	Loadout.Slots[EKVBodySlot::Torso].Mods.Add(ModId(1));    // kind 4: torso
	Loadout.Slots[EKVBodySlot::HandLeft].Mods.Add(ModId(2)); // kind 5: hands
}

inline FKVOrder MakeOrder(int32 Number, int32 Design, const FGuid& UpgradePiece, bool bDelivered)
{
	FKVOrder Order;
	Order.Id = OrderId(Number);
	Order.Design = Design;
	Order.UpgradePiece = UpgradePiece;
	Order.StartUtc = 1700000000.0 + Number;
	// Order 2 runs from 1700000002 to 1700001202. MaxObservedUtc in Fill is 1700001234.5, past the
	// end of all three orders, though only order 1 is delivered.
	Order.EndUtc = Order.StartUtc + 1200.0;
	Order.Cost = MakeCost(10, 20, 30, 0, 1, 250);
	Order.Delivered = bDelivered;
	return Order;
}

inline void FillRun(FKVRun& Run)
{
	// Start from defaults so that fields not set below carry nothing over from the profile's
	// previous run.
	Run = FKVRun();
	Run.Id = RunId();
	Run.Active = true;
	Run.Carrying = true;
	Run.GeneratorRevision = 2;
	Run.RouteVariant = 1;
	Run.Seed = 73129;
	Run.LootSeed = 991;
	Run.NextId = NextId;
	Run.Stage = 1;
	Run.Focus = 3;
	Run.Spawned = 3;
	Run.ShotsFired = 12;
	Run.HeatLocks = 1;
	Run.MeleeKills = 1;
	Run.DamageTaken = 42.5f;
	Run.Elapsed = 181.25f;
	FillLoadout(Run.Loadout);

	FKVPlayerState& Player = Run.Player;
	Player.Location = FVector(1200.0, -40.0, 110.0);
	Player.Velocity = FVector(300.0, 0.0, 0.0);
	Player.Rotation = FRotator(-5.0, 90.0, 0.0);
	Player.Health = 80.0f;
	Player.Heat = 35.0f;
	Player.ShotWait = 0.1f;
	Player.DashDirection = FVector(0.0, 1.0, 0.0);

	Run.Chunks.SetNum(ChunkCount);
	for (int32 Index = 0; Index < ChunkCount; ++Index)
	{
		FKVChunk& Chunk = Run.Chunks[Index];
		// Sector 9 ends up at (21600, 900, 315) with a yaw of 36 and, being odd, a slope of -8.
		Chunk.Center = FVector(Index * 2400.0, Index * 100.0, Index * 35.0);
		Chunk.Yaw = Index * 4.0f;
		Chunk.Slope = Index % 2 == 0 ? 6.0f : -8.0f;
		Chunk.Style = Index % 3;
	}

	Run.Objectives.SetNum(3);
	for (int32 Index = 0; Index < 3; ++Index)
	{
		Run.Objectives[Index].Family = Index;
		// Objectives 0 and 1 have started and 2 has not; 0 is completed below, which leaves 1 in
		// progress.
		Run.Objectives[Index].Started = Index <= 1;
	}
	Run.Objectives[0].Complete = true;
	// Lies within the run so far: 95.5 against an Elapsed of 181.25.
	Run.Objectives[0].FinishedAt = 95.5f;
	Run.Objectives[0].Step = 2;
	Run.Objectives[1].Wave = 1;
	Run.Objectives[1].WaveDelay = 4.0f;
	Run.Objectives[1].Capture = 30.0f;
	Run.Objectives[1].Signals = 2;

	FKVEnemyState Alive;
	Alive.Id = AliveEnemyId;
	Alive.Kind = EKVEnemyKind::RelayRifleman;
	Alive.Room = 2;
	Alive.Wave = 0;
	Alive.Location = FVector(4800.0, 0.0, 100.0);
	Alive.Rotation = FRotator(0.0, 180.0, 0.0);
	Alive.Health = 24.0f;
	Alive.Aim = FVector(1200.0, -40.0, 110.0);
	Alive.Slow = 1.5f;
	Alive.SlowStrength = 0.4f;
	// Copied after Alive is filled, so it shares room, place and slow effect; zero health and the
	// Dead flag are set together.
	FKVEnemyState Dead = Alive;
	Dead.Id = DeadEnemyId;
	Dead.Kind = EKVEnemyKind::ShockVanguard;
	Dead.Health = 0.0f;
	Dead.Dead = true;
	FKVEnemyState Guardian;
	Guardian.Id = GuardianId;
	Guardian.Kind = EKVEnemyKind::Guardian;
	// Rooms count from 0 like the chunks, so this is 9, the last one.
	Guardian.Room = ChunkCount - 1;
	Guardian.Wave = -1;
	Guardian.Health = 3200.0f;
	Guardian.Attack = 1;
	Guardian.Phase = 1;
	Guardian.AddsUsed = 2;
	Guardian.Windup = 0.8f;
	Guardian.Exposure = 2.0f;
	Run.Enemies = {Alive, Dead, Guardian};

	FKVPropState Loot;
	Loot.Id = LootPropId;
	Loot.Kind = 7;
	Loot.Location = Player.Location;
	Loot.Resources = MakeCost(5, 0, 2, 0, 0, 40);
	Loot.Mods = {0};
	FKVPropState Cargo;
	Cargo.Id = CargoPropId;
	Cargo.Kind = 4;
	Cargo.Objective = 1;
	Cargo.Location = FVector(2400.0, 100.0, 35.0);
	Cargo.Rotation = FRotator(0.0, 45.0, 0.0);
	FKVPropState Cover;
	Cover.Id = CoverPropId;
	Cover.Kind = 0;
	Cover.Objective = 0;
	Cover.Index = 2;
	Cover.Health = 40.0f;
	Cover.Progress = 0.5f;
	Run.Props = {Loot, Cargo, Cover};

	FKVShotState MechShot;
	MechShot.Id = MechShotId;
	MechShot.Location = FVector(1300.0, -40.0, 150.0);
	MechShot.Velocity = FVector(4000.0, 0.0, 0.0);
	MechShot.Damage = MechShotDamage;
	MechShot.Remaining = 900.0f;
	MechShot.Penetrated = 1;
	MechShot.Behavior = 1;
	MechShot.Element = EKVElement::Fire;
	// Both records name enemies of this run, and the first repeats the shot's own damage of 36.
	MechShot.Hits = {FKVHitRecord{AliveEnemyId, MechShotDamage}, FKVHitRecord{DeadEnemyId, 12.0f}};
	FKVShotState AreaShot;
	AreaShot.Id = AreaShotId;
	// The owner is an enemy id, so the guardian must stay in Enemies.
	AreaShot.OwnerId = GuardianId;
	AreaShot.Hostile = true;
	AreaShot.HostileArea = true;
	AreaShot.Geometry = 2;
	AreaShot.Location = FVector(21000.0, 900.0, 600.0);
	AreaShot.Velocity = FVector(-800.0, 0.0, 400.0);
	AreaShot.Acceleration = FVector(0.0, 0.0, -980.0);
	AreaShot.BlastTarget = Player.Location;
	AreaShot.FlightRemaining = 1.5f;
	AreaShot.Damage = 30.0f;
	AreaShot.Remaining = 5000.0f;
	AreaShot.Radius = 250.0f;
	Run.Shots = {MechShot, AreaShot};

	Run.Loot = MakeCost(12, 0, 3, 1, 0, 150);
	Run.Mods = {2, 9};
}

// Replaces every saved field of Profile with the fixture.
inline void Fill(UKVProfile& Profile)
{
	Profile.Sequence = 14;
	Profile.CriticalEpoch = 6;
	Profile.InitialGranted = true;
	FillLoadout(Profile.Loadout);
	// Emptied first so that a second Fill does not double the inventory.
	Profile.Pieces.Empty();
	for (int32 Slot = 0; Slot < EKVBodySlot::Num; ++Slot)
	{
		Profile.Pieces.Add(FKVPiece{PieceId(Slot), Slot});
	}
	Profile.Pieces.Add(FKVPiece{SparePieceId(), SparePieceDesign});
	// Copies 0 to 2 are the ones FillLoadout mounts; copy 3 is owned but loose.
	Profile.Mods = {FKVModCopy{ModId(0), 0}, FKVModCopy{ModId(1), TorsoModKind}, FKVModCopy{ModId(2), 5},
		FKVModCopy{ModId(3), 11}};
	Profile.Resources = MakeCost(100, 200, 300, 400, 5, 20000);
	Profile.Recipes = {0, 25, 43};
	Profile.Families = {0, 5};
	// Order 0 names no piece to upgrade. Order 1 is delivered and names a piece that is not in the
	// inventory, while order 2 is open and names the spare piece that is.
	Profile.Orders = {MakeOrder(0, 25, FGuid(), false), MakeOrder(1, UpgradeDesign, FGuid(0xDEADu, 0u, 0u, 1u), true),
		MakeOrder(2, UpgradeDesign, SparePieceId(), false)};
	Profile.ResolvedRuns = {SettledRunId()};
	FillRun(Profile.Run);
	Profile.QaClockOffset = 3600.0;
	Profile.MaxObservedUtc = 1700001234.5;
	Profile.Sensitivity = 1.25f;
}

// A new profile (transient package) holding the fixture.
inline UKVProfile* NewActiveRunProfile()
{
	UKVProfile* const Profile = NewProfileObject(nullptr);
	Fill(*Profile);
	return Profile;
}
} // namespace KVActiveRunFixture
