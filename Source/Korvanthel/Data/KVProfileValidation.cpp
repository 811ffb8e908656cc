/*
 * Decides whether a profile's saved state is consistent, stopping at the first broken rule. One
 * pass object per call first checks the profile-wide data, filling hash indexes of owned pieces,
 * owned mods and settled runs on the way, and then, if a run is active, checks that run against
 * those indexes. Inside the run, enemies have to be walked before shots, because a shot may refer
 * only to enemies already recorded. The loadout and id-claim rules are templates, so the pass
 * applies them to its flat tables while the two public helpers apply them to the caller's
 * containers.
 */
#include "Korvanthel/Data/KVProfileValidation.h"

#include "Core/Array.h"
#include "Core/MathUtility.h"
#include "Core/Rotator.h"
#include "Core/Vector.h"

#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVMechStats.h"
#include "Korvanthel/Data/KVProfile.h"

#include <limits>
#include <vector>

namespace
{
constexpr int32 ResourceCount = EKVResource::Num;
constexpr int32 MinChunks = 10;
constexpr int32 MaxChunks = 12;
constexpr int32 ObjectiveCount = 3;
constexpr int32 MaxStage = 4; // 0..2 objectives, 3 guardian, 4 extraction
constexpr int32 MaxChunkStyle = 2;
constexpr int32 MaxObjectiveWave = 3;
constexpr int32 MaxObjectiveStep = 2;
constexpr int32 MaxObjectiveSignals = 3;
constexpr int32 MaxRouteVariant = 2;
constexpr int32 RouteGeneratorRevision = 2; // the only revision besides 0, and the one every variant above 0 needs
constexpr int32 MaxTrialScene = 2;
constexpr int32 MaxReactivations = 1;
constexpr int32 MaxEnemyWave = 2;
constexpr int32 MaxGuardianAttack = 2;
constexpr int32 MaxGuardianPhase = 1;
constexpr int32 MaxGuardianAdds = 2;
constexpr int32 PropKindNum = 9;
constexpr int32 CargoPropKind = 4;
constexpr int32 LootPropKind = 7;
constexpr int32 MaxPropObjective = ObjectiveCount - 1;
constexpr int32 MaxPenetrated = 1;
constexpr int32 ShotGeometryNum = EKVWeaponGeometry::Num;
constexpr int32 ShotBehaviorNum = EKVWeaponBehavior::Num;
constexpr float MaxShotFlightSeconds = 10.0f;
// Damage is applied in float while the hit is recorded, so a recorded amount may exceed the shot's damage by
// rounding; anything beyond this is a forged or corrupted record.
constexpr double HitAmountToleranceOverDamage = 0.0001;
// A slope this steep or steeper (degrees, either sign) is not walkable.
constexpr float MaxSlopeMagnitudeDeg = 48.0f;
// The next spawn takes NextId and raises it, so NextId must leave room for one more id without wrapping.
constexpr int32 MaxNextId = std::numeric_limits<int32>::max() - 1;

bool IsInRange(int32 Value, int32 Min, int32 Max)
{
	// Both ends are included, so catalogue callers pass Num - 1 as Max.
	return Value >= Min && Value <= Max;
}

bool IsFiniteAtLeastZero(float Value)
{
	// The comparison alone would reject NaN but let positive infinity through, hence the separate
	// finite test.
	return FMath::IsFinite(Value) && Value >= 0.0f;
}

bool IsFiniteVector(const FVector& Value)
{
	return FMath::IsFinite(Value.X) && FMath::IsFinite(Value.Y) && FMath::IsFinite(Value.Z);
}

bool IsFiniteRotator(const FRotator& Value)
{
	return FMath::IsFinite(Value.Pitch) && FMath::IsFinite(Value.Yaw) && FMath::IsFinite(Value.Roll);
}

bool AreAllAtLeastZero(const TArray<int32>& Amounts)
{
	// An empty array passes, so callers that need a fixed number of entries check Num()
	// themselves.
	for (const int32 Amount : Amounts)
	{
		if (Amount < 0)
		{
			return false;
		}
	}
	return true;
}

bool AreAllInRange(const TArray<int32>& Values, int32 Min, int32 Max)
{
	for (const int32 Value : Values)
	{
		if (!IsInRange(Value, Min, Max))
		{
			return false;
		}
	}
	return true;
}

uint64 HashOf(int32 Key)
{
	// Going through uint32 first stops a negative key from sign-extending: -1 becomes 0xFFFFFFFF,
	// not sixty-four set bits. The multiplication pushes entropy into the upper half, which Probe
	// folds back down.
	return static_cast<uint64>(static_cast<uint32>(Key)) * 0x9E3779B97F4A7C15ull;
}

uint64 HashOf(const FGuid& Key)
{
	// One half is multiplied before the XOR; with a plain XOR, every GUID whose two halves are
	// equal would mix to zero and collide.
	const uint64 Mixed = (static_cast<uint64>(Key.A) << 32 | Key.B)
		^ ((static_cast<uint64>(Key.C) << 32 | Key.D) * 0x9E3779B97F4A7C15ull);
	return (Mixed ^ (Mixed >> 29)) * 0xBF58476D1CE4E5B9ull;
}

// The validator's index of ids: one flat open-addressed array per table instead of a node per id (a pass indexes
// every owned copy, order and run entity, at every save and load). The zero key (the invalid id) marks a free
// slot and is kept beside the array, so any key may be added. Reset reuses the storage.
template <typename KeyType, typename ValueType = uint8>
class TFlatTable
{
public:
	TFlatTable() = default; // no storage until the first Reset or AddUnique
	explicit TFlatTable(int32 ExpectedNum) { Reset(ExpectedNum); }

	// Empties the table, sized for ExpectedNum keys (it grows past that when it must).
	void Reset(int32 ExpectedNum)
	{
		// Capacity stays a power of two, since Probe masks instead of dividing, and holds at least
		// twice the expected keys. For 8 keys 16 slots are enough; for 9, 16 is below 18, so it
		// doubles to 32. A negative count is treated as 0.
		size_t Capacity = MinCapacity;
		while (Capacity < static_cast<size_t>(ExpectedNum < 0 ? 0 : ExpectedNum) * 2)
		{
			Capacity *= 2;
		}
		Slots.assign(Capacity, FSlot());
		Count = 0;
		bZeroKey = false;
	}

	// Adds Key with Value; false, and the table unchanged, when Key is already there.
	bool AddUnique(const KeyType& Key, ValueType Value = ValueType())
	{
		// A zero key stored in the array would look like a free slot, so its presence and value
		// live in two separate members and it never counts towards the load.
		if (Key == KeyType())
		{
			if (bZeroKey)
			{
				return false;
			}
			bZeroKey = true;
			ZeroValue = Value;
			return true;
		}
		// Keeps at most half the slots occupied, which guarantees Probe a free slot to stop at.
		// With 16 slots the ninth key gives 18 > 16 and grows the table. A table without storage
		// gives 2 > 0, so it gets its first slots here too.
		if ((Count + 1) * 2 > Slots.size())
		{
			Grow();
		}
		// Taken only after a possible Grow, which replaces the storage and would leave an earlier
		// reference dangling.
		FSlot& Slot = Slots[Probe(Key)];
		if (Slot.Key == Key)
		{
			return false;
		}
		Slot = FSlot{Key, Value};
		++Count;
		return true;
	}

	// The value of Key, or nullptr when it was not added.
	const ValueType* Find(const KeyType& Key) const
	{
		// The returned pointer refers into the table, so it holds only until the next Reset or
		// AddUnique.
		if (Key == KeyType())
		{
			return bZeroKey ? &ZeroValue : nullptr;
		}
		// Without storage the mask in Probe would wrap to the largest size_t and the first read
		// would fall outside the array.
		if (Slots.empty())
		{
			return nullptr;
		}
		const FSlot& Slot = Slots[Probe(Key)];
		return Slot.Key == Key ? &Slot.Value : nullptr;
	}

	bool Contains(const KeyType& Key) const { return Find(Key) != nullptr; }

private:
	static constexpr size_t MinCapacity = 16;

	struct FSlot
	{
		KeyType Key{};
		ValueType Value{};
	};

	// The index of the slot holding Key, or of the free slot where it belongs (Key is not the zero key).
	size_t Probe(const KeyType& Key) const
	{
		const size_t Mask = Slots.size() - 1;
		const uint64 Hash = HashOf(Key);
		// Folds the high hash bits into the low ones that the mask keeps, then steps linearly and
		// wraps: with 16 slots, index 15 is followed by 0.
		for (size_t Index = static_cast<size_t>(Hash ^ (Hash >> 32)) & Mask;; Index = (Index + 1) & Mask)
		{
			const KeyType& Held = Slots[Index].Key;
			// Single keys are never removed, so the first free slot proves that the key is absent.
			// Adding removal would break this unless deleted slots were marked.
			if (Held == Key || Held == KeyType())
			{
				return Index;
			}
		}
	}

	void Grow()
	{
		// Old is built at the doubled size and swapped in, so after the swap it holds the previous
		// slots and Slots is the empty larger array.
		std::vector<FSlot> Old(Slots.empty() ? MinCapacity : Slots.size() * 2);
		Old.swap(Slots);
		for (const FSlot& Slot : Old)
		{
			if (!(Slot.Key == KeyType()))
			{
				// Each key is probed again because its position depends on the mask, which has
				// just changed. Count stays as it was, since the same keys are carried over.
				Slots[Probe(Slot.Key)] = Slot;
			}
		}
	}

	std::vector<FSlot> Slots;
	size_t Count = 0;
	bool bZeroKey = false;
	ValueType ZeroValue{};
};

// The claim rule of ClaimRunId over any set with AddUnique.
template <typename SetType>
bool ClaimIdIn(int32 Id, int32 NextId, SetType& InOutClaimedIds)
{
	// The range is tested first, so a rejected id is never added to the set. With NextId 5, ids 1
	// to 4 can each be claimed once; 0 and 5 are refused.
	return Id >= 1 && Id < NextId && InOutClaimedIds.AddUnique(Id);
}

// ValidateLoadoutOwnership over any index with Find (the pass's flat tables or the caller's maps).
template <typename IndexType>
bool IsLoadoutOwned(const IndexType& PieceDesignsById, const IndexType& ModKindsById, const FKVLoadout& Loadout,
	int32 PreviewDesign)
{
	const TArray<FKVPieceDesign>& PieceDesigns = GetPieceDesigns();
	const TArray<FKVModDesign>& ModDesigns = GetModDesigns();
	const int32 ModLimit = MaxModsPerPiece(Loadout);
	// Guards the catalogue lookup in the loop below: INDEX_NONE or any other index outside the
	// catalogue turns the preview exception off.
	const bool bHasPreview = PieceDesigns.IsValidIndex(PreviewDesign);
	TFlatTable<FGuid> UsedPieces(Loadout.Slots.Num());
	// Sizes are only hints, but a negative limit is raised to 0 to keep the product from going
	// negative.
	TFlatTable<FGuid> UsedMods(Loadout.Slots.Num() * (ModLimit > 0 ? ModLimit : 0));
	for (int32 SlotIndex = 0; SlotIndex < Loadout.Slots.Num(); ++SlotIndex)
	{
		const FKVSlot& Slot = Loadout.Slots[SlotIndex];
		// A slot that shows the preview design but carries a PieceId is not exempt; it goes
		// through the ownership test like any other.
		const bool bIsPreview = bHasPreview && PieceDesigns[PreviewDesign].Slot == SlotIndex
			&& Slot.Part == PreviewDesign && !Slot.PieceId.IsValid();
		if (!bIsPreview)
		{
			const int32* const OwnedDesign = PieceDesignsById.Find(Slot.PieceId);
			// The null test must come first because the next term dereferences the pointer. A
			// piece is marked as used only once its design matches Part.
			if (OwnedDesign == nullptr || *OwnedDesign != Slot.Part || !UsedPieces.AddUnique(Slot.PieceId))
			{
				return false;
			}
		}
		// This and the mod checks below also apply to the preview slot: only the piece itself may
		// be unowned.
		if (Slot.Mods.Num() > ModLimit)
		{
			return false;
		}
		for (const FGuid& ModId : Slot.Mods)
		{
			const int32* const Kind = ModKindsById.Find(ModId);
			// UsedMods spans the whole build, so one copy fitted in slot 0 and again in slot 2
			// fails at slot 2. Kind is checked against the catalogue before indexing, since a
			// caller's map may hold any number.
			if (Kind == nullptr || !UsedMods.AddUnique(ModId) || !ModDesigns.IsValidIndex(*Kind)
				|| !ModDesigns[*Kind].AllowedSlots.Contains(SlotIndex))
			{
				return false;
			}
		}
	}
	return true;
}

// One call's state: the owned-copy indexes, the settled runs and the run-local ids, released with the pass.
class FProfileValidationPass
{
public:
	// Keeps references only, so the profile must outlive the pass and stay unchanged while it
	// runs.
	explicit FProfileValidationPass(const UKVProfile& InProfile)
		: Profile(InProfile)
		, Run(InProfile.Run)
	{
	}

	// The order matters: CheckProfile fills the indexes that CheckActiveRun reads. For an inactive
	// run, only the route fields tested at the end of CheckProfile are examined.
	bool IsSound() { return CheckProfile() && (!Run.Active || CheckActiveRun()); }

private:
	bool CheckProfile();
	bool CheckOwnedCopies();
	bool CheckOrder(const FKVOrder& Order) const;
	bool CheckActiveRun();
	bool CheckRunHeader() const;
	bool CheckPlayer(const FKVPlayerState& Player) const;
	bool CheckChunk(const FKVChunk& Chunk) const;
	bool CheckObjective(const FKVObjective& Objective) const;
	bool CheckEnemy(const FKVEnemyState& Enemy);
	bool CheckProp(const FKVPropState& Prop);
	bool CheckShot(const FKVShotState& Shot);
	bool CheckCargo() const;

	const UKVProfile& Profile;
	const FKVRun& Run;
	TFlatTable<FGuid, int32> PieceDesignsById;
	TFlatTable<FGuid, int32> ModKindsById;
	TFlatTable<FGuid> ResolvedRunIds;
	TFlatTable<int32> ClaimedRunIds;
	TFlatTable<int32> SavedEnemyIds;
	TFlatTable<int32> HitTargets; // one shot's at a time
};

bool FProfileValidationPass::CheckProfile()
{
	if (Profile.Sequence < 0 || Profile.CriticalEpoch < 0 || Profile.Resources.Num() != ResourceCount
		|| !IsLoadoutShapeValid(Profile.Loadout) || !FMath::IsFinite(Profile.QaClockOffset)
		|| !FMath::IsFinite(Profile.MaxObservedUtc))
	{
		return false;
	}
	// CheckOwnedCopies must succeed before the loadout and order checks below, which look pieces
	// and mods up in the tables it fills.
	if (!AreAllAtLeastZero(Profile.Resources) || !CheckOwnedCopies())
	{
		return false;
	}
	// Passing INDEX_NONE denies the preview exception: the profile's own build must consist of
	// owned pieces, whatever a training run shows.
	if (!IsLoadoutOwned(PieceDesignsById, ModKindsById, Profile.Loadout, INDEX_NONE))
	{
		return false;
	}
	// Kept as a member rather than a local because CheckRunHeader later tests the active run's id
	// against it.
	ResolvedRunIds.Reset(Profile.ResolvedRuns.Num());
	for (const FGuid& RunId : Profile.ResolvedRuns)
	{
		if (!RunId.IsValid() || !ResolvedRunIds.AddUnique(RunId))
		{
			return false;
		}
	}
	// Only the range is checked here; repeated entries in either list are accepted.
	if (!AreAllInRange(Profile.Recipes, 0, EKVPieceDesign::Num - 1)
		|| !AreAllInRange(Profile.Families, 0, EKVObjectiveFamily::Num - 1))
	{
		return false;
	}
	// Each order's fields and the uniqueness of its id in one walk over the history.
	TFlatTable<FGuid> OrderIds(Profile.Orders.Num());
	for (const FKVOrder& Order : Profile.Orders)
	{
		if (!CheckOrder(Order) || !OrderIds.AddUnique(Order.Id))
		{
			return false;
		}
	}
	// Checked even when no run is active. Variant 0 goes with revision 0 or 2, while variant 1
	// with revision 0 is refused.
	if (!IsInRange(Run.RouteVariant, 0, MaxRouteVariant)
		|| (Run.GeneratorRevision != 0 && Run.GeneratorRevision != RouteGeneratorRevision)
		|| (Run.RouteVariant > 0 && Run.GeneratorRevision != RouteGeneratorRevision))
	{
		return false;
	}
	return true;
}

bool FProfileValidationPass::CheckOwnedCopies()
{
	// Pieces and mods have separate tables, so ids must be unique within each kind, but a piece
	// and a mod are not compared with each other.
	PieceDesignsById.Reset(Profile.Pieces.Num());
	for (const FKVPiece& Piece : Profile.Pieces)
	{
		if (!Piece.Id.IsValid() || !IsInRange(Piece.Design, 0, EKVPieceDesign::Num - 1)
			|| !PieceDesignsById.AddUnique(Piece.Id, Piece.Design))
		{
			return false;
		}
	}
	ModKindsById.Reset(Profile.Mods.Num());
	for (const FKVModCopy& Mod : Profile.Mods)
	{
		if (!Mod.Id.IsValid() || !IsInRange(Mod.Kind, 0, EKVModKind::Num - 1)
			|| !ModKindsById.AddUnique(Mod.Id, Mod.Kind))
		{
			return false;
		}
	}
	return true;
}

bool FProfileValidationPass::CheckOrder(const FKVOrder& Order) const
{
	if (!Order.Id.IsValid() || !IsInRange(Order.Design, 0, EKVPieceDesign::Num - 1)
		|| Order.Cost.Num() != ResourceCount)
	{
		return false;
	}
	// The finite tests are needed besides the comparison, because any comparison with NaN is false
	// and would let it pass. Equal start and end times are accepted.
	if (!FMath::IsFinite(Order.StartUtc) || !FMath::IsFinite(Order.EndUtc) || Order.StartUtc > Order.EndUtc)
	{
		return false;
	}
	// An order may be neither delivered nor cancelled, which means it is still open, but not both.
	if (!AreAllAtLeastZero(Order.Cost) || (Order.Delivered && Order.Cancelled))
	{
		return false;
	}
	const bool bOpenUpgrade = Order.UpgradePiece.IsValid() && !Order.Delivered && !Order.Cancelled;
	if (bOpenUpgrade)
	{
		// A closed order may name a piece that was since upgraded or scrapped; an open one still needs its source.
		const int32* const SourceDesign = PieceDesignsById.Find(Order.UpgradePiece);
		// Order.Design was range-checked at the top of this method, so it can index the catalogue
		// here. The owned source must have exactly the design that the ordered one builds upon.
		if (SourceDesign == nullptr || *SourceDesign != GetPieceDesigns()[Order.Design].BaseDesign)
		{
			return false;
		}
	}
	return true;
}

bool FProfileValidationPass::CheckActiveRun()
{
	// The header goes first because it fixes the number of chunks and resources that the later
	// checks rely on.
	if (!CheckRunHeader() || !CheckPlayer(Run.Player))
	{
		return false;
	}
	// One claim table serves enemies, props and shots together, so a prop reusing an enemy's id is
	// refused. Enemy ids are also kept apart, so that shots can be matched against enemies alone.
	ClaimedRunIds.Reset(Run.Enemies.Num() + Run.Props.Num() + Run.Shots.Num());
	SavedEnemyIds.Reset(Run.Enemies.Num());
	for (const FKVChunk& Chunk : Run.Chunks)
	{
		if (!CheckChunk(Chunk))
		{
			return false;
		}
	}
	for (const FKVObjective& Objective : Run.Objectives)
	{
		if (!CheckObjective(Objective))
		{
			return false;
		}
	}
	// Must stay ahead of the shot loop: CheckShot looks owners and hit targets up in
	// SavedEnemyIds, which is filled here.
	for (const FKVEnemyState& Enemy : Run.Enemies)
	{
		if (!CheckEnemy(Enemy))
		{
			return false;
		}
	}
	for (const FKVPropState& Prop : Run.Props)
	{
		if (!CheckProp(Prop))
		{
			return false;
		}
	}
	for (const FKVShotState& Shot : Run.Shots)
	{
		if (!CheckShot(Shot))
		{
			return false;
		}
	}
	if (Run.Carrying && !CheckCargo())
	{
		return false;
	}
	return AreAllAtLeastZero(Run.Loot) && AreAllInRange(Run.Mods, 0, EKVModKind::Num - 1);
}

bool FProfileValidationPass::CheckRunHeader() const
{
	// A run cannot be both settled and resumable.
	if (ResolvedRunIds.Contains(Run.Id))
	{
		return false;
	}
	// Outside a training run the preview is dropped, so every slot of the run's build needs an
	// owned piece.
	const int32 Preview = Run.Lab ? Run.PreviewDesign : INDEX_NONE;
	if (!IsLoadoutOwned(PieceDesignsById, ModKindsById, Run.Loadout, Preview) || !Run.Id.IsValid()
		|| !IsLoadoutShapeValid(Run.Loadout))
	{
		return false;
	}
	if (!IsInRange(Run.Chunks.Num(), MinChunks, MaxChunks) || Run.Objectives.Num() != ObjectiveCount
		|| Run.Loot.Num() != ResourceCount || !IsInRange(Run.Stage, 0, MaxStage)
		|| !IsInRange(Run.Focus, 0, EKVModKind::Num - 1))
	{
		return false;
	}
	if (!IsFiniteAtLeastZero(Run.Elapsed) || !IsFiniteAtLeastZero(Run.DamageTaken)
		|| !IsInRange(Run.NextId, 1, MaxNextId) || Run.Spawned < 0 || Run.ShotsFired < 0 || Run.HeatLocks < 0
		|| Run.MeleeKills < 0)
	{
		return false;
	}
	// INDEX_NONE means no preview and is accepted in any run; a real design index needs a training
	// run as well.
	if (Run.PreviewDesign < INDEX_NONE
		|| (Run.PreviewDesign >= 0 && (!Run.Lab || Run.PreviewDesign >= EKVPieceDesign::Num)))
	{
		return false;
	}
	if (!IsInRange(Run.TrialScene, INDEX_NONE, MaxTrialScene) || (Run.TrialScene >= 0 && !Run.Lab))
	{
		return false;
	}
	return true;
}

bool FProfileValidationPass::CheckPlayer(const FKVPlayerState& Player) const
{
	if (!IsFiniteVector(Player.Location) || !IsFiniteVector(Player.Velocity) || !FMath::IsFinite(Player.Health)
		|| !IsFiniteAtLeastZero(Player.Heat) || !IsFiniteRotator(Player.Rotation)
		|| !IsFiniteVector(Player.DashDirection) || !IsInRange(Player.Reactivations, 0, MaxReactivations)
		|| Player.Health < 0.0f)
	{
		return false;
	}
	// Downed demands exactly zero health, though zero health without Downed is accepted. Reviving
	// needs a downed player with a reactivation left, so a value of 0 fails.
	if ((Player.Downed && Player.Health != 0.0f) || (Player.Reviving && (!Player.Downed || Player.Reactivations <= 0)))
	{
		return false;
	}
	const float Timers[] = {Player.GuardTime, Player.GuardWait, Player.RadarTime, Player.RadarWait, Player.ShotWait,
		Player.CoolWait, Player.DashWait, Player.DashTime, Player.MeleeWait, Player.LandingWait, Player.DownTime,
		Player.ReviveProgress, Player.Protection};
	for (const float Timer : Timers)
	{
		if (!IsFiniteAtLeastZero(Timer))
		{
			return false;
		}
	}
	return true;
}

bool FProfileValidationPass::CheckChunk(const FKVChunk& Chunk) const
{
	// The limit is exclusive on both sides: slopes of 48 and -48 fail, while -47.5 passes.
	return IsFiniteVector(Chunk.Center) && FMath::IsFinite(Chunk.Slope)
		&& FMath::Abs(Chunk.Slope) < MaxSlopeMagnitudeDeg && FMath::IsFinite(Chunk.Yaw)
		&& IsInRange(Chunk.Style, 0, MaxChunkStyle);
}

bool FProfileValidationPass::CheckObjective(const FKVObjective& Objective) const
{
	// Capture and WaveDelay may end a tick slightly past their end (a negative delay, say): finite is enough.
	return IsInRange(Objective.Family, 0, EKVObjectiveFamily::Num - 1) && IsInRange(Objective.Wave, 0, MaxObjectiveWave)
		&& IsInRange(Objective.Step, 0, MaxObjectiveStep) && IsInRange(Objective.Signals, 0, MaxObjectiveSignals)
		&& FMath::IsFinite(Objective.Capture) && FMath::IsFinite(Objective.WaveDelay)
		&& IsFiniteAtLeastZero(Objective.FinishedAt);
}

bool FProfileValidationPass::CheckEnemy(const FKVEnemyState& Enemy)
{
	// A dead enemy must have zero health, but an enemy with zero health need not be marked dead.
	if (!ClaimIdIn(Enemy.Id, Run.NextId, ClaimedRunIds) || (Enemy.Dead && Enemy.Health != 0.0f))
	{
		return false;
	}
	// Dead enemies are recorded too, so a shot may still name one as its owner or as a target.
	static_cast<void>(SavedEnemyIds.AddUnique(Enemy.Id)); // claimed just now, so not there yet
	// Room is an index into this run's own chunks: with 10 chunks it may be 0 to 9.
	if (!IsInRange(Enemy.Kind, 0, EKVEnemyKind::Num - 1) || !IsInRange(Enemy.Room, 0, Run.Chunks.Num() - 1)
		|| !IsFiniteVector(Enemy.Location) || !IsFiniteRotator(Enemy.Rotation) || !IsFiniteVector(Enemy.Aim)
		|| !IsFiniteAtLeastZero(Enemy.Health) || !IsInRange(Enemy.Wave, INDEX_NONE, MaxEnemyWave))
	{
		return false;
	}
	// These limits apply to every kind of enemy. Windup only has to be finite and may be negative.
	if (!IsInRange(Enemy.Attack, 0, MaxGuardianAttack) || !IsInRange(Enemy.Phase, 0, MaxGuardianPhase)
		|| !IsInRange(Enemy.AddsUsed, 0, MaxGuardianAdds) || !FMath::IsFinite(Enemy.Windup))
	{
		return false;
	}
	return IsFiniteAtLeastZero(Enemy.Cooldown) && IsFiniteAtLeastZero(Enemy.Exposure) && IsFiniteAtLeastZero(Enemy.Slow)
		&& IsFiniteAtLeastZero(Enemy.SlowImmune) && IsFiniteAtLeastZero(Enemy.SlowStrength)
		&& Enemy.SlowStrength <= 1.0f;
}

bool FProfileValidationPass::CheckProp(const FKVPropState& Prop)
{
	if (!ClaimIdIn(Prop.Id, Run.NextId, ClaimedRunIds) || !IsInRange(Prop.Kind, 0, PropKindNum - 1)
		|| !IsFiniteVector(Prop.Location) || !IsFiniteRotator(Prop.Rotation) || !IsFiniteAtLeastZero(Prop.Health)
		|| !FMath::IsFinite(Prop.Progress) || !IsInRange(Prop.Objective, INDEX_NONE, MaxPropObjective))
	{
		return false;
	}
	// Loot must carry the full set of amounts, while other kinds may leave the array empty. A
	// partly filled array is refused for all.
	const int32 ResourceNum = Prop.Resources.Num();
	const bool bResourceCountValid =
		Prop.Kind == LootPropKind ? ResourceNum == ResourceCount : (ResourceNum == 0 || ResourceNum == ResourceCount);
	return bResourceCountValid && AreAllAtLeastZero(Prop.Resources) && AreAllInRange(Prop.Mods, 0, EKVModKind::Num - 1);
}

bool FProfileValidationPass::CheckShot(const FKVShotState& Shot)
{
	if (!ClaimIdIn(Shot.Id, Run.NextId, ClaimedRunIds) || !IsInRange(Shot.Penetrated, 0, MaxPenetrated))
	{
		return false;
	}
	// A hostile shot needs a saved enemy as owner and may hold no hit records; any other shot must
	// have owner 0.
	if (Shot.Hostile ? (!SavedEnemyIds.Contains(Shot.OwnerId) || !Shot.Hits.IsEmpty()) : Shot.OwnerId != 0)
	{
		return false;
	}
	if (!IsFiniteVector(Shot.Acceleration) || !IsFiniteVector(Shot.BlastTarget)
		|| !FMath::IsFinite(Shot.FlightRemaining) || Shot.FlightRemaining < 0.0f
		|| Shot.FlightRemaining > MaxShotFlightSeconds)
	{
		return false;
	}
	// Radius has not been tested for NaN yet. Writing the test as !(x > 0) refuses NaN, whereas x
	// <= 0 would let it through to the next check.
	if (Shot.HostileArea && (!Shot.Hostile || !(Shot.FlightRemaining > 0.0f) || !(Shot.Radius > 0.0f)))
	{
		return false;
	}
	// Remaining only has to be finite, so a value slightly below zero is accepted.
	if (!IsFiniteVector(Shot.Location) || !IsFiniteVector(Shot.Velocity) || !IsFiniteAtLeastZero(Shot.Damage)
		|| !FMath::IsFinite(Shot.Remaining) || !IsFiniteAtLeastZero(Shot.Radius)
		|| !IsInRange(Shot.Geometry, 0, ShotGeometryNum - 1) || !IsInRange(Shot.Behavior, 0, ShotBehaviorNum - 1)
		|| !IsInRange(Shot.Element, 0, EKVElement::Num - 1))
	{
		return false;
	}
	// Computed in double because float would swallow the tolerance on large values: near 5000,
	// neighbouring floats are about 0.0005 apart, so adding 0.0001 would change nothing.
	const double MaxHitAmount = static_cast<double>(Shot.Damage) + HitAmountToleranceOverDamage;
	// Cleared for each shot: one shot may record an enemy once, but different shots may record the
	// same enemy.
	HitTargets.Reset(Shot.Hits.Num());
	for (const FKVHitRecord& Hit : Shot.Hits)
	{
		if (!SavedEnemyIds.Contains(Hit.Id) || !HitTargets.AddUnique(Hit.Id) || !IsFiniteAtLeastZero(Hit.Amount)
			|| static_cast<double>(Hit.Amount) > MaxHitAmount)
		{
			return false;
		}
	}
	return true;
}

bool FProfileValidationPass::CheckCargo() const
{
	int32 CargoCount = 0;
	for (const FKVPropState& Prop : Run.Props)
	{
		// Prop.Objective never exceeds 2, so nothing matches at stage 3 or 4 and a run that is
		// still carrying there is refused.
		if (Prop.Kind == CargoPropKind && Prop.Active && !Prop.Used && Prop.Objective == Run.Stage)
		{
			++CargoCount;
		}
	}
	// Both no match and several matches fail, so the cargo being carried is always unambiguous.
	return CargoCount == 1;
}
} // namespace

bool ValidateProfileStructure(const UKVProfile* Profile, FString& OutMessage)
{
	if (Profile != nullptr)
	{
		// The pass and all its tables live on the stack of this call, so nothing carries over to
		// the next validation.
		FProfileValidationPass Pass(*Profile);
		if (Pass.IsSound())
		{
			return true;
		}
	}
	OutMessage = KVProfileStructureInvalidText;
	return false;
}

bool ValidateLoadoutOwnership(const TMap<FGuid, int32>& PieceDesignsById, const TMap<FGuid, int32>& ModKindsById,
	const FKVLoadout& Loadout, int32 PreviewDesign)
{
	return IsLoadoutOwned(PieceDesignsById, ModKindsById, Loadout, PreviewDesign);
}

bool ClaimRunId(int32 Id, int32 NextId, TSet<int32>& InOutClaimedIds)
{
	// TSet has no AddUnique: the claim rule over it, spelled with its Add.
	struct FClaimedSet
	{
		TSet<int32>& Ids;
		bool AddUnique(int32 Id)
		{
			bool bPresent = false;
			Ids.Add(Id, &bPresent);
			// Add reports whether the id was already there, so the answer is inverted to mean
			// newly added.
			return !bPresent;
		}
	} Claimed{InOutClaimedIds};
	return ClaimIdIn(Id, NextId, Claimed);
}
