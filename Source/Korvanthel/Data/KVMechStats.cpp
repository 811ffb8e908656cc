/*
 * Turns a mech build into its fourteen stats, hand weapon settings and protections, refusing
 * builds that break the rules, and holds the balance tables behind those numbers. ComputeMechStats
 * walks the 25 slots once, collecting piece multipliers, mod benefits and mod costs into
 * stat-by-slot tables, then derives the base values and folds each stat into one number. The bases
 * depend on the weapon and tiers read from the hand slots, so the slot pass has to come first. The
 * rules revision selects between older and newer numbers throughout. The weapon, guard and text
 * functions can be called on their own and keep no state.
 */
#include "Korvanthel/Data/KVMechStats.h"

#include "Core/MathUtility.h"
#include "Core/Vector.h"

#include "Korvanthel/Data/KVCatalogue.h"

#include <algorithm>

namespace
{
constexpr int32 StatNum = EKVMechStat::Num;
constexpr int32 SlotNum = EKVBodySlot::Num;

const TCHAR* const MissingPiecesMessage = TEXT("Faltan piezas del mecha");
const TCHAR* const IncompatiblePieceMessage = TEXT("Pieza incompatible");
// The argument is the limit itself, 10 or 5, not the number of mods found.
const TCHAR* const TooManyModsFormat = TEXT("Mas de %d mods en una parte");
const TCHAR* const BadModCopyMessage = TEXT("Copia ausente, repetida o incompatible");
const TCHAR* const NegativeContributionMessage = TEXT("Aporte negativo en una pieza");
const TCHAR* const CostCancelsMessage = TEXT("Un coste anula una funcion necesaria (por ejemplo, dash)");
const TCHAR* const BadReferenceSizeMessage = TEXT("Medidas de referencia no validas");

// Applied after the reference sizes are clamped, so the height unit H lies between 100 x 1.75 =
// 175 and 800 x 1.75 = 1400.
constexpr float MechScale = 1.75f; // the mech stands 1.75 times its reference sizes
constexpr float MinReferenceHeight = 100.0f;
constexpr float MaxReferenceHeight = 800.0f;
constexpr float MinReferenceWidth = 50.0f;
constexpr float MaxReferenceWidth = 350.0f;

constexpr int32 ModLimitBeforeRevision3 = 10;
constexpr int32 ModLimitFromRevision3 = 5;
// Two copies of the same protection reach MaxProtection; further copies are accepted but add
// nothing.
constexpr float ProtectionPerCopy = 0.25f;
constexpr float MaxProtection = 0.5f;
// A slot's benefit on one stat counts up to this share; the whole stat gains at most TotalBenefitCap of its base.
constexpr float SlotBenefitCapFromRevision2 = 0.6f;
constexpr float SlotBenefitCapBeforeRevision2 = 0.3f;
constexpr float TotalBenefitCap = 0.3f;
// Tolerances of the validity rules: a local contribution may dip this far below zero from rounding, and a stat
// must stay above MinStatValue to count as present.
constexpr float NegativeContributionTolerance = 0.0001f;
// Compared with the final value in the stat's own units, not with a fraction of its base.
constexpr float MinStatValue = 0.00001f;
constexpr float ImprovementThreshold = 0.0001f;
// Each upgraded (tier-1) hand adds this share to the shot damage from revision 3.
constexpr float DamagePerHandTier = 0.05f;

// Share of each body slot in each stat; every stat's shares add up to 1 and unlisted slots have none.
struct FSlotShare
{
	int32 Slot;
	float Weight;
};

// One sparse row of the share table. Only the first Count entries are meaningful; the rest are
// zero-filled.
struct FStatShares
{
	FSlotShare Shares[6];
	int32 Count;
};

// Rows follow EKVMechStat order and the first number of each pair is an EKVBodySlot index. The
// Count after the list must match the pairs given, because entries beyond it are ignored.
constexpr FStatShares StatShareRows[StatNum] = {
	{{{6, 0.075f}, {7, 0.075f}, {8, 0.1f}, {10, 0.6f}, {22, 0.15f}}, 5},          // Health
	{{{6, 0.25f}, {7, 0.25f}, {8, 0.15f}, {24, 0.35f}}, 4},                       // Speed
	{{{0, 0.15f}, {1, 0.15f}, {6, 0.2f}, {7, 0.2f}, {8, 0.15f}, {10, 0.15f}}, 6}, // Acceleration
	{{{0, 0.35f}, {1, 0.35f}, {8, 0.3f}}, 3},                                     // Braking
	{{{2, 0.5f}, {3, 0.5f}}, 2},                                                  // Jump
	{{{0, 0.25f}, {1, 0.25f}, {2, 0.25f}, {3, 0.25f}}, 4},                        // DashDistance
	{{{2, 0.5f}, {3, 0.5f}}, 2},                                                  // DashRecoveryRate
	{{{8, 0.4f}, {10, 0.6f}}, 2},                                                 // Stability
	{{{19, 0.5f}, {20, 0.5f}}, 2},                                                // Damage
	{{{19, 0.5f}, {20, 0.5f}}, 2},                                                // ProjectileSpeed
	{{{19, 0.25f}, {20, 0.25f}, {24, 0.5f}}, 3},                                  // Dissipation
	{{{24, 1.0f}}, 1},                                                            // HeatCapacity
	{{{22, 1.0f}}, 1},                                                            // LockRange
	{{{22, 1.0f}}, 1},                                                            // AcquisitionRate
};

struct FSlotWeightTable
{
	float Weights[StatNum][SlotNum] = {};
};

// Expands the sparse rows into a full stat-by-slot table at compile time, leaving unlisted slots
// at zero.
constexpr FSlotWeightTable MakeSlotWeightTable()
{
	FSlotWeightTable Table;
	for (int32 Stat = 0; Stat < StatNum; ++Stat)
	{
		// Stopping at Count is essential: a padding entry has slot 0 and weight 0, so reading the
		// padding of the Braking row would overwrite the left sole's 0.35 with zero.
		for (int32 Share = 0; Share < StatShareRows[Stat].Count; ++Share)
		{
			Table.Weights[Stat][StatShareRows[Stat].Shares[Share].Slot] = StatShareRows[Stat].Shares[Share].Weight;
		}
	}
	return Table;
}

constexpr FSlotWeightTable SlotWeights = MakeSlotWeightTable();

// A design that scales its slot's weight in one stat.
struct FPieceMultiplier
{
	int32 Design;
	int32 Stat;
	float Factor;
};

// Keyed by stored design index. A design fits a single slot, so the slot needs no column here. The
// torso guard, for example, raises the torso's health share from 0.6 to 0.75, which brings total
// health from 100 to 115.
constexpr FPieceMultiplier PieceMultipliers[] = {
	{29, EKVMechStat::Speed, 1.3f},
	{29, EKVMechStat::Acceleration, 1.2f},
	{29, EKVMechStat::Health, 0.5f},
	{30, EKVMechStat::Speed, 1.3f},
	{30, EKVMechStat::Acceleration, 1.2f},
	{30, EKVMechStat::Health, 0.5f},
	{31, EKVMechStat::Health, 1.25f},
	{31, EKVMechStat::Acceleration, 0.5f},
	{32, EKVMechStat::LockRange, 1.25f},
	{32, EKVMechStat::AcquisitionRate, 1.2f},
	{32, EKVMechStat::Health, 0.7f},
	{33, EKVMechStat::HeatCapacity, 1.2f},
	{33, EKVMechStat::Dissipation, 1.2f},
	{33, EKVMechStat::Speed, 0.75f},
};

// Foot variants (revision 3): 1 agile, 2 jump.
struct FVariantMultiplier
{
	int32 Variant;
	int32 Stat;
	float Factor;
};

// Variant 0 has no row, so pieces that are not foot variants stay unchanged.
constexpr FVariantMultiplier VariantMultipliers[] = {
	{1, EKVMechStat::DashDistance, 1.4f},
	{1, EKVMechStat::Jump, 0.8f},
	{2, EKVMechStat::Jump, 1.4f},
	{2, EKVMechStat::DashDistance, 0.8f},
};

constexpr float TorsoGuardEarthResistance = 0.1f;
constexpr float TorsoGuardWaterResistance = -0.1f;

// Before revision 2 a stat mod adds a flat amount by kind instead of its design's values.
constexpr int32 StatModKindNum = EKVModKind::FirstProtection;
// Indexed by mod kind. The one benefit amount goes to both benefit stats of the design, and which
// stats those are still comes from the design.
constexpr float Revision1Benefits[StatModKindNum] = {0.08f, 0.08f, 0.08f, 0.05f, 0.05f, 0.05f, 0.05f, 0.05f};
constexpr float Revision1Costs[StatModKindNum] = {0.1f, 0.1f, 0.08f, 0.05f, 0.08f, 0.05f, 0.08f, 0.08f};

// Base value of each stat: Factor x H when bTimesHeight, else Factor (damage and projectile speed are special).
struct FStatBase
{
	float Factor;
	bool bTimesHeight;
};

// Rows follow EKVMechStat order. The two 0.0 rows, damage and projectile speed, are placeholders
// that ComputeBaseValues overwrites; left at zero they would make every build fail the minimum
// stat check.
constexpr FStatBase StatBases[StatNum] = {
	{100.0f, false},
	{1.5f, true},
	{4.0f, true},
	{6.0f, true},
	{0.5f, true},
	{0.75f, true},
	{0.5f, false},
	{1.0f, false},
	{0.0f, false},
	{0.0f, false},
	{20.0f, false},
	{100.0f, false},
	{6.0f, true},
	{4.0f, false},
};

// Indexed by geometry, in H per second.
constexpr float ProjectileSpeedInH[EKVWeaponGeometry::Num] = {12.0f, 9.0f, 7.0f};

constexpr float GeometryDamage[EKVWeaponGeometry::Num] = {36.0f, 42.0f, 42.0f};
constexpr float FanDamageBeforeRevision2 = 36.0f;
constexpr float BehaviorDamageFactor[EKVWeaponBehavior::Num] = {1.0f, 0.85f, 0.8f};
constexpr float GeometryHeat[EKVWeaponGeometry::Num] = {14.0f, 15.0f, 22.0f};
constexpr float FanHeatBeforeRevision2 = 16.0f;
constexpr float BehaviorHeatFactor[EKVWeaponBehavior::Num] = {1.0f, 1.2f, 1.05f};
constexpr float GeometryIntervalSeconds[EKVWeaponGeometry::Num] = {0.35f, 0.33f, 0.65f};
constexpr float FanIntervalSecondsBeforeRevision2 = 0.3f;
constexpr float LineRangeInH = 6.0f;
constexpr float FanRangeInH = 3.5f;
constexpr float FanRangeInHBeforeRevision2 = 3.0f;
constexpr float AreaRangeInH = 5.0f;

constexpr float GuardedDamageFactor = 0.6f;
constexpr double GuardConeMinDot = 0.5; // cos 60 degrees
constexpr double NearlyZeroComponent = 0.0001;

constexpr const TCHAR* StatNameTexts[StatNum] = {
	TEXT("Salud"),
	TEXT("Velocidad"),
	TEXT("Aceleracion"),
	TEXT("Frenado"),
	TEXT("Salto"),
	TEXT("Distancia dash"),
	TEXT("Tasa recuperacion dash"),
	TEXT("Estabilidad"),
	TEXT("Dano"),
	TEXT("Velocidad proyectil"),
	TEXT("Disipacion"),
	TEXT("Capacidad calor"),
	TEXT("Alcance fijacion"),
	TEXT("Tasa adquisicion"),
};

// How a stat is shown: the format, whether the value is divided by H, and whether it is a rate shown as 1 / value.
struct FStatDisplay
{
	const TCHAR* Format;
	bool bPerHeight;
	bool bRate;
};

// Rows follow EKVMechStat order. Each format takes exactly one floating-point value, and its unit
// text has to agree with the two flags, since they decide what is divided or inverted before
// printing.
constexpr FStatDisplay StatDisplays[StatNum] = {
	{TEXT("%.1f PV"), false, false},
	{TEXT("%.2f H/s"), true, false},
	{TEXT("%.2f H/s2"), true, false},
	{TEXT("%.2f H/s2"), true, false},
	{TEXT("%.2f H"), true, false},
	{TEXT("%.2f H"), true, false},
	{TEXT("%.3f s"), false, true},
	{TEXT("%.2f factor"), false, false},
	{TEXT("%.2f PV/descarga"), false, false},
	{TEXT("%.2f H/s"), true, false},
	{TEXT("%.1f UC/s"), false, false},
	{TEXT("%.1f UC"), false, false},
	{TEXT("%.2f H"), true, false},
	{TEXT("%.3f s"), false, true},
};
const TCHAR* const UnknownStatFormat = TEXT("%.2f factor");
const TCHAR* const UnavailableRateText = TEXT("no disponible");

// Marks the build as refused without stopping the computation. A later failure replaces the
// message, so the text that remains is that of the last rule broken.
void Fail(FKVMechStats& Result, const FString& Message)
{
	Result.Valid = false;
	Result.Message = Message;
}

int32 ClampGeometry(int32 Geometry)
{
	return FMath::Clamp(Geometry, 0, EKVWeaponGeometry::Num - 1);
}

int32 ClampBehavior(int32 Behavior)
{
	return FMath::Clamp(Behavior, 0, EKVWeaponBehavior::Num - 1);
}

// Also filters out INDEX_NONE, which mod designs use for a stat they do not have.
bool IsStatIndex(int32 Stat)
{
	return Stat >= 0 && Stat < StatNum;
}

// Resolves the ids the build mounts against the owned copies. Only mounted ids are indexed (sorted), so a profile
// with many unmounted copies costs one binary search per copy. Among owned copies sharing an id the first in the
// owned list is the one found (a valid profile never holds two). Also keeps the used-id set of the build.
class FMountedCopyIndex
{
public:
	// The three arrays run in parallel by position, so they are sized only after the ids are
	// sorted and deduplicated. With no mounted mods they stay empty and lookups find nothing.
	FMountedCopyIndex(const FKVLoadout& Loadout, const TArray<FKVModCopy>& Copies)
	{
		for (const FKVSlot& Slot : Loadout.Slots)
		{
			MountedIds.Append(Slot.Mods);
		}
		if (MountedIds.IsEmpty())
		{
			return;
		}
		MountedIds.Sort();
		// std::unique only moves the repeats to the end of the sorted range; the erase removes
		// them. An id mounted twice therefore has one entry here, and the repeat is caught through
		// UsedIds instead.
		MountedIds.GetStdVector().erase(std::unique(MountedIds.begin(), MountedIds.end()), MountedIds.end());
		CopyOfId.Init(INDEX_NONE, MountedIds.Num());
		UsedIds.Init(0, MountedIds.Num());
		for (int32 Copy = 0; Copy < Copies.Num(); ++Copy)
		{
			const int32 Position = FindPosition(Copies[Copy].Id);
			// The second condition keeps the first owned copy when a later one carries the same
			// id.
			if (Position != INDEX_NONE && CopyOfId[Position] == INDEX_NONE)
			{
				CopyOfId[Position] = Copy;
			}
		}
	}

	// The owned copy with this id and whether the build already used the id; INDEX_NONE when no copy has it.
	int32 FindCopy(const FGuid& Id, bool& bOutAlreadyUsed) const
	{
		const int32 Position = FindPosition(Id);
		bOutAlreadyUsed = Position != INDEX_NONE && UsedIds[Position] != 0;
		return Position == INDEX_NONE ? INDEX_NONE : CopyOfId[Position];
	}

	// Called only once a copy has been accepted, so an id refused in one slot can still be used by
	// a later slot that allows it.
	void MarkUsed(const FGuid& Id)
	{
		const int32 Position = FindPosition(Id);
		if (Position != INDEX_NONE)
		{
			UsedIds[Position] = 1;
		}
	}

private:
	int32 FindPosition(const FGuid& Id) const
	{
		// The binary search relies on MountedIds being sorted. It returns the first id not less
		// than the one sought, so the equality test is needed to tell a match from a neighbour.
		const auto It = std::lower_bound(MountedIds.begin(), MountedIds.end(), Id);
		if (It == MountedIds.end() || *It != Id)
		{
			return INDEX_NONE;
		}
		return static_cast<int32>(It - MountedIds.begin());
	}

	TArray<FGuid> MountedIds; // every id any slot mounts, sorted, once each
	TArray<int32> CopyOfId;   // by position in MountedIds: the owned copy with that id, or INDEX_NONE
	TArray<uint8> UsedIds;    // by position in MountedIds: 1 once a slot has used the id
};

// The per-slot tables of one computation, stat by slot.
struct FSlotTables
{
	float Multipliers[StatNum][SlotNum];
	float Benefits[StatNum][SlotNum] = {};
	float Costs[StatNum][SlotNum] = {};

	// Multipliers are built up by multiplication and so must start at 1, while benefits and costs
	// are sums starting at 0.
	FSlotTables() { std::fill(&Multipliers[0][0], &Multipliers[0][0] + StatNum * SlotNum, 1.0f); }
};

// Scales the slot's weight rather than the whole stat. A runner thigh turns its 0.25 speed share
// into 0.325, so a pair lifts the speed total from 1 to 1.15.
void ApplyPieceMultipliers(FSlotTables& Tables, const FKVPieceDesign& Design, int32 DesignIndex, int32 Slot,
	int32 Revision)
{
	for (const FPieceMultiplier& Multiplier : PieceMultipliers)
	{
		if (Multiplier.Design == DesignIndex)
		{
			Tables.Multipliers[Multiplier.Stat][Slot] *= Multiplier.Factor;
		}
	}
	if (Revision >= 3)
	{
		for (const FVariantMultiplier& Multiplier : VariantMultipliers)
		{
			if (Multiplier.Variant == Design.Variant)
			{
				Tables.Multipliers[Multiplier.Stat][Slot] *= Multiplier.Factor;
			}
		}
	}
}

// Kind must be below FirstProtection because it indexes the eight-entry revision 1 tables. Amounts
// from several mods in one slot add up here without a limit; the caps are applied when the stats
// are summed.
void AddStatMod(FSlotTables& Tables, const FKVModDesign& Design, int32 Kind, int32 Slot, int32 Revision)
{
	const bool bFlatAmounts = Revision < 2;
	const float BenefitA = bFlatAmounts ? Revision1Benefits[Kind] : Design.BenefitA;
	const float BenefitB = bFlatAmounts ? Revision1Benefits[Kind] : Design.BenefitB;
	const float Cost = bFlatAmounts ? Revision1Costs[Kind] : Design.CostAmount;
	if (IsStatIndex(Design.BenefitStatA))
	{
		Tables.Benefits[Design.BenefitStatA][Slot] += BenefitA;
	}
	if (IsStatIndex(Design.BenefitStatB))
	{
		Tables.Benefits[Design.BenefitStatB][Slot] += BenefitB;
	}
	if (IsStatIndex(Design.CostStat))
	{
		Tables.Costs[Design.CostStat][Slot] += Cost;
	}
}

// Needs the height unit, weapon choice and hand tiers already stored in Result, so it runs after
// the slot loop.
void ComputeBaseValues(const FKVMechStats& Result, float (&OutBases)[StatNum])
{
	for (int32 Stat = 0; Stat < StatNum; ++Stat)
	{
		const FStatBase& Base = StatBases[Stat];
		OutBases[Stat] = Base.bTimesHeight ? Base.Factor * Result.HeightUnit : Base.Factor;
	}
	// Tiers stay at their defaults before revision 3. With both hands at tier 1 the factor is 1 +
	// 0.05 x 2 = 1.1, so a line and impact weapon goes from 36 to 39.6 damage.
	const float TierFactor = 1.0f + DamagePerHandTier * static_cast<float>(Result.GeometryTier + Result.BehaviorTier);
	OutBases[EKVMechStat::Damage] = WeaponDamage(Result.Geometry, Result.Behavior, Result.Revision) * TierFactor;
	OutBases[EKVMechStat::ProjectileSpeed] = Result.HeightUnit * ProjectileSpeedInH[ClampGeometry(Result.Geometry)];
}
} // namespace

// Most failures are recorded and the work goes on, so a refused build normally still carries
// computed stats. Valid must be checked before relying on them.
FKVMechStats ComputeMechStats(const FKVLoadout& Loadout, const TArray<FKVModCopy>& ModCopies)
{
	FKVMechStats Result;
	Result.Revision = Loadout.BalanceRevision;
	const int32 Revision = Result.Revision;
	// The one failure that returns at once, because the loops below index all 25 slots. The stats
	// keep their defaults.
	if (Loadout.Slots.Num() != SlotNum)
	{
		Fail(Result, MissingPiecesMessage);
		return Result;
	}

	// A NaN would pass through the clamp into every length; the unit keeps its default and the build is refused.
	if (FMath::IsFinite(Loadout.ReferenceHeight))
	{
		// A reference height of 200 gives H = 350. Finite sizes outside the limits are clamped
		// here, not refused.
		Result.HeightUnit = FMath::Clamp(Loadout.ReferenceHeight, MinReferenceHeight, MaxReferenceHeight) * MechScale;
	}
	else
	{
		Fail(Result, BadReferenceSizeMessage);
	}
	if (FMath::IsFinite(Loadout.ReferenceWidth))
	{
		Result.WidthUnit = FMath::Clamp(Loadout.ReferenceWidth, MinReferenceWidth, MaxReferenceWidth) * MechScale;
	}
	else
	{
		Fail(Result, BadReferenceSizeMessage);
	}

	FSlotTables Tables;
	FMountedCopyIndex CopyIndex(Loadout, ModCopies);
	const TArray<FKVPieceDesign>& PieceDesigns = GetPieceDesigns();
	const TArray<FKVModDesign>& ModDesigns = GetModDesigns();
	const int32 ModLimit = MaxModsPerPiece(Loadout);

	for (int32 Slot = 0; Slot < SlotNum; ++Slot)
	{
		const FKVSlot& SlotEntry = Loadout.Slots[Slot];
		const int32 DesignIndex = SlotEntry.Part;
		// The slot test also stops a valid design mounted in the wrong place, such as a right foot
		// in the left foot slot. The slot's mods are then skipped and their ids stay unused, while
		// its multipliers remain 1.
		if (!PieceDesigns.IsValidIndex(DesignIndex) || PieceDesigns[DesignIndex].Slot != Slot)
		{
			Fail(Result, IncompatiblePieceMessage);
			continue;
		}
		const FKVPieceDesign& Design = PieceDesigns[DesignIndex];
		ApplyPieceMultipliers(Tables, Design, DesignIndex, Slot, Revision);
		if (DesignIndex == EKVPieceDesign::TorsoGuard)
		{
			Result.Resistances[EKVElement::Earth] = TorsoGuardEarthResistance;
			Result.Resistances[EKVElement::Water] = TorsoGuardWaterResistance;
		}
		if (Slot == EKVBodySlot::HandLeft)
		{
			// The geometry counts under every revision; only the tier, and with it the damage
			// bonus, waits for revision 3.
			Result.Geometry = Design.Geometry;
			if (Revision >= 3)
			{
				Result.GeometryTier = Design.Tier;
			}
		}
		else if (Slot == EKVBodySlot::HandRight)
		{
			Result.Behavior = Design.Behavior;
			if (Revision >= 3)
			{
				Result.BehaviorTier = Design.Tier;
			}
		}

		// The excess mods are still processed below, so the refused build's stats include them.
		if (SlotEntry.Mods.Num() > ModLimit)
		{
			Fail(Result, FString::Printf(TooManyModsFormat, ModLimit));
		}
		for (const FGuid& ModId : SlotEntry.Mods)
		{
			bool bAlreadyUsed = false;
			const int32 CopyPosition = CopyIndex.FindCopy(ModId, bAlreadyUsed);
			// The -1 stands in for a missing copy so that ModCopies is never indexed with
			// INDEX_NONE.
			const int32 Kind = CopyPosition == INDEX_NONE ? -1 : ModCopies[CopyPosition].Kind;
			// The used check spans the whole build, so one copy cannot serve two slots. The kind
			// is validated before it indexes ModDesigns.
			if (CopyPosition == INDEX_NONE || bAlreadyUsed || !ModDesigns.IsValidIndex(Kind)
				|| !ModDesigns[Kind].AllowedSlots.Contains(Slot))
			{
				Fail(Result, BadModCopyMessage);
				continue;
			}
			CopyIndex.MarkUsed(ModId);
			// Protections are kept apart from stats: AddStatMod has no revision 1 amounts for
			// these kinds. The subtraction maps kinds 8 to 11 onto protections 0 to 3.
			if (Kind >= EKVModKind::FirstProtection)
			{
				Result.Protections[Kind - EKVModKind::FirstProtection] += ProtectionPerCopy;
			}
			else
			{
				AddStatMod(Tables, ModDesigns[Kind], Kind, Slot, Revision);
			}
		}
	}

	Result.GuardEnabled = Revision >= 3;
	Result.RadarEnabled = Revision >= 3;

	float Bases[StatNum] = {};
	ComputeBaseValues(Result, Bases);
	const float SlotBenefitCap = Revision >= 2 ? SlotBenefitCapFromRevision2 : SlotBenefitCapBeforeRevision2;

	// Single-precision sums in slot order 0..24: the last bits of every stat reach the run report.
	for (int32 Stat = 0; Stat < StatNum; ++Stat)
	{
		float WeightSum = 0.0f;
		float BenefitSum = 0.0f;
		float CostSum = 0.0f;
		for (int32 Slot = 0; Slot < SlotNum; ++Slot)
		{
			const float Weight = SlotWeights.Weights[Stat][Slot] * Tables.Multipliers[Stat][Slot];
			// The cap applies to the slot's summed benefit before weighting, so stacking mods in
			// one slot stops paying off at 0.6, or at 0.3 before revision 2.
			const float Benefit = FMath::Min(Tables.Benefits[Stat][Slot], SlotBenefitCap);
			const float Cost = Tables.Costs[Stat][Slot];
			WeightSum += Weight;
			BenefitSum += Benefit * Weight;
			CostSum += Cost * Weight;
			// Slots with no share in the stat are exempt. The tolerance matters when costs cancel
			// a slot exactly: ten costs of 0.1 add up to slightly more than 1 in single precision
			// and still pass. The negated comparison also refuses a NaN.
			if (SlotWeights.Weights[Stat][Slot] > 0.0f && !(Benefit + 1.0f - Cost >= -NegativeContributionTolerance))
			{
				Fail(Result, NegativeContributionMessage);
			}
		}
		// The stat with its pieces but without any mod benefit or cost.
		Result.PreCostStats[Stat] = Bases[Stat] * WeightSum;
		// The total cap scales with WeightSum, so better pieces also raise the room for mods. From
		// revision 2 a torso benefit of 0.6 on health weighs 0.6 x 0.6 = 0.36 and is cut to 0.3,
		// giving 130 health with otherwise plain pieces and no costs. Costs are subtracted after
		// the cap, so surplus benefit cannot absorb them.
		const float Value = Bases[Stat] * (WeightSum + FMath::Min(TotalBenefitCap * WeightSum, BenefitSum) - CostSum);
		Result.Stats[Stat] = Value;
		if (!(Value > MinStatValue))
		{
			Fail(Result, CostCancelsMessage);
		}
	}

	// Capped only after all slots have added their copies: three copies sum to 0.75 and end at
	// 0.5.
	for (float& Protection : Result.Protections)
	{
		Protection = FMath::Min(Protection, MaxProtection);
	}
	return Result;
}

// Checks the build without its mods, so one that passes here can still be refused by
// ComputeMechStats. The slot count is tested first because the final loop indexes all 25 entries.
bool IsLoadoutShapeValid(const FKVLoadout& Loadout)
{
	if (Loadout.Slots.Num() != SlotNum)
	{
		return false;
	}
	if (Loadout.Element < 0 || Loadout.Element >= EKVElement::Num)
	{
		return false;
	}
	if (Loadout.BalanceRevision < 1 || Loadout.BalanceRevision > 3)
	{
		return false;
	}
	if (!FMath::IsFinite(Loadout.ReferenceHeight) || !FMath::IsFinite(Loadout.ReferenceWidth))
	{
		return false;
	}
	if (!(Loadout.ReferenceHeight > 0.0f))
	{
		return false;
	}
	// Equal width and height are accepted. The negated comparison refuses zero and negative
	// widths.
	if (!(Loadout.ReferenceWidth > 0.0f) || Loadout.ReferenceWidth > Loadout.ReferenceHeight)
	{
		return false;
	}
	const TArray<FKVPieceDesign>& Designs = GetPieceDesigns();
	for (int32 Slot = 0; Slot < SlotNum; ++Slot)
	{
		const int32 Design = Loadout.Slots[Slot].Part;
		if (!Designs.IsValidIndex(Design) || Designs[Design].Slot != Slot)
		{
			return false;
		}
	}
	return true;
}

int32 MaxModsPerPiece(const FKVLoadout& Loadout)
{
	return Loadout.BalanceRevision < 3 ? ModLimitBeforeRevision3 : ModLimitFromRevision3;
}

// Compares two computed results and looks only at what the mod is meant to raise; its cost stat is
// ignored. A mod whose benefit is swallowed by a cap therefore counts as no improvement, like a
// third copy of one protection.
bool ModImproves(const FKVMechStats& Before, const FKVMechStats& After, int32 ModKind)
{
	const TArray<FKVModDesign>& Designs = GetModDesigns();
	if (!Designs.IsValidIndex(ModKind))
	{
		return false;
	}
	if (ModKind >= EKVModKind::FirstProtection)
	{
		const int32 Protection = ModKind - EKVModKind::FirstProtection;
		return After.Protections[Protection] - Before.Protections[Protection] > ImprovementThreshold;
	}
	// One improved stat is enough. The threshold is an absolute difference in the stat's own units
	// and keeps rounding noise from counting.
	for (const int32 Stat : {Designs[ModKind].BenefitStatA, Designs[ModKind].BenefitStatB})
	{
		if (IsStatIndex(Stat) && After.Stats[Stat] - Before.Stats[Stat] > ImprovementThreshold)
		{
			return true;
		}
	}
	return false;
}

// Returns the factor to multiply damage by. A hit counts as frontal when HitDirection points the
// same way as Facing, within 60 degrees on the horizontal plane; height differences do not matter.
float FrontalGuardFactor(float GuardSeconds, const FVector& Facing, const FVector& HitDirection)
{
	// Written as a negation so that a NaN time counts as no guard.
	if (!(GuardSeconds > 0.0f))
	{
		return 1.0f;
	}
	if (FMath::Abs(HitDirection.X) <= NearlyZeroComponent && FMath::Abs(HitDirection.Y) <= NearlyZeroComponent
		&& FMath::Abs(HitDirection.Z) <= NearlyZeroComponent)
	{
		return 1.0f;
	}
	// GetSafeNormal2D gives the zero vector for a horizontal part shorter than 1e-4.
	const FVector FacingFlat = Facing.GetSafeNormal2D();
	const FVector HitFlat = HitDirection.GetSafeNormal2D();
	// At 45 degrees off the dot product is about 0.71 and the factor is 0.6; at 70 degrees it is
	// about 0.34 and the hit keeps full damage. A purely vertical hit flattens to zero, gives 0
	// and is not reduced.
	return FVector::DotProduct(FacingFlat, HitFlat) >= GuardConeMinDot ? GuardedDamageFactor : 1.0f;
}

float WeaponDamage(int32 Geometry, int32 Behavior, int32 Revision)
{
	const int32 GeometryIndex = ClampGeometry(Geometry);
	const bool bOldFan = GeometryIndex == EKVWeaponGeometry::Fan && Revision < 2;
	const float GeometryValue = bOldFan ? FanDamageBeforeRevision2 : GeometryDamage[GeometryIndex];
	return GeometryValue * BehaviorDamageFactor[ClampBehavior(Behavior)];
}

// Follows the same pattern as WeaponDamage: a piercing fan heats 16 x 1.2 = 19.2 under revision 1
// and 15 x 1.2 = 18 later.
float WeaponHeat(int32 Geometry, int32 Behavior, int32 Revision)
{
	const int32 GeometryIndex = ClampGeometry(Geometry);
	const bool bOldFan = GeometryIndex == EKVWeaponGeometry::Fan && Revision < 2;
	const float GeometryValue = bOldFan ? FanHeatBeforeRevision2 : GeometryHeat[GeometryIndex];
	return GeometryValue * BehaviorHeatFactor[ClampBehavior(Behavior)];
}

// Seconds, set by the geometry alone; the behaviour has no influence.
float WeaponInterval(int32 Geometry, int32 Revision)
{
	const int32 GeometryIndex = ClampGeometry(Geometry);
	if (GeometryIndex == EKVWeaponGeometry::Fan && Revision < 2)
	{
		return FanIntervalSecondsBeforeRevision2;
	}
	return GeometryIntervalSeconds[GeometryIndex];
}

// The result is in multiples of H, so callers need the height unit to get world units. Geometries
// other than line and fan take the area range.
float WeaponRange(int32 Geometry, int32 Revision)
{
	if (Geometry == EKVWeaponGeometry::Line)
	{
		return LineRangeInH;
	}
	if (Geometry == EKVWeaponGeometry::Fan)
	{
		return Revision < 2 ? FanRangeInHBeforeRevision2 : FanRangeInH;
	}
	return AreaRangeInH;
}

FString GetStatName(int32 Stat)
{
	return FString(StatNameTexts[FMath::Clamp(Stat, 0, StatNum - 1)]);
}

// Value is in world units, as ComputeMechStats produces it, and HeightUnit should be that same
// result's unit. A speed of 525 with H = 350 prints as "1.50 H/s".
FString FormatStat(int32 Stat, float Value, float HeightUnit)
{
	if (!IsStatIndex(Stat))
	{
		return FString::Printf(UnknownStatFormat, static_cast<double>(Value));
	}
	const FStatDisplay& Display = StatDisplays[Stat];
	if (Display.bRate)
	{
		// A rate of zero, below zero or NaN has no meaningful duration, so a text replaces the
		// division. A dash recovery rate of 0.5 prints as "2.000 s".
		if (!(Value > 0.0f))
		{
			return FString(UnavailableRateText);
		}
		return FString::Printf(Display.Format, static_cast<double>(1.0f / Value));
	}
	if (Display.bPerHeight)
	{
		// Also catches a NaN unit, which would otherwise print "nan".
		const float Divisor = HeightUnit > 1.0f ? HeightUnit : 1.0f;
		return FString::Printf(Display.Format, static_cast<double>(Value / Divisor));
	}
	return FString::Printf(Display.Format, static_cast<double>(Value));
}
