/*
 * Checks the mech stat calculation and its small helpers against hand-worked tables, exact float
 * bits, random builds and an exhaustive sweep. A typical test starts from an FBuild, which fills a
 * loadout with the 25 base designs, swaps pieces or mounts owned mod copies on it, then calls
 * Compute and compares the returned FKVMechStats with expected numbers. The helper functions for
 * weapons, names and formatting go through one parameterised table instead. Tests share only
 * constants, so they can run in any order. Within one test, changes to a build count only if they
 * come before the Compute call that should see them.
 */
#include "Korvanthel/Data/KVMechStats.h"

#include "Core/Vector.h"

#include "Korvanthel/Data/KVCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace
{
// Weighted sums of shares like 0.075 + 0.075 + 0.1 + 0.6 + 0.15 land within a few float steps of the exact value.
constexpr float RelativeTolerance = 1.e-5f;
// Stats above the benefit cap may still differ from 1.3 x pre-cost by the rounding of the last products.
constexpr float CapRoundingSlack = 1.e-6f;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Infinity = std::numeric_limits<float>::infinity();

// Every stat of the 25 base designs at reference height 200 (H 350).
constexpr float BaseValues[EKVMechStat::Num] = {
	100.0f,
	525.0f,
	1400.0f,
	2100.0f,
	175.0f,
	262.5f,
	0.5f,
	1.0f,
	36.0f,
	4200.0f,
	20.0f,
	100.0f,
	2100.0f,
	4.0f,
};

// Messages are compared as whole strings, so a wording change in the calculation must be matched
// here, down to the missing accents.
const std::string MissingPieces = "Faltan piezas del mecha";
const std::string IncompatiblePiece = "Pieza incompatible";
const std::string BadCopy = "Copia ausente, repetida o incompatible";
const std::string NegativeContribution = "Aporte negativo en una pieza";
const std::string CostCancels = "Un coste anula una funcion necesaria (por ejemplo, dash)";
const std::string BadReferenceSize = "Medidas de referencia no validas";

// Converts to std::string so that comparisons work on content and a failing check prints readable
// text.
std::string Utf8(const FString& Text)
{
	return Text.ToUtf8();
}

// The allowed error grows with the expected value: 2100 accepts about 0.021 either way. An
// expected value of zero leaves no tolerance at all, so the result must then be exactly zero.
void ExpectNearRelative(float Actual, float Expected)
{
	EXPECT_NEAR(Actual, Expected, std::fabs(Expected) * RelativeTolerance);
}

// A build of the 25 base designs plus the owned mod copies its slot ids refer to.
struct FBuild
{
	FKVLoadout Loadout;
	TArray<FKVModCopy> Copies;
	// Goes into the last field of each copy id. It only grows, so two copies made by the same
	// build never share an id unless a test reuses one on purpose.
	uint32 NextCopyNumber = 1;

	// Base designs have the same number as the slot they fit, so writing the slot index as the
	// part gives a complete base build. Sizes of 200 and 90 become units of 350 and 157.5, the
	// scale that BaseValues assumes.
	explicit FBuild(int32 Revision = 3)
	{
		Loadout.BalanceRevision = Revision;
		Loadout.ReferenceHeight = 200.0f;
		Loadout.ReferenceWidth = 90.0f;
		for (int32 Slot = 0; Slot < EKVBodySlot::Num; ++Slot)
		{
			FKVSlot& Entry = Loadout.Slots.AddDefaulted_GetRef();
			Entry.Part = Slot;
			Entry.PieceId = FGuid(0x50494543u, 0, 0, static_cast<uint32>(Slot + 1));
		}
	}

	// Accepts any design number unchecked, which lets failure tests store -1 or 99999. The slot
	// itself must exist, since it indexes the array directly.
	FBuild& SetPart(int32 Slot, int32 Design)
	{
		Loadout.Slots[Slot].Part = Design;
		return *this;
	}

	// Owns a new copy of Kind and mounts it on Slot.
	FGuid Mount(int32 Slot, int32 Kind)
	{
		// Neither the slot's mod limit nor the fit of the kind is checked here. Breaking those
		// rules is left possible so that Compute can be seen to refuse the build.
		const FGuid Id = Own(Kind);
		Loadout.Slots[Slot].Mods.Add(Id);
		return Id;
	}

	FBuild& MountMany(int32 Slot, int32 Kind, int32 Count)
	{
		for (int32 Index = 0; Index < Count; ++Index)
		{
			Mount(Slot, Kind);
		}
		return *this;
	}

	// Adds a copy to the inventory without mounting it. The id is returned by value because the
	// reference into Copies may dangle once a later addition makes the array grow.
	FGuid Own(int32 Kind)
	{
		FKVModCopy& Copy = Copies.AddDefaulted_GetRef();
		Copy.Id = FGuid(0x4D4F4421u, 0, 0, NextCopyNumber++);
		Copy.Kind = Kind;
		return Copy.Id;
	}

	// Recalculates from the current loadout and copies on each call and keeps no result, so a test
	// can compute, mount one more mod and compute again to compare the two.
	FKVMechStats Compute() const { return ComputeMechStats(Loadout, Copies); }
};

TEST(KVMechStats, BaseBuildGivesEveryStatItsBaseValue)
{
	const FKVMechStats Stats = FBuild(3).Compute();
	EXPECT_TRUE(Stats.Valid);
	EXPECT_EQ(Utf8(Stats.Message), "");
	EXPECT_EQ(Stats.Revision, 3);
	EXPECT_EQ(Stats.HeightUnit, 350.0f);
	EXPECT_EQ(Stats.WidthUnit, 157.5f);
	EXPECT_EQ(Stats.Geometry, 0);
	EXPECT_EQ(Stats.Behavior, 0);
	EXPECT_EQ(Stats.GeometryTier, 0);
	EXPECT_EQ(Stats.BehaviorTier, 0);
	EXPECT_TRUE(Stats.GuardEnabled);
	EXPECT_TRUE(Stats.RadarEnabled);
	for (int32 Stat = 0; Stat < EKVMechStat::Num; ++Stat)
	{
		SCOPED_TRACE(Utf8(GetStatName(Stat)));
		ExpectNearRelative(Stats.Stats[Stat], BaseValues[Stat]);
		// Exact equality is intended: with no mods mounted, the final stat must be the pre-cost
		// value untouched, without even a rounding step between them.
		EXPECT_EQ(Stats.PreCostStats[Stat], Stats.Stats[Stat]);
	}
	for (const float Protection : Stats.Protections)
	{
		EXPECT_EQ(Protection, 0.0f);
	}
	for (const float Resistance : Stats.Resistances)
	{
		EXPECT_EQ(Resistance, 0.0f);
	}
}

// With one copy, braking goes from 2100 to 2320.5 (x 1.105), acceleration from 1400 to 1463 (x
// 1.045) and dash distance from 262.5 down to 252 (x 0.96). Pre-cost values must match the base
// build exactly, which shows that they reflect the pieces alone and leave mods out.
TEST(KVMechStats, OneSoleModTradesDashDistanceForBrakingAndAcceleration)
{
	const FKVMechStats Base = FBuild(3).Compute();
	FBuild Build(3);
	Build.Mount(EKVBodySlot::SoleLeft, 0);
	const FKVMechStats Stats = Build.Compute();
	EXPECT_TRUE(Stats.Valid);
	ExpectNearRelative(Stats.Stats[EKVMechStat::Braking], 2320.5f);
	ExpectNearRelative(Stats.Stats[EKVMechStat::Acceleration], 1463.0f);
	ExpectNearRelative(Stats.Stats[EKVMechStat::DashDistance], 252.0f);
	for (int32 Stat = 0; Stat < EKVMechStat::Num; ++Stat)
	{
		SCOPED_TRACE(Utf8(GetStatName(Stat)));
		EXPECT_EQ(Stats.PreCostStats[Stat], Base.PreCostStats[Stat]);
		// The other stats are compared exactly, so a mod that touches a stat it does not name
		// fails even if the change is a single float step.
		if (Stat != EKVMechStat::Braking && Stat != EKVMechStat::Acceleration && Stat != EKVMechStat::DashDistance)
		{
			EXPECT_EQ(Stats.Stats[Stat], Base.Stats[Stat]);
		}
	}
}

TEST(KVMechStats, RevisionDecidesAbilitiesFanDamageAndHandTiers)
{
	struct FRevisionCase
	{
		const char* Name;
		int32 Revision;
		int32 LeftDesign;
		int32 RightDesign;
		float Damage;
		float ProjectileSpeed;
		bool bAbilities;
		int32 GeometryTier;
		int32 BehaviorTier;
	};
	// Damage is a geometry value times a behaviour factor times 1.05 for one upgraded hand or 1.1
	// for two. Area with brake gives 42 x 0.8 = 33.6, and both upgrades make it 36.96. Projectile
	// speed is 12, 9 or 7 times the height unit of 350, hence 4200, 3150 and 2450. Fan damage
	// rises from 36 to 42 at revision 2, while tiers and abilities count only at revision 3.
	const FRevisionCase Cases[] = {
		{"Revision1Line", 1, 19, 20, 36.0f, 4200.0f, false, 0, 0},
		{"Revision1Fan", 1, 25, 20, 36.0f, 3150.0f, false, 0, 0},
		{"Revision2Line", 2, 19, 20, 36.0f, 4200.0f, false, 0, 0},
		{"Revision2Fan", 2, 25, 20, 42.0f, 3150.0f, false, 0, 0},
		{"Revision3Line", 3, 19, 20, 36.0f, 4200.0f, true, 0, 0},
		{"Revision3Fan", 3, 25, 20, 42.0f, 3150.0f, true, 0, 0},
		{"Revision3AreaPierce", 3, 26, 27, 35.7f, 2450.0f, true, 0, 0},
		{"Revision3LeftUpgraded", 3, 34, 20, 37.8f, 4200.0f, true, 1, 0},
		{"Revision3BothUpgraded", 3, 34, 37, 39.6f, 4200.0f, true, 1, 1},
		{"Revision3AreaBrakeBothUpgraded", 3, 36, 39, 36.96f, 2450.0f, true, 1, 1},
		{"Revision2IgnoresTiers", 2, 34, 37, 36.0f, 4200.0f, false, 0, 0},
	};
	for (const FRevisionCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FBuild Build(Case.Revision);
		Build.SetPart(EKVBodySlot::HandLeft, Case.LeftDesign).SetPart(EKVBodySlot::HandRight, Case.RightDesign);
		const FKVMechStats Stats = Build.Compute();
		EXPECT_TRUE(Stats.Valid);
		EXPECT_EQ(Stats.Revision, Case.Revision);
		ExpectNearRelative(Stats.Stats[EKVMechStat::Damage], Case.Damage);
		ExpectNearRelative(Stats.Stats[EKVMechStat::ProjectileSpeed], Case.ProjectileSpeed);
		EXPECT_EQ(Stats.GuardEnabled, Case.bAbilities);
		EXPECT_EQ(Stats.RadarEnabled, Case.bAbilities);
		EXPECT_EQ(Stats.GeometryTier, Case.GeometryTier);
		EXPECT_EQ(Stats.BehaviorTier, Case.BehaviorTier);
		// Geometry and behaviour are looked up in the catalogue by design number, so they are
		// expected even at revisions that ignore the hand's tier.
		EXPECT_EQ(Stats.Geometry, GetPieceDesigns()[Case.LeftDesign].Geometry);
		EXPECT_EQ(Stats.Behavior, GetPieceDesigns()[Case.RightDesign].Behavior);
	}
}

TEST(KVMechStats, SpecialPiecesScaleTheirSlotShare)
{
	struct FPieceCase
	{
		const char* Name;
		int32 Revision;
		std::vector<std::pair<int32, int32>> Parts;    // slot, design
		std::vector<std::pair<int32, float>> Expected; // stat, value (stats not listed keep their base value)
	};
	// Each value is the base stat scaled by the piece's effect: the runner thighs give 525 x 1.15
	// = 603.75 speed and the radiator pack 525 x 0.9125 = 479.0625. The last case lists no changes
	// because foot variants at revision 2 are still accepted but behave like the base feet.
	const FPieceCase Cases[] = {
		{"ThighRunners", 3, {{6, 29}, {7, 30}},
			{{EKVMechStat::Speed, 603.75f}, {EKVMechStat::Acceleration, 1512.0f}, {EKVMechStat::Health, 92.5f}}},
		{"TorsoGuard", 3, {{10, 31}}, {{EKVMechStat::Health, 115.0f}, {EKVMechStat::Acceleration, 1295.0f}}},
		{"AcquisitionHead", 3, {{22, 32}},
			{{EKVMechStat::LockRange, 2625.0f}, {EKVMechStat::AcquisitionRate, 4.8f}, {EKVMechStat::Health, 95.5f}}},
		{"RadiatorPack", 3, {{24, 33}},
			{{EKVMechStat::HeatCapacity, 120.0f}, {EKVMechStat::Dissipation, 22.0f}, {EKVMechStat::Speed, 479.0625f}}},
		{"AgileFeet", 3, {{2, 40}, {3, 41}}, {{EKVMechStat::DashDistance, 315.0f}, {EKVMechStat::Jump, 140.0f}}},
		{"JumpFeet", 3, {{2, 42}, {3, 43}}, {{EKVMechStat::Jump, 245.0f}, {EKVMechStat::DashDistance, 236.25f}}},
		{"FootVariantsNeedRevision3", 2, {{2, 40}, {3, 43}}, {}},
	};
	for (const FPieceCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FBuild Build(Case.Revision);
		for (const std::pair<int32, int32>& Part : Case.Parts)
		{
			Build.SetPart(Part.first, Part.second);
		}
		const FKVMechStats Stats = Build.Compute();
		EXPECT_TRUE(Stats.Valid);
		for (int32 Stat = 0; Stat < EKVMechStat::Num; ++Stat)
		{
			SCOPED_TRACE(Utf8(GetStatName(Stat)));
			// Starting from the base value means unlisted stats are checked too, so a piece that
			// leaks into another stat is caught.
			float Expected = BaseValues[Stat];
			for (const std::pair<int32, float>& Entry : Case.Expected)
			{
				Expected = Entry.first == Stat ? Entry.second : Expected;
			}
			ExpectNearRelative(Stats.Stats[Stat], Expected);
			EXPECT_EQ(Stats.PreCostStats[Stat], Stats.Stats[Stat]);
		}
	}
}

// Only elements 0 and 2 move, by +0.1 and -0.1. The values are compared exactly, so they must
// arrive as the same float constants and not as a rounded sum.
TEST(KVMechStats, TorsoGuardGivesEarthResistanceAndWaterWeakness)
{
	const FKVMechStats Stats = FBuild(3).SetPart(EKVBodySlot::Torso, 31).Compute();
	const float Expected[EKVElement::Num] = {0.1f, 0.0f, -0.1f, 0.0f, 0.0f, 0.0f};
	for (int32 Element = 0; Element < EKVElement::Num; ++Element)
	{
		EXPECT_EQ(Stats.Resistances[Element], Expected[Element]) << "element " << Element;
	}
}

TEST(KVMechStats, ReferenceSizesAreClampedThenScaled)
{
	struct FSizeCase
	{
		float Height;
		float Width;
		float HeightUnit;
		float WidthUnit;
	};
	// Units are the clamped size times 1.75. A height of 50 is raised to 100 and gives 175, and
	// 1000 is lowered to 800 and gives 1400. Widths are held between 50 and 350, so 10 gives 87.5
	// and 400 gives 612.5. Out-of-range sizes still leave the build valid.
	const FSizeCase Cases[] = {
		{200.0f, 90.0f, 350.0f, 157.5f},
		{50.0f, 10.0f, 175.0f, 87.5f},
		{1000.0f, 400.0f, 1400.0f, 612.5f},
		{300.0f, 70.0f, 525.0f, 122.5f},
	};
	for (const FSizeCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << Case.Height << " x " << Case.Width);
		FBuild Build(3);
		Build.Loadout.ReferenceHeight = Case.Height;
		Build.Loadout.ReferenceWidth = Case.Width;
		const FKVMechStats Stats = Build.Compute();
		EXPECT_TRUE(Stats.Valid);
		EXPECT_EQ(Stats.HeightUnit, Case.HeightUnit);
		EXPECT_EQ(Stats.WidthUnit, Case.WidthUnit);
		// Speed is 1.5 height units, so it follows the clamped height: 262.5 at a unit of 175 and
		// 2100 at 1400. BaseValues cannot be used here because it holds only for a unit of 350.
		ExpectNearRelative(Stats.Stats[EKVMechStat::Speed], 1.5f * Case.HeightUnit);
	}
}

// Checking goes on after a failure and each new failure overwrites the message. Sizes come first,
// then the slots in index order, then the check for cancelled stats, so the message tells which
// failure was found last and not which is the most serious.
TEST(KVMechStats, FailuresLeaveTheLastMessageFound)
{
	struct FFailureCase
	{
		const char* Name;
		std::function<void(FBuild&)> Setup;
		bool bValid;
		std::string Message;
	};
	// The revision is read when the stats are computed, not when mods are mounted, so a setup may
	// change it before or after mounting. Six mods on one part break the limit of 5 at revision 3
	// but fit the limit of 10 at revision 2. The id made of four nines never matches an owned
	// copy, because ids from Own start with a different first field.
	const FFailureCase Cases[] = {
		{"PieceOfAnotherSlot", [](FBuild& B) { B.SetPart(5, 0); }, false, IncompatiblePiece},
		{"DesignPastTheCatalogue", [](FBuild& B) { B.SetPart(3, 99999); }, false, IncompatiblePiece},
		{"NegativeDesign", [](FBuild& B) { B.SetPart(0, -1); }, false, IncompatiblePiece},
		{"SixModsAtRevision3", [](FBuild& B) { B.MountMany(4, 8, 6); }, false, "Mas de 5 mods en una parte"},
		{"FiveModsAtRevision3", [](FBuild& B) { B.MountMany(4, 8, 5); }, true, ""},
		{"SixModsAtRevision2",
			[](FBuild& B)
			{
				B.Loadout.BalanceRevision = 2;
				B.MountMany(4, 8, 6);
			},
			true, ""},
		{"ElevenModsAtRevision2",
			[](FBuild& B)
			{
				B.Loadout.BalanceRevision = 2;
				B.MountMany(4, 8, 11);
			},
			false, "Mas de 10 mods en una parte"},
		{"AbsentCopy", [](FBuild& B) { B.Loadout.Slots[0].Mods.Add(FGuid(9, 9, 9, 9)); }, false, BadCopy},
		{"ModOnASlotItDoesNotFit", [](FBuild& B) { B.Mount(2, 0); }, false, BadCopy},
		{"CopyKindPastTheCatalogue", [](FBuild& B) { B.Mount(0, 12); }, false, BadCopy},
		{"NegativeCopyKind", [](FBuild& B) { B.Mount(0, -1); }, false, BadCopy},
		{"SameIdTwiceOnOneSlot",
			[](FBuild& B)
			{
				const FGuid Id = B.Mount(0, 0);
				B.Loadout.Slots[0].Mods.Add(Id);
			},
			false, BadCopy},
		{"ModsOfAnIncompatibleSlotAreNotRead",
			[](FBuild& B)
			{
				// Were the mods of this slot read as well, the unknown id would replace the
				// message with the bad copy one. Keeping the piece message proves that the slot is
				// skipped after its piece is refused.
				B.SetPart(5, 0);
				B.Loadout.Slots[5].Mods.Add(FGuid(9, 9, 9, 9));
			},
			false, IncompatiblePiece},
		{"LaterSlotFailureWins",
			[](FBuild& B)
			{
				// Slot 5 fails on its piece and slot 10 on its mod, so the later slot's message
				// remains. The next case swaps the kinds of failure to show that slot order
				// decides, not the kind.
				B.SetPart(5, 0);
				B.Loadout.Slots[10].Mods.Add(FGuid(9, 9, 9, 9));
			},
			false, BadCopy},
		{"EarlierSlotFailureIsReplaced",
			[](FBuild& B)
			{
				B.Loadout.Slots[0].Mods.Add(FGuid(9, 9, 9, 9));
				B.SetPart(5, 0);
			},
			false, IncompatiblePiece},
		{"FiveQuarterCostCopiesInvertThePelvis", [](FBuild& B) { B.MountMany(8, 3, 5); }, false, NegativeContribution},
		{"FourQuarterCostCopiesStayPositive", [](FBuild& B) { B.MountMany(8, 3, 4); }, true, ""},
		{"DashRecoveryCancelledAfterTheNegativeShare",
			[](FBuild& B)
			{
				// Revision 2 is needed to mount ten copies per foot without hitting the mod limit.
				// Both feet then turn negative, and the final check on the summed dash recovery
				// replaces that earlier message.
				B.Loadout.BalanceRevision = 2;
				B.MountMany(2, 1, 10);
				B.MountMany(3, 1, 10);
			},
			false, CostCancels},
		{"NonFiniteHeight", [](FBuild& B) { B.Loadout.ReferenceHeight = NaN; }, false, BadReferenceSize},
		{"InfiniteWidth", [](FBuild& B) { B.Loadout.ReferenceWidth = Infinity; }, false, BadReferenceSize},
		{"BadSizeThenBadPiece",
			[](FBuild& B)
			{
				// The piece message must survive, which shows that a bad size does not stop the
				// slots from being checked.
				B.Loadout.ReferenceHeight = NaN;
				B.SetPart(0, 1);
			},
			false, IncompatiblePiece},
	};
	for (const FFailureCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FBuild Build(3);
		Case.Setup(Build);
		const FKVMechStats Stats = Build.Compute();
		EXPECT_EQ(Stats.Valid, Case.bValid);
		EXPECT_EQ(Utf8(Stats.Message), Case.Message);
		for (int32 Stat = 0; Stat < EKVMechStat::Num; ++Stat)
		{
			// Refused builds are held to this as well, including those with NaN or infinite sizes,
			// so a bad input must not leak into the stats.
			EXPECT_TRUE(std::isfinite(Stats.Stats[Stat])) << "stat " << Stat;
		}
	}
}

// A wrong slot count stops the work before anything else is read. The height of 300 would give a
// unit of 525, yet the default 350 is reported, health stays 0 and the guard stays off despite
// revision 3. Only the revision is carried over. Counts on both sides of 25 are tried because an
// extra slot is refused just like a missing one.
TEST(KVMechStats, BuildWithoutTwentyFiveSlotsReturnsAtOnce)
{
	for (const int32 SlotCount : {0, 24, 26})
	{
		SCOPED_TRACE(testing::Message() << SlotCount << " slots");
		FBuild Build(3);
		Build.Loadout.ReferenceHeight = 300.0f;
		Build.Loadout.Slots.SetNum(SlotCount);
		const FKVMechStats Stats = Build.Compute();
		EXPECT_FALSE(Stats.Valid);
		EXPECT_EQ(Utf8(Stats.Message), MissingPieces);
		EXPECT_EQ(Stats.Revision, 3);
		EXPECT_EQ(Stats.HeightUnit, 350.0f);
		EXPECT_EQ(Stats.WidthUnit, 157.5f);
		EXPECT_FALSE(Stats.GuardEnabled);
		EXPECT_EQ(Stats.Stats[EKVMechStat::Health], 0.0f);
	}
}

// A bad size affects its own axis alone: with a NaN height the width of 70 still gives 122.5, and
// with an infinite width the height of 300 still gives 525. The build is invalid, but stats are
// still worked out from the default, so speed is 1.5 x 350 = 525.
TEST(KVMechStats, NonFiniteReferenceSizeKeepsTheDefaultUnitOfThatAxisOnly)
{
	FBuild Build(3);
	Build.Loadout.ReferenceHeight = NaN;
	Build.Loadout.ReferenceWidth = 70.0f;
	const FKVMechStats Tall = Build.Compute();
	EXPECT_FALSE(Tall.Valid);
	EXPECT_EQ(Tall.HeightUnit, 350.0f);
	EXPECT_EQ(Tall.WidthUnit, 122.5f);
	ExpectNearRelative(Tall.Stats[EKVMechStat::Speed], 525.0f);

	Build.Loadout.ReferenceHeight = 300.0f;
	Build.Loadout.ReferenceWidth = -Infinity;
	const FKVMechStats Wide = Build.Compute();
	EXPECT_FALSE(Wide.Valid);
	EXPECT_EQ(Utf8(Wide.Message), BadReferenceSize);
	EXPECT_EQ(Wide.HeightUnit, 525.0f);
	EXPECT_EQ(Wide.WidthUnit, 157.5f);
}

// The second mount of the same id makes the build invalid but adds neither benefit nor cost. The
// stats must therefore equal, bit for bit in value, those of a build holding the copy once.
TEST(KVMechStats, RepeatedIdCountsOnlyOnItsFirstSlot)
{
	FBuild Single(3);
	Single.Mount(EKVBodySlot::SoleLeft, 0);
	const FKVMechStats Expected = Single.Compute();

	FBuild Repeated(3);
	const FGuid Id = Repeated.Mount(EKVBodySlot::SoleLeft, 0);
	Repeated.Loadout.Slots[EKVBodySlot::SoleRight].Mods.Add(Id);
	const FKVMechStats Stats = Repeated.Compute();
	EXPECT_FALSE(Stats.Valid);
	EXPECT_EQ(Utf8(Stats.Message), BadCopy);
	for (int32 Stat = 0; Stat < EKVMechStat::Num; ++Stat)
	{
		EXPECT_EQ(Stats.Stats[Stat], Expected.Stats[Stat]) << Utf8(GetStatName(Stat));
	}
}

// If the lookup took the later entry, kind 0 would not fit the head and the build would be
// refused. Staying valid with a longer lock range shows that the first owned entry is used.
TEST(KVMechStats, OwnedCopiesSharingAnIdResolveToTheFirst)
{
	FBuild Build(3);
	const FGuid Id = Build.Mount(EKVBodySlot::Head, 6);
	FKVModCopy Second;
	Second.Id = Id;
	Second.Kind = 0; // would not fit the head
	Build.Copies.Add(Second);
	const FKVMechStats Stats = Build.Compute();
	EXPECT_TRUE(Stats.Valid);
	EXPECT_GT(Stats.Stats[EKVMechStat::LockRange], BaseValues[EKVMechStat::LockRange]);
}

// Kinds 8 to 11 feed protections 0 to 3. Copies add up across slots before the cap applies, so two
// on one knee and one on the other make 0.75 and are cut to 0.5. Exact comparison works because
// 0.25 and 0.5 have exact float forms.
TEST(KVMechStats, ProtectionsAddAQuarterPerCopyUpToHalf)
{
	struct FProtectionCase
	{
		const char* Name;
		std::vector<std::pair<int32, int32>> Mounts; // slot, kind
		float Expected[EKVModKind::NumProtections];
	};
	const FProtectionCase Cases[] = {
		{"OneKnee", {{4, 8}}, {0.25f, 0.0f, 0.0f, 0.0f}},
		{"BothKnees", {{4, 8}, {5, 8}}, {0.5f, 0.0f, 0.0f, 0.0f}},
		{"ThreeKneesStopAtHalf", {{4, 8}, {5, 8}, {4, 8}}, {0.5f, 0.0f, 0.0f, 0.0f}},
		{"ElbowNeckBack", {{15, 9}, {21, 10}, {23, 11}, {23, 11}}, {0.0f, 0.25f, 0.25f, 0.5f}},
	};
	for (const FProtectionCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FBuild Build(3);
		for (const std::pair<int32, int32>& Mount : Case.Mounts)
		{
			Build.Mount(Mount.first, Mount.second);
		}
		const FKVMechStats Stats = Build.Compute();
		EXPECT_TRUE(Stats.Valid);
		for (int32 Protection = 0; Protection < EKVModKind::NumProtections; ++Protection)
		{
			EXPECT_EQ(Stats.Protections[Protection], Case.Expected[Protection]) << "protection " << Protection;
		}
	}
}

// Compares two results that differ by one mounted copy and asks whether that kind's benefit rose.
// Only the benefit matters: a capped copy still adds its cost, yet counts as no improvement. For
// the sole mod the cap is reached with the second copy at revision 3 and with the fourth at
// revision 1.
TEST(KVMechStats, ModImprovesUntilTheCapsBite)
{
	struct FImproveCase
	{
		const char* Name;
		int32 Revision;
		int32 Slot;
		int32 Kind;
		int32 CopiesBefore;
		bool bExpected;
	};
	const FImproveCase Cases[] = {
		{"FirstSoleCopy", 3, 0, 0, 0, true},
		{"SecondSoleCopyReachesTheSlotCap", 3, 0, 0, 1, true},
		{"ThirdSoleCopyAddsNothing", 3, 0, 0, 2, false},
		{"Revision1FourthCopyStillHelps", 1, 0, 0, 3, true},
		{"Revision1FifthCopyIsCapped", 1, 0, 0, 4, false},
		{"SecondHandCopyStillRaisesProjectileSpeed", 3, 19, 5, 1, true},
		{"SecondKneeProtection", 3, 4, 8, 1, true},
		{"ThirdKneeProtectionIsCapped", 3, 4, 8, 2, false},
	};
	for (const FImproveCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FBuild Build(Case.Revision);
		Build.MountMany(Case.Slot, Case.Kind, Case.CopiesBefore);
		const FKVMechStats Before = Build.Compute();
		Build.Mount(Case.Slot, Case.Kind);
		const FKVMechStats After = Build.Compute();
		EXPECT_EQ(ModImproves(Before, After, Case.Kind), Case.bExpected);
	}

	// Only a knee protection is added between these two results, so asking about kind 9 must give
	// false even though the build did change. Kinds outside the catalogue, on either side, give
	// false too.
	FBuild Build(3);
	const FKVMechStats Before = Build.Compute();
	Build.Mount(4, 8);
	const FKVMechStats After = Build.Compute();
	EXPECT_FALSE(ModImproves(Before, After, 12));
	EXPECT_FALSE(ModImproves(Before, After, -1));
	EXPECT_FALSE(ModImproves(Before, After, 9)) << "a different protection did not rise";
}

// This check is stricter than the stat calculation, which clamps small sizes instead of refusing
// them. Elements run from 0 to 5, revisions from 1 to 3 and designs up to 43; sizes must be finite
// and above zero, and the width may equal the height but not pass it. It receives only the
// loadout, so it cannot tell whether the mounted mods are owned.
TEST(KVMechStats, ShapeCheckRefusesEveryMalformedBuild)
{
	struct FShapeCase
	{
		const char* Name;
		std::function<void(FKVLoadout&)> Setup;
		bool bExpected;
	};
	const FShapeCase Cases[] = {
		{"BaseBuild", [](FKVLoadout&) {}, true},
		{"SpecialDesignsInTheirSlots",
			[](FKVLoadout& L)
			{
				L.Slots[EKVBodySlot::ThighLeft].Part = EKVPieceDesign::ThighLeftRunner;
				L.Slots[EKVBodySlot::HandLeft].Part = EKVPieceDesign::HandLeftFanUpgrade;
				L.Slots[EKVBodySlot::FootRight].Part = EKVPieceDesign::FootRightJump;
			},
			true},
		{"TwentyFourSlots", [](FKVLoadout& L) { L.Slots.SetNum(24); }, false},
		{"NegativeElement", [](FKVLoadout& L) { L.Element = -1; }, false},
		{"ElementSix", [](FKVLoadout& L) { L.Element = 6; }, false},
		{"ElementShadow", [](FKVLoadout& L) { L.Element = 5; }, true},
		{"RevisionZero", [](FKVLoadout& L) { L.BalanceRevision = 0; }, false},
		{"RevisionFour", [](FKVLoadout& L) { L.BalanceRevision = 4; }, false},
		{"RevisionOne", [](FKVLoadout& L) { L.BalanceRevision = 1; }, true},
		{"NaNHeight", [](FKVLoadout& L) { L.ReferenceHeight = NaN; }, false},
		{"InfiniteWidth", [](FKVLoadout& L) { L.ReferenceWidth = Infinity; }, false},
		{"InfiniteHeight", [](FKVLoadout& L) { L.ReferenceHeight = Infinity; }, false},
		{"ZeroHeight",
			[](FKVLoadout& L)
			{
				// The width is set below the zero height so that the rule against a width above
				// the height is not what refuses this build.
				L.ReferenceHeight = 0.0f;
				L.ReferenceWidth = -1.0f;
			},
			false},
		{"ZeroWidth", [](FKVLoadout& L) { L.ReferenceWidth = 0.0f; }, false},
		{"WidthAboveHeight", [](FKVLoadout& L) { L.ReferenceWidth = 200.5f; }, false},
		{"WidthEqualToHeight", [](FKVLoadout& L) { L.ReferenceWidth = 200.0f; }, true},
		{"DesignOfAnotherSlot", [](FKVLoadout& L) { L.Slots[7].Part = 6; }, false},
		{"DesignPastTheCatalogue", [](FKVLoadout& L) { L.Slots[24].Part = 44; }, false},
	};
	for (const FShapeCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FBuild Build(3);
		Case.Setup(Build.Loadout);
		EXPECT_EQ(IsLoadoutShapeValid(Build.Loadout), Case.bExpected);
	}
}

// The factor is 0.6 while guard time remains and the hit lies within 60 degrees of the facing, and
// 1.0 otherwise. Height is dropped from both vectors before the angle is taken.
TEST(KVMechStats, FrontalGuardCoversSixtyDegreesOfTheHorizontalFacing)
{
	struct FGuardCase
	{
		const char* Name;
		float GuardSeconds;
		FVector Facing;
		FVector Hit;
		float Expected;
	};
	// Angles of 59 and 61 degrees sit just inside and outside the limit without relying on how
	// exactly 60 rounds. They are tried on opposite sides of the facing, which also shows that the
	// cone is symmetric.
	const double Cos59 = std::cos(59.0 * 3.14159265358979323846 / 180.0);
	const double Sin59 = std::sin(59.0 * 3.14159265358979323846 / 180.0);
	const double Cos61 = std::cos(61.0 * 3.14159265358979323846 / 180.0);
	const double Sin61 = std::sin(61.0 * 3.14159265358979323846 / 180.0);
	// The steep hit is about 14 degrees off horizontally but about 81 in three dimensions, so it
	// passes only if height is ignored. Directions with almost no horizontal length have no usable
	// angle and get no guard. A NaN guard time must count as no time left, which depends on which
	// way the comparison is written.
	const FGuardCase Cases[] = {
		{"SteepFrontalHit", 2.0f, FVector(1, 0, 0), FVector(0.8, 0.2, 5), 0.6f},
		{"SideHit", 2.0f, FVector(1, 0, 0), FVector(0, 1, 0), 1.0f},
		{"GuardOver", 0.0f, FVector(1, 0, 0), FVector(1, 0, 0), 1.0f},
		{"NegativeGuardTime", -1.0f, FVector(1, 0, 0), FVector(1, 0, 0), 1.0f},
		{"NaNGuardTime", NaN, FVector(1, 0, 0), FVector(1, 0, 0), 1.0f},
		{"NearlyZeroHit", 2.0f, FVector(1, 0, 0), FVector(0.00005, 0, 0.00009), 1.0f},
		{"VerticalHit", 2.0f, FVector(1, 0, 0), FVector(0, 0, -3), 1.0f},
		{"FacingStraightUp", 2.0f, FVector(0, 0, 1), FVector(1, 0, 0), 1.0f},
		{"InsideTheCone", 2.0f, FVector(2, 0, 7), FVector(Cos59, Sin59, 0), 0.6f},
		{"OutsideTheCone", 2.0f, FVector(2, 0, 7), FVector(Cos61, -Sin61, 0), 1.0f},
		{"FromBehind", 2.0f, FVector(0, 1, 0), FVector(0, -1, 0), 1.0f},
	};
	for (const FGuardCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Facing is not always of unit length, as (2, 0, 7) shows, so the function has to
		// normalise the flattened vectors itself.
		EXPECT_EQ(FrontalGuardFactor(Case.GuardSeconds, Case.Facing, Case.Hit), Case.Expected);
	}
}

// One row per helper call: the function, its inputs and the result it must give.
enum class EHelper
{
	WeaponDamage,
	WeaponHeat,
	WeaponInterval,
	WeaponRange,
	MaxModsPerPiece,
	StatName,
	FormatStat,
};

using FHelperResult = std::variant<float, int32, std::string>;

// Inputs are kept as floats so that one row type serves integer and float parameters. Expected
// takes its variant type from the literal, so 10 is stored as an integer and 36.0f as a float; the
// wrong literal form fails the type check in the test.
struct FHelperCase
{
	const char* Name;
	EHelper Function;
	std::vector<float> Inputs;
	FHelperResult Expected;
};

// Out-of-range indices are treated differently by each helper. Weapon damage, heat and interval
// clamp them, so geometry 5 with behaviour 9 gives 42 x 0.8 = 33.6, whereas range treats both -1
// and 9 as area. Stat names clamp to the first or last name, but formatting falls back to a plain
// factor. Formatting divides lengths by the height unit, using 1 when it is smaller or NaN, and
// shows rates as seconds: 0.5 becomes 2.000 s.
const FHelperCase HelperCases[] = {
	{"DamageLineImpact", EHelper::WeaponDamage, {0, 0, 3}, 36.0f},
	{"DamageFanRevision1", EHelper::WeaponDamage, {1, 0, 1}, 36.0f},
	{"DamageFanRevision2", EHelper::WeaponDamage, {1, 0, 2}, 42.0f},
	{"DamageAreaPierce", EHelper::WeaponDamage, {2, 1, 3}, 35.7f},
	{"DamageIndicesClampHigh", EHelper::WeaponDamage, {5, 9, 3}, 33.6f},
	{"DamageIndicesClampLow", EHelper::WeaponDamage, {-1, -1, 3}, 36.0f},
	{"HeatLine", EHelper::WeaponHeat, {0, 0, 3}, 14.0f},
	{"HeatFanRevision1", EHelper::WeaponHeat, {1, 0, 1}, 16.0f},
	{"HeatFanPierce", EHelper::WeaponHeat, {1, 1, 3}, 18.0f},
	{"HeatAreaBrake", EHelper::WeaponHeat, {2, 2, 3}, 23.1f},
	{"HeatIndicesClampHigh", EHelper::WeaponHeat, {9, 9, 2}, 23.1f},
	{"IntervalLine", EHelper::WeaponInterval, {0, 3}, 0.35f},
	{"IntervalFanRevision1", EHelper::WeaponInterval, {1, 1}, 0.3f},
	{"IntervalFanRevision2", EHelper::WeaponInterval, {1, 2}, 0.33f},
	{"IntervalArea", EHelper::WeaponInterval, {2, 3}, 0.65f},
	{"IntervalClampHigh", EHelper::WeaponInterval, {7, 3}, 0.65f},
	{"IntervalClampLow", EHelper::WeaponInterval, {-3, 3}, 0.35f},
	{"RangeLine", EHelper::WeaponRange, {0, 3}, 6.0f},
	{"RangeFanRevision1", EHelper::WeaponRange, {1, 1}, 3.0f},
	{"RangeFanRevision3", EHelper::WeaponRange, {1, 3}, 3.5f},
	{"RangeArea", EHelper::WeaponRange, {2, 3}, 5.0f},
	{"RangeNegativeGeometryIsArea", EHelper::WeaponRange, {-1, 3}, 5.0f},
	{"RangeHighGeometryIsArea", EHelper::WeaponRange, {9, 3}, 5.0f},
	{"ModLimitRevision1", EHelper::MaxModsPerPiece, {1}, 10},
	{"ModLimitRevision2", EHelper::MaxModsPerPiece, {2}, 10},
	{"ModLimitRevision3", EHelper::MaxModsPerPiece, {3}, 5},
	{"NameHealth", EHelper::StatName, {0}, std::string("Salud")},
	{"NameDashRecovery", EHelper::StatName, {6}, std::string("Tasa recuperacion dash")},
	{"NameDamage", EHelper::StatName, {8}, std::string("Dano")},
	{"NameDissipation", EHelper::StatName, {10}, std::string("Disipacion")},
	{"NameHeatCapacity", EHelper::StatName, {11}, std::string("Capacidad calor")},
	{"NameClampLow", EHelper::StatName, {-5}, std::string("Salud")},
	{"NameClampHigh", EHelper::StatName, {99}, std::string("Tasa adquisicion")},
	{"FormatHealth", EHelper::FormatStat, {0, 100, 350}, std::string("100.0 PV")},
	{"FormatSpeedInH", EHelper::FormatStat, {1, 700, 350}, std::string("2.00 H/s")},
	{"FormatSpeedNeverDividesBelowOne", EHelper::FormatStat, {1, 3, 0.5f}, std::string("3.00 H/s")},
	{"FormatSpeedWithNaNUnit", EHelper::FormatStat, {1, 3, NaN}, std::string("3.00 H/s")},
	{"FormatAcceleration", EHelper::FormatStat, {2, 1400, 350}, std::string("4.00 H/s2")},
	{"FormatBraking", EHelper::FormatStat, {3, 2100, 350}, std::string("6.00 H/s2")},
	{"FormatJump", EHelper::FormatStat, {4, 175, 350}, std::string("0.50 H")},
	{"FormatDashDistance", EHelper::FormatStat, {5, 262.5f, 350}, std::string("0.75 H")},
	{"FormatDashRecovery", EHelper::FormatStat, {6, 0.5f, 350}, std::string("2.000 s")},
	{"FormatDashRecoveryZero", EHelper::FormatStat, {6, 0, 350}, std::string("no disponible")},
	{"FormatDashRecoveryNegative", EHelper::FormatStat, {6, -1, 350}, std::string("no disponible")},
	{"FormatStability", EHelper::FormatStat, {7, 1, 350}, std::string("1.00 factor")},
	{"FormatDamage", EHelper::FormatStat, {8, 36, 350}, std::string("36.00 PV/descarga")},
	{"FormatProjectileSpeed", EHelper::FormatStat, {9, 4200, 350}, std::string("12.00 H/s")},
	{"FormatDissipation", EHelper::FormatStat, {10, 20, 350}, std::string("20.0 UC/s")},
	{"FormatHeatCapacity", EHelper::FormatStat, {11, 100, 350}, std::string("100.0 UC")},
	{"FormatLockRange", EHelper::FormatStat, {12, 2100, 350}, std::string("6.00 H")},
	{"FormatAcquisition", EHelper::FormatStat, {13, 4, 350}, std::string("0.250 s")},
	{"FormatAcquisitionZero", EHelper::FormatStat, {13, 0, 350}, std::string("no disponible")},
	{"FormatUnknownHigh", EHelper::FormatStat, {14, 1.5f, 350}, std::string("1.50 factor")},
	{"FormatUnknownNegative", EHelper::FormatStat, {-1, 2, 350}, std::string("2.00 factor")},
};

FHelperResult RunHelper(const FHelperCase& Case)
{
	const std::vector<float>& In = Case.Inputs;
	// Truncates the stored float to an integer, which is exact for the small whole numbers in the
	// table. The index is not checked, so a row must supply as many inputs as its function reads.
	const auto Int = [&In](size_t Index) { return static_cast<int32>(In[Index]); };
	switch (Case.Function)
	{
		case EHelper::WeaponDamage:
			return WeaponDamage(Int(0), Int(1), Int(2));
		case EHelper::WeaponHeat:
			return WeaponHeat(Int(0), Int(1), Int(2));
		case EHelper::WeaponInterval:
			return WeaponInterval(Int(0), Int(1));
		case EHelper::WeaponRange:
			return WeaponRange(Int(0), Int(1));
		case EHelper::MaxModsPerPiece:
		{
			// Nothing but the revision is set, so the limit has to come from it alone, without
			// slots or pieces.
			FKVLoadout Loadout;
			Loadout.BalanceRevision = Int(0);
			return MaxModsPerPiece(Loadout);
		}
		case EHelper::StatName:
			return Utf8(GetStatName(Int(0)));
		case EHelper::FormatStat:
			return Utf8(FormatStat(Int(0), In[1], In[2]));
	}
	// Reached only if no case matches. The result then holds a float zero, so a new helper needs
	// its own case above or its rows would be compared with that zero.
	return FHelperResult();
}

using FKVMechStatsHelper = testing::TestWithParam<FHelperCase>;

TEST_P(FKVMechStatsHelper, GivesTheTableValue)
{
	const FHelperResult Actual = RunHelper(GetParam());
	const FHelperResult& Expected = GetParam().Expected;
	// Has to stop the test on a mismatch, because std::get throws when the variant holds another
	// type.
	ASSERT_EQ(Actual.index(), Expected.index());
	if (std::holds_alternative<float>(Expected))
	{
		ExpectNearRelative(std::get<float>(Actual), std::get<float>(Expected));
	}
	else
	{
		// Integers and strings are compared exactly; only floats get the relative tolerance.
		EXPECT_EQ(Actual, Expected);
	}
}

// Row names become test names, so GoogleTest needs them to be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, FKVMechStatsHelper, testing::ValuesIn(HelperCases),
	[](const testing::TestParamInfo<FHelperCase>& Info) { return std::string(Info.param.Name); });

// The bits below come from an independent single-precision model of the rules that rounds after every operation
// and sums slot 0 first. Summing in double changes Acceleration; summing from slot 24 down also changes Health.
TEST(KVMechStats, SumsInSinglePrecisionInSlotOrder)
{
	// Special pieces and uneven mod counts on the left and right sides give the slots different
	// shares, which makes the order of additions visible in the last bits.
	FBuild Build(3);
	Build.SetPart(2, 40).SetPart(3, 41).SetPart(6, 29).SetPart(7, 30).SetPart(10, 31);
	Build.SetPart(19, 35).SetPart(20, 38).SetPart(22, 32).SetPart(24, 33);
	Build.MountMany(0, 0, 1).MountMany(1, 0, 2).MountMany(2, 1, 1).MountMany(3, 1, 2).MountMany(6, 2, 1);
	Build.MountMany(7, 2, 3).MountMany(8, 3, 1).MountMany(10, 4, 2).MountMany(19, 5, 1).MountMany(20, 5, 2);
	Build.MountMany(22, 6, 1).MountMany(24, 7, 2);
	const FKVMechStats Stats = Build.Compute();
	// Stops here if the build is refused, since comparing bits of a refused result would only bury
	// the real cause.
	ASSERT_TRUE(Stats.Valid) << Utf8(Stats.Message);

	// Hexadecimal floats state the bits exactly, with no decimal rounding. Projectile speed shows
	// why that matters: its pre-cost value is 3150 and 1.3 times that is 4095, but the expected
	// result lies one float step below.
	const float ExpectedStats[EKVMechStat::Num] = {
		0x1.feb332p+6f,
		0x1.3ca4p+9f,
		0x1.bec66cp+10f,
		0x1.554p+11f,
		0x1.6cp+7f,
		0x1.6e3002p+8f,
		0x1.8cccccp-2f,
		0x1.4cccccp+0f,
		0x1.019c78p+5f,
		0x1.ffdffep+11f,
		0x1.c9999cp+4f,
		0x1.38p+7f,
		0x1.89cp+11f,
		0x1.70a3d8p+2f,
	};
	// Effects of different pieces add up instead of multiplying. Speed is 525, plus 78.75 from the
	// thighs, minus 45.9375 from the pack, which makes 557.8125; multiplying the two factors would
	// give about 550.9.
	const float ExpectedPreCost[EKVMechStat::Num] = {
		0x1.9cp+6f,
		0x1.16e8p+9f,
		0x1.5fc002p+10f,
		0x1.068p+11f,
		0x1.18p+7f,
		0x1.3bp+8f,
		0x1.0p-1f,
		0x1.0p+0f,
		0x1.3a28f6p+5f,
		0x1.89cp+11f,
		0x1.6p+4f,
		0x1.e00002p+6f,
		0x1.482p+11f,
		0x1.333334p+2f,
	};
	for (int32 Stat = 0; Stat < EKVMechStat::Num; ++Stat)
	{
		SCOPED_TRACE(Utf8(GetStatName(Stat)));
		// Comparing bit patterns asks for the identical float, with no tolerance and no equality
		// between plus and minus zero. Changing the order or precision of the arithmetic will
		// therefore fail here even if the rules stay the same.
		EXPECT_EQ(std::bit_cast<uint32>(Stats.Stats[Stat]), std::bit_cast<uint32>(ExpectedStats[Stat]))
			<< Stats.Stats[Stat] << " vs " << ExpectedStats[Stat];
		EXPECT_EQ(std::bit_cast<uint32>(Stats.PreCostStats[Stat]), std::bit_cast<uint32>(ExpectedPreCost[Stat]))
			<< Stats.PreCostStats[Stat] << " vs " << ExpectedPreCost[Stat];
	}
}

TEST(KVMechStats, RandomModCombinationsNeverGainMoreThanThirtyPercent)
{
	const int32 LeftHands[] = {19, 25, 26, 34, 35, 36};
	const int32 RightHands[] = {20, 27, 28, 37, 38, 39};
	// Pairs are left and right foot designs. The last one mixes an agile left foot with a jump
	// right foot, so the two sides need not match.
	const std::pair<int32, int32> Feet[] = {{2, 3}, {40, 41}, {42, 43}, {40, 43}};
	// The fixed seed repeats the same builds on each run, so the build number in a failure message
	// can be found again. Every draw advances the generator, so adding or moving one changes all
	// builds that follow.
	std::mt19937 Random(20240611u);
	// Gives a number from 0 to Count - 1, and Count must be above zero. Taking the remainder of
	// the raw output keeps the sequence the same across standard libraries, unlike the standard
	// distributions.
	const auto Pick = [&Random](int32 Count) { return static_cast<int32>(Random() % static_cast<uint32>(Count)); };
	const TArray<FKVModDesign>& Mods = GetModDesigns();
	int32 ValidBuilds = 0;
	constexpr int32 BuildCount = 3000;
	for (int32 Iteration = 0; Iteration < BuildCount; ++Iteration)
	{
		FBuild Build(1 + Pick(3));
		Build.SetPart(19, LeftHands[Pick(6)]).SetPart(20, RightHands[Pick(6)]);
		const std::pair<int32, int32>& FootPair = Feet[Pick(4)];
		Build.SetPart(2, FootPair.first).SetPart(3, FootPair.second);
		if (Pick(2) == 0)
		{
			Build.SetPart(6, 29).SetPart(7, 30);
		}
		if (Pick(2) == 0)
		{
			Build.SetPart(10, 31).SetPart(22, 32).SetPart(24, 33);
		}
		// Up to 39 copies fall on random allowed slots, so some builds go over the mod limit or
		// pay too much and are refused. The checks below apply to those as well.
		const int32 ModCount = Pick(40);
		for (int32 Mod = 0; Mod < ModCount; ++Mod)
		{
			const int32 Kind = Pick(EKVModKind::Num);
			const TArray<int32>& Allowed = Mods[Kind].AllowedSlots;
			Build.Mount(Allowed[Pick(Allowed.Num())], Kind);
		}
		const FKVMechStats Stats = Build.Compute();
		ValidBuilds += Stats.Valid ? 1 : 0;
		for (int32 Stat = 0; Stat < EKVMechStat::Num; ++Stat)
		{
			const float PreCost = Stats.PreCostStats[Stat];
			ASSERT_TRUE(std::isfinite(Stats.Stats[Stat]) && std::isfinite(PreCost))
				<< "build " << Iteration << ", stat " << Stat;
			// The cap is tied to the build's own pre-cost value, not to the base table, so a build
			// with better pieces may end up higher in absolute terms.
			ASSERT_LE(Stats.Stats[Stat], PreCost * 1.3f * (1.0f + CapRoundingSlack))
				<< "build " << Iteration << ", stat " << Stat;
		}
		for (const float Protection : Stats.Protections)
		{
			ASSERT_GE(Protection, 0.0f);
			ASSERT_LE(Protection, 0.5f);
		}
	}
	// The loop must exercise valid builds too, not only refusals.
	EXPECT_GT(ValidBuilds, BuildCount / 4);
}

// The enumerated balance sweep of the robustness checks: 9 hand pairs x 3 tier states x 3 feet x 8 common mods x
// 0..5 copies x one-sided or mirrored placement. Exactly the 324 drafts with five quarter-cost copies invert a
// component and are refused; every other draft keeps its cost and a positive dash recovery.
TEST(KVMechStats, BalanceSweepRefusesExactlyTheInvertingDrafts)
{
	const TArray<FKVModDesign>& Mods = GetModDesigns();
	int32 Cases = 0;
	int32 Invalid = 0;
	float MinDashRecovery = 1000.0f;
	for (int32 Geometry = 0; Geometry < 3; ++Geometry)
	{
		for (int32 Behavior = 0; Behavior < 3; ++Behavior)
		{
			for (int32 TierState = 0; TierState < 3; ++TierState)
			{
				for (int32 FeetState = 0; FeetState < 3; ++FeetState)
				{
					FBuild Draft(3);
					const int32 LeftDesigns[] = {19, 25, 26};
					const int32 RightDesigns[] = {20, 27, 28};
					Draft.SetPart(19, LeftDesigns[Geometry]).SetPart(20, RightDesigns[Behavior]);
					// State 1 upgrades only the left hand and state 2 upgrades both. The upgrade
					// is looked up from the design already in the slot, so the base hands must be
					// set first.
					if (TierState >= 1)
					{
						Draft.SetPart(19, FindUpgradeOf(Draft.Loadout.Slots[19].Part));
					}
					if (TierState == 2)
					{
						Draft.SetPart(20, FindUpgradeOf(Draft.Loadout.Slots[20].Part));
					}
					if (FeetState > 0)
					{
						Draft.SetPart(2, FeetState == 1 ? 40 : 42).SetPart(3, FeetState == 1 ? 41 : 43);
					}
					const FKVMechStats Base = Draft.Compute();
					ASSERT_TRUE(Base.Valid);
					// Each upgraded hand adds 5 percent to the weapon's damage: area with brake at
					// state 2 gives 33.6 x 1.1 = 36.96.
					EXPECT_NEAR(Base.Stats[EKVMechStat::Damage],
						WeaponDamage(Geometry, Behavior, 3) * (1.0f + 0.05f * static_cast<float>(TierState)), 0.001f);

					for (int32 Kind = 0; Kind < EKVModKind::FirstProtection; ++Kind)
					{
						// Five is the mod limit at revision 3, so a refusal in this sweep comes
						// from costs and not from the number of mods on a part.
						for (int32 Quantity = 0; Quantity <= 5; ++Quantity)
						{
							for (const bool bMirrored : {false, true})
							{
								// Works on a fresh copy so that mods from one case do not build up
								// in the next.
								FBuild Case = Draft;
								const TArray<int32>& Allowed = Mods[Kind].AllowedSlots;
								// One-sided placement uses the first allowed slot and mirrored
								// placement uses all of them. Kinds with a single allowed slot are
								// therefore counted twice with equal builds, which the totals
								// below include.
								const int32 SlotCount = bMirrored ? Allowed.Num() : 1;
								for (int32 Slot = 0; Slot < SlotCount; ++Slot)
								{
									Case.MountMany(Allowed[Slot], Kind, Quantity);
								}
								const FKVMechStats Stats = Case.Compute();
								++Cases;
								Invalid += Stats.Valid ? 0 : 1;
								for (int32 Stat = 0; Stat < EKVMechStat::Num; ++Stat)
								{
									ASSERT_GE(Stats.PreCostStats[Stat] * 1.3001f, Stats.Stats[Stat]);
									ASSERT_TRUE(std::isfinite(Stats.Stats[Stat]));
								}
								// With zero copies nothing is paid and the stat equals the base,
								// so the strict comparison would fail. From one copy up the cost
								// must show, even in refused builds and where the benefit is
								// already capped.
								if (Quantity > 0)
								{
									const int32 CostStat = Mods[Kind].CostStat;
									ASSERT_LT(Stats.Stats[CostStat], Base.Stats[CostStat]) << "kind " << Kind;
								}
								MinDashRecovery = std::min(MinDashRecovery, Stats.Stats[EKVMechStat::DashRecoveryRate]);
							}
						}
					}
				}
			}
		}
	}
	// 81 drafts x 8 kinds x 6 quantities x 2 placements make 7776. The refusals average four per
	// draft, so both totals need working out again when a kind, design or quantity is added.
	EXPECT_EQ(Cases, 7776);
	EXPECT_EQ(Invalid, 324);
	// The minimum covers refused builds too, so even those must keep a dash recovery above zero.
	EXPECT_GT(MinDashRecovery, 0.0f);
}
} // namespace
