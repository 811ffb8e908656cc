/*
 * Builds the table of cache cases for the run report: each case pairs a change to a store's
 * profile with the report sections that the change must rebuild. The helpers edit the profile in
 * place, mainly the run's own loadout, chunks and enemies, and do nothing when the record they
 * need is absent. A setup, where a case has one, runs before the first save and prepares what the
 * mutation between the two saves relies on. The mask is the expected answer, so it must change
 * together with the fields the report shows.
 */
#include "Korvanthel/Automation/KVReportCacheCases.h"

#include "Core/Guid.h"
#include "Core/MathUtility.h"

#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVProfile.h"

namespace
{
using namespace KVReportTests;

constexpr int32 LeftHandSlot = 19; // "Mano izquierda"
constexpr int32 ElementCount = 6;
constexpr int32 StyleCount = 3;
constexpr int32 EnemyKindCount = 6;
constexpr int32 ChangedBalanceRevision = 2;
constexpr float ReferenceRaise = 10.0f;
constexpr float SlopeRaiseDeg = 0.125f;
constexpr double ZRaise = 0.25;
constexpr int32 FullRouteChunks = 12;
constexpr int32 RoomCapWhenShortened = 10;
constexpr float DamageRaise = 0.5f;
constexpr int32 GuardianDeadStage = 4;
constexpr int32 SlotModOrderCopies = 2;

// Gives the run's loadout, not Profile.Loadout, so the loadout cases leave the one outside the run
// alone.
FKVLoadout& Frozen(UKVProfile& Profile)
{
	return Profile.Run.Loadout;
}

// Also turns away INDEX_NONE, so the result of FirstAllowedSlot can be passed in without a check
// of its own.
bool HasFrozenSlot(const UKVProfile& Profile, int32 Slot)
{
	return Profile.Run.Loadout.Slots.IsValidIndex(Slot);
}

// The first body slot that may carry mod Kind, or INDEX_NONE.
int32 FirstAllowedSlot(int32 Kind)
{
	const TArray<FKVModDesign>& Designs = GetModDesigns();
	if (!Designs.IsValidIndex(Kind) || Designs[Kind].AllowedSlots.IsEmpty())
	{
		return INDEX_NONE;
	}
	return Designs[Kind].AllowedSlots[0];
}

void PutOtherLeftHandPiece(UKVProfile& Profile)
{
	if (!HasFrozenSlot(Profile, LeftHandSlot))
	{
		return;
	}
	// Part and PieceId change together so that the slot still names an owned piece of the design
	// it shows. Pieces of the design already fitted are passed over, since they would leave Part
	// unchanged.
	FKVSlot& Slot = Frozen(Profile).Slots[LeftHandSlot];
	const TArray<FKVPieceDesign>& Designs = GetPieceDesigns();
	for (const FKVPiece& Piece : Profile.Pieces)
	{
		if (Designs.IsValidIndex(Piece.Design) && Designs[Piece.Design].Slot == LeftHandSlot
			&& Piece.Design != Slot.Part)
		{
			Slot.Part = Piece.Design;
			Slot.PieceId = Piece.Id;
			return;
		}
	}
}

void FitNewCopyOfFirstSlotPiece(UKVProfile& Profile)
{
	if (!HasFrozenSlot(Profile, 0))
	{
		return;
	}
	FKVSlot& Slot = Frozen(Profile).Slots[0];
	// A second piece of the same design: PieceId changes while Part stays, which tests the piece
	// id by itself. It joins the owned pieces so that the slot's reference resolves.
	const FGuid Id = FGuid::NewGuid();
	Profile.Pieces.Add(FKVPiece{Id, Slot.Part});
	Slot.PieceId = Id;
}

void MountFirstCopy(UKVProfile& Profile)
{
	if (Profile.Mods.IsEmpty())
	{
		return;
	}
	const int32 Slot = FirstAllowedSlot(Profile.Mods[0].Kind);
	if (HasFrozenSlot(Profile, Slot))
	{
		Frozen(Profile).Slots[Slot].Mods.Add(Profile.Mods[0].Id);
	}
}

void MountTwoCopiesOfFirstKind(UKVProfile& Profile)
{
	if (Profile.Mods.IsEmpty())
	{
		return;
	}
	const int32 Kind = Profile.Mods[0].Kind;
	const int32 Slot = FirstAllowedSlot(Kind);
	if (!HasFrozenSlot(Profile, Slot))
	{
		return;
	}
	// Mods already on the slot count: an empty slot takes up to two copies of the kind, one with
	// two mods takes none. SwapModsOfFirstTwoModSlot later looks for a slot with exactly two.
	TArray<FGuid>& Mounted = Frozen(Profile).Slots[Slot].Mods;
	for (const FKVModCopy& Copy : Profile.Mods)
	{
		if (Mounted.Num() >= SlotModOrderCopies)
		{
			break;
		}
		if (Copy.Kind == Kind)
		{
			Mounted.Add(Copy.Id);
		}
	}
}

void SwapModsOfFirstTwoModSlot(UKVProfile& Profile)
{
	for (FKVSlot& Slot : Frozen(Profile).Slots)
	{
		if (Slot.Mods.Num() == SlotModOrderCopies)
		{
			Slot.Mods.Swap(0, 1);
			return;
		}
	}
}

void ShortenFullRoute(UKVProfile& Profile)
{
	FKVRun& Run = Profile.Run;
	// With 12 chunks the route drops to 11 and an enemy in room 11 moves to room 10, so no enemy
	// points past the end. AppendCopyOfLastChunk then brings the count back to 12.
	if (Run.Chunks.Num() != FullRouteChunks)
	{
		return;
	}
	Run.Chunks.RemoveAt(Run.Chunks.Num() - 1);
	for (FKVEnemyState& Enemy : Run.Enemies)
	{
		Enemy.Room = FMath::Min(Enemy.Room, RoomCapWhenShortened);
	}
}

void AppendCopyOfLastChunk(UKVProfile& Profile)
{
	if (!Profile.Run.Chunks.IsEmpty())
	{
		const FKVChunk Last = Profile.Run.Chunks.Last();
		Profile.Run.Chunks.Add(Last);
	}
}

// Applies Change to the first record of Records when there is one.
template <typename RecordType, typename ChangeType>
void ChangeFirst(TArray<RecordType>& Records, ChangeType&& Change)
{
	if (!Records.IsEmpty())
	{
		Change(Records[0]);
	}
}

template <typename RecordType>
void SwapFirstTwo(TArray<RecordType>& Records)
{
	if (Records.Num() >= 2)
	{
		Records.Swap(0, 1);
	}
}

void RaiseDynamicFacts(UKVProfile& Profile)
{
	FKVRun& Run = Profile.Run;
	++Run.ShotsFired;
	++Run.MeleeKills;
	++Run.HeatLocks;
	// Raised before the objective is finished, so FinishedAt takes the new time: from 30, both end
	// at 31.
	Run.Elapsed += 1.0f;
	Run.DamageTaken += DamageRaise;
	ChangeFirst(Run.Objectives,
		[&Run](FKVObjective& Objective)
		{
			Objective.Complete = true;
			Objective.FinishedAt = Run.Elapsed;
		});
}
} // namespace

TArray<FKVReportCacheCase> BuildReportCacheCases()
{
	TArray<FKVReportCacheCase> Cases;
	// With no setup, no mutation and a mask of 0, the second save must reuse the sections as they
	// are.
	Cases.Add({TEXT("stable_reuse"), nullptr, nullptr, 0});
	Cases.Add({TEXT("balance_revision"), nullptr,
		[](UKVProfile& Profile) { Frozen(Profile).BalanceRevision = ChangedBalanceRevision; }, LoadoutBit});
	Cases.Add({TEXT("element"), nullptr,
		[](UKVProfile& Profile) { Frozen(Profile).Element = (Frozen(Profile).Element + 1) % ElementCount; },
		LoadoutBit});
	Cases.Add({TEXT("reference_height"), nullptr,
		[](UKVProfile& Profile) { Frozen(Profile).ReferenceHeight += ReferenceRaise; }, LoadoutBit});
	Cases.Add({TEXT("reference_width"), nullptr,
		[](UKVProfile& Profile) { Frozen(Profile).ReferenceWidth += ReferenceRaise; }, LoadoutBit});
	Cases.Add({TEXT("slot_part"), nullptr, PutOtherLeftHandPiece, LoadoutBit});
	Cases.Add({TEXT("slot_piece"), nullptr, FitNewCopyOfFirstSlotPiece, LoadoutBit});
	Cases.Add({TEXT("slot_mod_add"), nullptr, MountFirstCopy, LoadoutBit});
	Cases.Add({TEXT("slot_mod_order"), MountTwoCopiesOfFirstKind, SwapModsOfFirstTwoModSlot, LoadoutBit});
	Cases.Add({TEXT("owned_mod_kind"), nullptr,
		[](UKVProfile& Profile)
		{ ChangeFirst(Profile.Mods, [](FKVModCopy& Copy) { Copy.Kind = (Copy.Kind + 1) % GetModDesigns().Num(); }); },
		LoadoutBit});
	Cases.Add({TEXT("owned_mod_id"), nullptr,
		[](UKVProfile& Profile) { ChangeFirst(Profile.Mods, [](FKVModCopy& Copy) { Copy.Id = FGuid::NewGuid(); }); },
		LoadoutBit});
	Cases.Add({TEXT("owned_mod_order"), nullptr, [](UKVProfile& Profile) { SwapFirstTwo(Profile.Mods); }, LoadoutBit});
	// The new copy is on no slot, yet the loadout section must rebuild: the owned mods count as
	// its input, mounted or not.
	Cases.Add({TEXT("owned_mod_add"), nullptr,
		[](UKVProfile& Profile) {
			Profile.Mods.Add(FKVModCopy{FGuid::NewGuid(), 0});
		},
		LoadoutBit});
	Cases.Add({TEXT("owned_mod_remove"), nullptr,
		[](UKVProfile& Profile)
		{
			if (!Profile.Mods.IsEmpty())
			{
				Profile.Mods.RemoveAt(Profile.Mods.Num() - 1);
			}
		},
		LoadoutBit});
	Cases.Add({TEXT("route_style"), nullptr,
		[](UKVProfile& Profile)
		{ ChangeFirst(Profile.Run.Chunks, [](FKVChunk& Chunk) { Chunk.Style = (Chunk.Style + 1) % StyleCount; }); },
		RouteBit});
	Cases.Add({TEXT("route_slope"), nullptr,
		[](UKVProfile& Profile)
		{ ChangeFirst(Profile.Run.Chunks, [](FKVChunk& Chunk) { Chunk.Slope += SlopeRaiseDeg; }); },
		RouteBit});
	// Height is a part of Center that the route section depends on; route_unreported_fields moves
	// X and expects no rebuild.
	Cases.Add({TEXT("route_z"), nullptr,
		[](UKVProfile& Profile) { ChangeFirst(Profile.Run.Chunks, [](FKVChunk& Chunk) { Chunk.Center.Z += ZRaise; }); },
		RouteBit});
	Cases.Add({TEXT("route_order"), nullptr, [](UKVProfile& Profile) { SwapFirstTwo(Profile.Run.Chunks); }, RouteBit});
	Cases.Add({TEXT("route_count"), ShortenFullRoute, AppendCopyOfLastChunk, RouteBit});
	Cases.Add({TEXT("encounter_kind"), nullptr,
		[](UKVProfile& Profile) {
			ChangeFirst(Profile.Run.Enemies,
				[](FKVEnemyState& Enemy) { Enemy.Kind = (Enemy.Kind + 1) % EnemyKindCount; });
		},
		EncountersBit});
	Cases.Add({TEXT("encounter_room"), nullptr,
		[](UKVProfile& Profile)
		{
			// Read before the change so that the room wraps within the route: with 12 chunks, room
			// 11 becomes 0. Without chunks the room stays, which avoids a remainder by zero.
			const int32 Rooms = Profile.Run.Chunks.Num();
			ChangeFirst(Profile.Run.Enemies,
				[Rooms](FKVEnemyState& Enemy) { Enemy.Room = Rooms > 0 ? (Enemy.Room + 1) % Rooms : Enemy.Room; });
		},
		EncountersBit});
	Cases.Add({TEXT("encounter_wave"), nullptr,
		[](UKVProfile& Profile)
		{ ChangeFirst(Profile.Run.Enemies, [](FKVEnemyState& Enemy) { Enemy.Wave = Enemy.Wave == -1 ? 0 : -1; }); },
		EncountersBit});
	Cases.Add({TEXT("encounter_dead"), nullptr,
		[](UKVProfile& Profile)
		{
			ChangeFirst(Profile.Run.Enemies,
				[](FKVEnemyState& Enemy)
				{
					// Health goes to 0 with the flag, since the validator refuses a dead enemy
					// that still has health.
					Enemy.Dead = true;
					Enemy.Health = 0.0f;
				});
		},
		EncountersBit});
	Cases.Add({TEXT("encounter_order"), nullptr, [](UKVProfile& Profile) { SwapFirstTwo(Profile.Run.Enemies); },
		EncountersBit});
	Cases.Add(
		{TEXT("encounter_count"), nullptr, [](UKVProfile& Profile) { AppendStoreEnemy(Profile.Run); }, EncountersBit});
	Cases.Add({TEXT("route_unreported_fields"), nullptr,
		[](UKVProfile& Profile)
		{
			ChangeFirst(Profile.Run.Chunks,
				[](FKVChunk& Chunk)
				{
					Chunk.Center.X += 1.0;
					Chunk.Yaw += 1.0f;
					Chunk.Optional = !Chunk.Optional;
				});
		},
		0});
	Cases.Add({TEXT("encounter_unreported_fields"), nullptr,
		[](UKVProfile& Profile)
		{
			ChangeFirst(Profile.Run.Enemies,
				[](FKVEnemyState& Enemy)
				{
					// Takes one point but stops at 1, so 60 becomes 59 and a live enemy is not
					// left at zero health without the Dead flag.
					Enemy.Health = FMath::Max(Enemy.Health - 1.0f, 1.0f);
					Enemy.Location.X += 1.0;
				});
		},
		0});
	Cases.Add({TEXT("dynamic_facts"), nullptr, RaiseDynamicFacts, 0});
	Cases.Add({TEXT("boss_pending_extraction"), nullptr,
		[](UKVProfile& Profile)
		{
			// Touches neither the loadout, the chunks nor the enemies, so no cached section may
			// rebuild.
			Profile.Run.BossDead = true;
			Profile.Run.Stage = GuardianDeadStage;
		},
		0});
	return Cases;
}
