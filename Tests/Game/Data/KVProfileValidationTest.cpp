/*
 * Checks the structural rules of a profile by breaking them one at a time. Each case starts from a
 * fresh profile with an active run, applies one named mutation, and compares the validator's
 * verdict with the expected one. MakeProfileCases and MakeRunCases build the table, and
 * MakeAllCases joins them for the parameterised test, which also checks the message and that the
 * profile is left alone. The tests at the end call the loadout ownership check and the run id
 * claim directly, with small inputs built by hand.
 */
#include "Korvanthel/Data/KVProfileValidation.h"

#include "Core/Map.h"

#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/KVModule.h"
#include "Korvanthel/Persistence/KVProfileFingerprint.h"

#include "Game/Support/KVActiveRunFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace
{
namespace Fixture = KVActiveRunFixture;

// NaN compares false with everything, so a check written as "refuse if below zero" lets it
// through. That is why fields with a lower limit often have one row for NaN and another for a
// negative value.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr double NaND = std::numeric_limits<double>::quiet_NaN();
constexpr double InfD = std::numeric_limits<double>::infinity();
constexpr int32 Int32Max = std::numeric_limits<int32>::max();
// A non-empty marker placed in the message before validation. If it is still there afterwards, the
// validator did not write to the message.
const FString Untouched = TEXT("untouched");

// One row of the table. The mutation is stored as a function and applied later to the profile the
// test creates, so rows share no state and their order does not affect any verdict.
struct FMutationCase
{
	// Becomes the last part of the test name, so it must be unique over the whole joined table and
	// made of letters and digits.
	std::string Name;
	std::function<void(UKVProfile&)> Mutate;
	// Starts as false, so a row that leaves it out expects a refusal.
	bool bExpectValid = false;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// FMutationCase. Without it, a failing case would print the raw bytes of the struct instead of its
// name.
void PrintTo(const FMutationCase& Case, std::ostream* Out)
{
	*Out << Case.Name;
}

// Mounts Count mod copies of the torso kind on the torso slot of the profile's own build (the fixture has one).
void MountTorsoMods(UKVProfile& Profile, int32 Count, int32 Revision)
{
	Profile.Loadout.BalanceRevision = Revision;
	TArray<FGuid>& Mounted = Profile.Loadout.Slots[EKVBodySlot::Torso].Mods;
	// Counting starts at what is already mounted, so Count is the final total and not the number
	// to add. With one mod mounted and Count 5, Number runs from 1 to 4 and the new ids are
	// ModId(101) to ModId(104). A Count at or below the present total adds nothing.
	for (int32 Number = Mounted.Num(); Number < Count; ++Number)
	{
		// The offset of 100 keeps the new ids away from low-numbered fixture ids such as ModId(0)
		// and ModId(3), which would break the unique id rule instead.
		const FGuid Id = Fixture::ModId(100 + Number);
		// Each copy is added to the owned mods as well as to the slot. A mounted but unowned mod
		// is refused on its own, which would hide the limit on the number of mods.
		Profile.Mods.Add(FKVModCopy{Id, Fixture::TorsoModKind});
		Mounted.Add(Id);
	}
}

// A training run showing the fan left hand in its slot without owning it.
void MakeTrainingPreview(UKVProfile& Profile, bool bLab)
{
	// Only Lab depends on the argument. The same preview is accepted with Lab set and refused
	// without it, so the two rows differ in just that one condition.
	FKVRun& Run = Profile.Run;
	Run.Lab = bLab;
	Run.PreviewDesign = EKVPieceDesign::HandLeftFan;
	Run.Loadout.Slots[EKVBodySlot::HandLeft].Part = EKVPieceDesign::HandLeftFan;
	// An empty piece id is normally refused. It passes here because the run is in training and the
	// slot's part is the previewed design, so both fields set above are needed.
	Run.Loadout.Slots[EKVBodySlot::HandLeft].PieceId = FGuid();
}

// One row per timer for NaN and for a value just below 0; the overshoot rows below cover the upper ends.
void AddPlayerTimerCases(std::vector<FMutationCase>& Cases)
{
	// Pairs a field name with a pointer to that member, so one loop can produce the rows for every
	// timer in the list.
	struct FTimer
	{
		const char* Name;
		float FKVPlayerState::*Field;
	};
	const FTimer Timers[] = {
		{"GuardTime", &FKVPlayerState::GuardTime},
		{"GuardWait", &FKVPlayerState::GuardWait},
		{"RadarTime", &FKVPlayerState::RadarTime},
		{"RadarWait", &FKVPlayerState::RadarWait},
		{"ShotWait", &FKVPlayerState::ShotWait},
		{"CoolWait", &FKVPlayerState::CoolWait},
		{"DashWait", &FKVPlayerState::DashWait},
		{"DashTime", &FKVPlayerState::DashTime},
		{"MeleeWait", &FKVPlayerState::MeleeWait},
		{"LandingWait", &FKVPlayerState::LandingWait},
		{"DownTime", &FKVPlayerState::DownTime},
		{"ReviveProgress", &FKVPlayerState::ReviveProgress},
		{"Protection", &FKVPlayerState::Protection},
	};
	for (const FTimer& Timer : Timers)
	{
		// Copied into a local so that the lambdas capture the member pointer by value. They run
		// long after this function has returned, when Timers and the loop variable no longer
		// exist.
		float FKVPlayerState::*const Field = Timer.Field;
		// The name is joined from its parts, for example "Player" + "GuardTime" + "NaN" gives
		// PlayerGuardTimeNaN. Thirteen timers with two rows each add 26 cases.
		Cases.push_back(
			{std::string("Player") + Timer.Name + "NaN", [Field](UKVProfile& P) { P.Run.Player.*Field = NaN; }, false});
		// A value this close to zero shows that the lower limit has no tolerance for tick
		// overshoot, unlike some objective, enemy and prop timers.
		Cases.push_back({std::string("Player") + Timer.Name + "BelowZero",
			[Field](UKVProfile& P) { P.Run.Player.*Field = -0.001f; }, false});
	}
}

// Appends Count closed orders with ids that share their first three words, so a duplicate far down a long
// history must be found among thousands of near-identical ids.
void AppendClosedOrders(UKVProfile& P, int32 Count)
{
	for (int32 Index = 0; Index < Count; ++Index)
	{
		FKVOrder& Order = P.Orders.AddDefaulted_GetRef();
		// Index + 1 gives last words from 1 to Count, so the appended ids differ from each other
		// and none of them is the empty id.
		Order.Id = FGuid(0x0DDu, 0x0DDu, 0x0DDu, static_cast<uint32>(Index + 1));
		// Gives the order a cost array of the accepted length with no negative entries, so the
		// cost rules cannot be what decides the case.
		Order.Cost = ZeroCost();
		// Marks the order as closed, so the upgrade rules for open orders do not apply to it.
		Order.Delivered = true;
	}
}

// Covers owned items, the loadout, orders and counters, plus the run rules that hold whether or
// not a run is active.
std::vector<FMutationCase> MakeProfileCases()
{
	// The first row changes nothing and must pass; without it, a broken fixture would make every
	// refusal below look right. Accepted rows mostly sit beside refused ones to pin a limit from
	// both sides. The torso mods show this: revision 3 takes five mods and refuses six, while
	// revision 2 takes ten and refuses eleven. Rows that use a Num constant test the first index
	// past the end of the catalogue.
	return {
		{"SoundFixture", [](UKVProfile&) {}, true},
		{"SequenceNegative", [](UKVProfile& P) { P.Sequence = -1; }, false},
		{"CriticalEpochNegative", [](UKVProfile& P) { P.CriticalEpoch = -1; }, false},
		{"CountersZero",
			[](UKVProfile& P)
			{
				// Zero is the lowest legal value for both counters; the two rows above show that
				// -1 is refused.
				P.Sequence = 0;
				P.CriticalEpoch = 0;
			},
			true},
		{"ResourcesFiveEntries", [](UKVProfile& P) { P.Resources.SetNum(5); }, false},
		{"ResourcesSevenEntries", [](UKVProfile& P) { P.Resources.Add(0); }, false},
		{"LoadoutPartNotInCatalogue", [](UKVProfile& P) { P.Loadout.Slots[3].Part = 99999; }, false},
		{"LoadoutTwentyFourSlots", [](UKVProfile& P) { P.Loadout.Slots.SetNum(24); }, false},
		{"QaClockOffsetInfinite", [](UKVProfile& P) { P.QaClockOffset = InfD; }, false},
		{"MaxObservedUtcNaN", [](UKVProfile& P) { P.MaxObservedUtc = NaND; }, false},
		{"ResourceNegative", [](UKVProfile& P) { P.Resources[2] = -1; }, false},
		{"ResourceZero", [](UKVProfile& P) { P.Resources[2] = 0; }, true},
		{"PieceIdNone", [](UKVProfile& P) { P.Pieces.Last().Id = FGuid(); }, false},
		{"PiecesShareId", [](UKVProfile& P) { P.Pieces.Last().Id = Fixture::PieceId(4); }, false},
		{"PieceDesign44", [](UKVProfile& P) { P.Pieces.Last().Design = EKVPieceDesign::Num; }, false},
		{"PieceDesignNegative", [](UKVProfile& P) { P.Pieces.Last().Design = -1; }, false},
		{"ModIdNone", [](UKVProfile& P) { P.Mods.Last().Id = FGuid(); }, false},
		{"ModsShareId", [](UKVProfile& P) { P.Mods.Last().Id = Fixture::ModId(0); }, false},
		{"ModKind12", [](UKVProfile& P) { P.Mods.Last().Kind = EKVModKind::Num; }, false},
		{"LoadoutPieceNotOwned", [](UKVProfile& P) { P.Loadout.Slots[5].PieceId = FGuid(9u, 9u, 9u, 9u); }, false},
		{"LoadoutPieceNoneOutsideTraining", [](UKVProfile& P) { P.Loadout.Slots[5].PieceId = FGuid(); }, false},
		{"LoadoutPieceOfOtherDesign", [](UKVProfile& P) { P.Loadout.Slots[5].PieceId = Fixture::PieceId(6); }, false},
		{"LoadoutSamePieceInTwoSlots", [](UKVProfile& P) { P.Loadout.Slots[1].PieceId = Fixture::PieceId(0); }, false},
		{"LoadoutModNotOwned", [](UKVProfile& P) { P.Loadout.Slots[0].Mods.Add(FGuid(7u, 7u, 7u, 7u)); }, false},
		{"LoadoutModInTwoSlots", [](UKVProfile& P) { P.Loadout.Slots[1].Mods.Add(Fixture::ModId(0)); }, false},
		{"LoadoutModTwiceInOneSlot", [](UKVProfile& P) { P.Loadout.Slots[0].Mods.Add(Fixture::ModId(0)); }, false},
		{"LoadoutModInDisallowedSlot", [](UKVProfile& P) { P.Loadout.Slots[12].Mods.Add(Fixture::ModId(3)); }, false},
		{"LoadoutModInAllowedSlot", [](UKVProfile& P) { P.Loadout.Slots[23].Mods.Add(Fixture::ModId(3)); }, true},
		{"FiveModsRevision3", [](UKVProfile& P) { MountTorsoMods(P, 5, 3); }, true},
		{"SixModsRevision3", [](UKVProfile& P) { MountTorsoMods(P, 6, 3); }, false},
		{"SevenModsRevision3", [](UKVProfile& P) { MountTorsoMods(P, 7, 3); }, false},
		{"SevenModsRevision2", [](UKVProfile& P) { MountTorsoMods(P, 7, 2); }, true},
		{"TenModsRevision2", [](UKVProfile& P) { MountTorsoMods(P, 10, 2); }, true},
		{"ElevenModsRevision2", [](UKVProfile& P) { MountTorsoMods(P, 11, 2); }, false},
		{"ResolvedRunNone", [](UKVProfile& P) { P.ResolvedRuns.Add(FGuid()); }, false},
		{"ResolvedRunListedTwice", [](UKVProfile& P) { P.ResolvedRuns.Add(Fixture::SettledRunId()); }, false},
		{"Recipe44", [](UKVProfile& P) { P.Recipes.Add(EKVPieceDesign::Num); }, false},
		{"RecipeNegative", [](UKVProfile& P) { P.Recipes.Add(-1); }, false},
		{"Family6", [](UKVProfile& P) { P.Families.Add(6); }, false},
		{"FamilyNegative", [](UKVProfile& P) { P.Families.Add(-1); }, false},
		{"OrderIdNone", [](UKVProfile& P) { P.Orders[0].Id = FGuid(); }, false},
		{"OrdersShareId", [](UKVProfile& P) { P.Orders[2].Id = Fixture::OrderId(0); }, false},
		{"ThousandsOfDistinctOrders", [](UKVProfile& P) { AppendClosedOrders(P, 5000); }, true},
		{"LastOfThousandsOfOrdersRepeatsAnEarlierId",
			[](UKVProfile& P)
			{
				AppendClosedOrders(P, 5000);
				// The appended orders end in words 1 to 5000. Index Num() - 4000 is the 1001st of
				// them, so the last order's id changes from word 5000 to word 1001. The two equal
				// ids are 3999 places apart, which a check that compares only neighbouring orders
				// would miss.
				P.Orders.Last().Id = P.Orders[P.Orders.Num() - 4000].Id;
			},
			false},
		{"OrderDesign44", [](UKVProfile& P) { P.Orders[0].Design = EKVPieceDesign::Num; }, false},
		{"OrderCostFiveEntries", [](UKVProfile& P) { P.Orders[0].Cost.SetNum(5); }, false},
		{"OrderCostNegative", [](UKVProfile& P) { P.Orders[0].Cost[1] = -1; }, false},
		{"OrderStartNaN", [](UKVProfile& P) { P.Orders[0].StartUtc = NaND; }, false},
		{"OrderStartAfterEnd", [](UKVProfile& P) { P.Orders[0].StartUtc = P.Orders[0].EndUtc + 0.001; }, false},
		{"OrderStartEqualsEnd", [](UKVProfile& P) { P.Orders[0].StartUtc = P.Orders[0].EndUtc; }, true},
		{"OrderAppendedWithInfiniteEnd",
			[](UKVProfile& P)
			{
				FKVOrder Order;
				Order.Id = FGuid(0xABCDu, 1u, 2u, 3u);
				// An infinite end lies after any finite start, so the rule that an order may not
				// start after it ends cannot catch this. The end time needs its own finiteness
				// check.
				Order.EndUtc = InfD;
				Order.Cost = ZeroCost();
				P.Orders.Add(Order);
			},
			false},
		{"OrderDeliveredAndCancelled", [](UKVProfile& P) { P.Orders[0].Delivered = P.Orders[0].Cancelled = true; },
			false},
		{"ClosedUpgradeCancelledWithMissingPiece",
			[](UKVProfile& P)
			{
				// This order upgrades a piece that is no longer owned, which is accepted only
				// while the order is closed. Delivered is cleared because an order may not be both
				// delivered and cancelled. The next row clears Delivered alone, which opens the
				// order and gets it refused.
				P.Orders[1].Delivered = false;
				P.Orders[1].Cancelled = true;
			},
			true},
		{"OpenUpgradeWithMissingPiece", [](UKVProfile& P) { P.Orders[1].Delivered = false; }, false},
		{"OpenUpgradeOfWrongBase", [](UKVProfile& P) { P.Orders[2].UpgradePiece = Fixture::PieceId(20); }, false},
		{"OpenUpgradeToBaseDesign", [](UKVProfile& P) { P.Orders[2].Design = Fixture::SparePieceDesign; }, false},
		{"RouteVariant3", [](UKVProfile& P) { P.Run.RouteVariant = 3; }, false},
		{"RouteVariantNegative", [](UKVProfile& P) { P.Run.RouteVariant = -1; }, false},
		{"GeneratorRevision1", [](UKVProfile& P) { P.Run.GeneratorRevision = 1; }, false},
		{"RouteVariantWithoutRevision2", [](UKVProfile& P) { P.Run.GeneratorRevision = 0; }, false},
		{"StraightRouteRevision0",
			[](UKVProfile& P)
			{
				// The row above clears only the revision and is refused, because the fixture's
				// route variant needs revision 2. With the variant at 0 as well, revision 0 is
				// legal.
				P.Run.GeneratorRevision = 0;
				P.Run.RouteVariant = 0;
			},
			true},
		{"InactiveRunWithEmptyState",
			[](UKVProfile& P)
			{
				FKVRun Settled;
				Settled.Id = P.Run.Id;
				// A negative loot entry and a NextId of 0 are both refused in an active run. They
				// pass here because the contents of an inactive run are not checked.
				Settled.Loot.Add(-5);
				Settled.NextId = 0;
				P.Run = Settled;
			},
			true},
		{"InactiveRunWithBadRouteVariant",
			[](UKVProfile& P)
			{
				P.Run = FKVRun();
				// The route rule still applies to an inactive run, whose other contents are
				// skipped. The replaced run has a variant but no generator revision set to go with
				// it.
				P.Run.RouteVariant = 2;
			},
			false},
	};
}

// Each row starts from an active run that is otherwise accepted. A change that would break a
// second rule is paired with an adjustment that keeps that other rule satisfied, so a refusal
// points to the rule being tested.
std::vector<FMutationCase> MakeRunCases()
{
	std::vector<FMutationCase> Cases = {
		{"RunIdAlreadySettled", [](UKVProfile& P) { P.ResolvedRuns.Add(Fixture::RunId()); }, false},
		{"RunIdNone", [](UKVProfile& P) { P.Run.Id = FGuid(); }, false},
		{"RunLoadoutPieceNotOwned", [](UKVProfile& P) { P.Run.Loadout.Slots[8].PieceId = FGuid(1u, 1u, 1u, 1u); },
			false},
		{"RunLoadoutTwentySixSlots", [](UKVProfile& P) { P.Run.Loadout.Slots.Add(FKVSlot()); }, false},
		{"TrainingPreviewWithoutOwnedPiece", [](UKVProfile& P) { MakeTrainingPreview(P, true); }, true},
		{"PreviewOutsideTraining", [](UKVProfile& P) { MakeTrainingPreview(P, false); }, false},
		{"TrainingPreviewInWrongSlot",
			[](UKVProfile& P)
			{
				MakeTrainingPreview(P, true);
				// The left hand slot still shows its unowned fan hand, but the preview now names
				// the right hand design. Training excuses only the previewed design, so the empty
				// piece id is refused again.
				P.Run.PreviewDesign = EKVPieceDesign::HandRightPierce;
			},
			false},
		{"NineChunks", [](UKVProfile& P) { P.Run.Chunks.SetNum(9); }, false},
		{"TwelveChunks", [](UKVProfile& P) { P.Run.Chunks.SetNum(12); }, true},
		{"ThirteenChunks", [](UKVProfile& P) { P.Run.Chunks.SetNum(13); }, false},
		{"TwoObjectives", [](UKVProfile& P) { P.Run.Objectives.SetNum(2); }, false},
		{"LootFiveEntries", [](UKVProfile& P) { P.Run.Loot.SetNum(5); }, false},
		{"Stage5",
			[](UKVProfile& P)
			{
				P.Run.Stage = 5;
				// Carrying requires a cargo prop that belongs to the current stage. Changing the
				// stage alone would already break that rule, so carrying is switched off to leave
				// the stage range as the only reason.
				P.Run.Carrying = false;
			},
			false},
		{"StageNegative",
			[](UKVProfile& P)
			{
				P.Run.Stage = -1;
				// Carrying is off here for the same reason, now at the lower end of the range.
				P.Run.Carrying = false;
			},
			false},
		{"Stage4Extraction",
			[](UKVProfile& P)
			{
				// The highest legal stage. Props may not name an objective as high as 3, so no
				// cargo could match stage 4 and a run at this stage must not be carrying.
				P.Run.Stage = 4;
				P.Run.Carrying = false;
			},
			true},
		{"Focus12", [](UKVProfile& P) { P.Run.Focus = 12; }, false},
		{"PlayerLocationNaN", [](UKVProfile& P) { P.Run.Player.Location.Y = NaND; }, false},
		{"PlayerLocationInfinite", [](UKVProfile& P) { P.Run.Player.Location.Z = InfD; }, false},
		{"PlayerVelocityInfinite", [](UKVProfile& P) { P.Run.Player.Velocity.X = -InfD; }, false},
		{"PlayerHealthNaN", [](UKVProfile& P) { P.Run.Player.Health = NaN; }, false},
		{"PlayerHealthInfinite", [](UKVProfile& P) { P.Run.Player.Health = Inf; }, false},
		{"PlayerHealthNegative", [](UKVProfile& P) { P.Run.Player.Health = -0.5f; }, false},
		{"PlayerHeatNaN", [](UKVProfile& P) { P.Run.Player.Heat = NaN; }, false},
		{"PlayerHeatNegative", [](UKVProfile& P) { P.Run.Player.Heat = -1.0f; }, false},
		{"PlayerRotationYawNaN", [](UKVProfile& P) { P.Run.Player.Rotation.Yaw = static_cast<double>(NaN); }, false},
		{"PlayerRotationPitchInfinite", [](UKVProfile& P) { P.Run.Player.Rotation.Pitch = InfD; }, false},
		{"PlayerDashDirectionNaN",
			[](UKVProfile& P)
			{
				// Only one component is NaN and the others stay finite, so the check has to look
				// at each component. Widening the float NaN to double keeps it NaN.
				P.Run.Player.DashDirection.X = static_cast<double>(NaN);
				P.Run.Player.DashDirection.Y = 0.5;
			},
			false},
		{"PlayerDashDirectionInfinite", [](UKVProfile& P) { P.Run.Player.DashDirection.Z = InfD; }, false},
		{"PlayerReactivationsNegative", [](UKVProfile& P) { P.Run.Player.Reactivations = -1; }, false},
		{"PlayerReactivationsTwo", [](UKVProfile& P) { P.Run.Player.Reactivations = 2; }, false},
		{"PlayerReactivationsZero", [](UKVProfile& P) { P.Run.Player.Reactivations = 0; }, true},
		{"PlayerDownedWithHealth", [](UKVProfile& P) { P.Run.Player.Downed = true; }, false},
		{"PlayerDownedAtZero",
			[](UKVProfile& P)
			{
				P.Run.Player.Downed = true;
				// A downed player must have zero health. The row above sets the flag alone, keeps
				// the fixture's health and is refused.
				P.Run.Player.Health = 0.0f;
			},
			true},
		{"PlayerRevivingWhileDowned",
			[](UKVProfile& P)
			{
				// Reviving is legal only while downed, so both flags are set together. The row
				// after this one sets Reviving alone and is refused.
				P.Run.Player.Downed = P.Run.Player.Reviving = true;
				P.Run.Player.Health = 0.0f;
			},
			true},
		{"PlayerRevivingNotDowned", [](UKVProfile& P) { P.Run.Player.Reviving = true; }, false},
		{"PlayerRevivingWithoutReactivation",
			[](UKVProfile& P)
			{
				P.Run.Player.Downed = P.Run.Player.Reviving = true;
				P.Run.Player.Health = 0.0f;
				// Zero reactivations are legal in themselves, as an earlier row shows, but not
				// while a revival is in progress.
				P.Run.Player.Reactivations = 0;
			},
			false},
	};
	// The timer rows are generated here, between the two handwritten lists. Their place affects
	// only the order in which the tests run.
	AddPlayerTimerCases(Cases);
	// Limits differ between fields with the same name, so check the row before reusing a bound: an
	// objective accepts wave 3, an enemy does not. Some limits are exclusive: a chunk slope of 48
	// or -48 is refused and -47.9 passes, and NextId may be one below the int32 maximum but not
	// the maximum itself. Fields that can hold "none" are tested with -2, the first value below
	// it.
	const std::vector<FMutationCase> More = {
		{"ElapsedNaN", [](UKVProfile& P) { P.Run.Elapsed = NaN; }, false},
		{"ElapsedNegative", [](UKVProfile& P) { P.Run.Elapsed = -0.01f; }, false},
		{"DamageTakenNaN", [](UKVProfile& P) { P.Run.DamageTaken = NaN; }, false},
		{"DamageTakenNegative", [](UKVProfile& P) { P.Run.DamageTaken = -1.0f; }, false},
		{"NextIdZero", [](UKVProfile& P) { P.Run.NextId = 0; }, false},
		{"NextIdAtInt32Limit", [](UKVProfile& P) { P.Run.NextId = Int32Max; }, false},
		{"NextIdBelowInt32Limit", [](UKVProfile& P) { P.Run.NextId = Int32Max - 1; }, true},
		{"SpawnedNegative", [](UKVProfile& P) { P.Run.Spawned = -1; }, false},
		{"ShotsFiredNegative", [](UKVProfile& P) { P.Run.ShotsFired = -1; }, false},
		{"HeatLocksNegative", [](UKVProfile& P) { P.Run.HeatLocks = -1; }, false},
		{"MeleeKillsNegative", [](UKVProfile& P) { P.Run.MeleeKills = -1; }, false},
		{"PreviewDesignBelowNone", [](UKVProfile& P) { P.Run.PreviewDesign = -2; }, false},
		{"PreviewDesign99999", [](UKVProfile& P) { P.Run.PreviewDesign = 99999; }, false},
		{"PreviewDesign44InTraining",
			[](UKVProfile& P)
			{
				// Puts the run in training first, so the design is refused for being past the end
				// of the catalogue and not for being a preview outside training.
				P.Run.Lab = true;
				P.Run.PreviewDesign = EKVPieceDesign::Num;
			},
			false},
		{"TrialScene99", [](UKVProfile& P) { P.Run.TrialScene = 99; }, false},
		{"TrialSceneBelowNone", [](UKVProfile& P) { P.Run.TrialScene = -2; }, false},
		{"TrialSceneOutsideTraining", [](UKVProfile& P) { P.Run.TrialScene = 0; }, false},
		{"TrialScene2InTraining",
			[](UKVProfile& P)
			{
				// Outside training even scene 0 is refused, as the row above shows. Setting Lab
				// makes a trial scene legal.
				P.Run.Lab = true;
				P.Run.TrialScene = 2;
			},
			true},
		{"ChunkCenterNaN", [](UKVProfile& P) { P.Run.Chunks[3].Center.X = NaND; }, false},
		{"ChunkCenterInfinite", [](UKVProfile& P) { P.Run.Chunks[3].Center.Z = -InfD; }, false},
		{"ChunkSlope90", [](UKVProfile& P) { P.Run.Chunks[1].Slope = 90.0f; }, false},
		{"ChunkSlope48", [](UKVProfile& P) { P.Run.Chunks[1].Slope = 48.0f; }, false},
		{"ChunkSlopeMinus48", [](UKVProfile& P) { P.Run.Chunks[1].Slope = -48.0f; }, false},
		{"ChunkSlopeJustWalkable", [](UKVProfile& P) { P.Run.Chunks[1].Slope = -47.9f; }, true},
		{"ChunkSlopeNaN", [](UKVProfile& P) { P.Run.Chunks[1].Slope = NaN; }, false},
		{"ChunkYawInfinite", [](UKVProfile& P) { P.Run.Chunks[1].Yaw = Inf; }, false},
		{"ChunkStyle3", [](UKVProfile& P) { P.Run.Chunks[1].Style = 3; }, false},
		{"ObjectiveFamily6", [](UKVProfile& P) { P.Run.Objectives[0].Family = 6; }, false},
		{"ObjectiveWave99", [](UKVProfile& P) { P.Run.Objectives[0].Wave = 99; }, false},
		{"ObjectiveWave4", [](UKVProfile& P) { P.Run.Objectives[0].Wave = 4; }, false},
		{"ObjectiveWave3", [](UKVProfile& P) { P.Run.Objectives[0].Wave = 3; }, true},
		{"ObjectiveStep99", [](UKVProfile& P) { P.Run.Objectives[0].Step = 99; }, false},
		{"ObjectiveStep3", [](UKVProfile& P) { P.Run.Objectives[0].Step = 3; }, false},
		{"ObjectiveSignalsNegative", [](UKVProfile& P) { P.Run.Objectives[0].Signals = -1; }, false},
		{"ObjectiveSignals4", [](UKVProfile& P) { P.Run.Objectives[0].Signals = 4; }, false},
		{"ObjectiveCaptureNaN", [](UKVProfile& P) { P.Run.Objectives[0].Capture = NaN; }, false},
		{"ObjectiveWaveDelayNaN", [](UKVProfile& P) { P.Run.Objectives[0].WaveDelay = NaN; }, false},
		{"ObjectiveFinishedAtNaN", [](UKVProfile& P) { P.Run.Objectives[0].FinishedAt = NaN; }, false},
		{"ObjectiveFinishedAtNegative", [](UKVProfile& P) { P.Run.Objectives[0].FinishedAt = -1.0f; }, false},
		{"EnemyIdZero", [](UKVProfile& P) { P.Run.Enemies[0].Id = 0; }, false},
		{"EnemyIdEqualsNextId", [](UKVProfile& P) { P.Run.Enemies[0].Id = Fixture::NextId; }, false},
		{"EnemyIdJustBelowNextId",
			[](UKVProfile& P)
			{
				// Raising NextId by one makes its old value the largest legal id. The enemy can
				// then take an id exactly one below the new limit without clashing with any saved
				// entity.
				P.Run.NextId = Fixture::NextId + 1;
				P.Run.Enemies[0].Id = Fixture::NextId;
				// The fixture's first hit refers to this enemy. It must follow the new id, or the
				// shot would name a target that is not saved and be refused for that.
				P.Run.Shots[0].Hits[0].Id = Fixture::NextId;
			},
			true},
		{"EnemiesShareId", [](UKVProfile& P) { P.Run.Enemies[1].Id = Fixture::AliveEnemyId; }, false},
		{"EnemyAndPropShareId", [](UKVProfile& P) { P.Run.Props[2].Id = Fixture::GuardianId; }, false},
		{"PropAndShotShareId", [](UKVProfile& P) { P.Run.Shots[1].Id = Fixture::CargoPropId; }, false},
		{"EnemyAndShotShareId", [](UKVProfile& P) { P.Run.Shots[0].Id = Fixture::DeadEnemyId; }, false},
		{"EnemyDeadWithHealth", [](UKVProfile& P) { P.Run.Enemies[1].Health = 1.0f; }, false},
		{"EnemyKind6", [](UKVProfile& P) { P.Run.Enemies[0].Kind = 6; }, false},
		{"EnemyRoomPastLastChunk", [](UKVProfile& P) { P.Run.Enemies[0].Room = Fixture::ChunkCount; }, false},
		{"EnemyRoomNegative", [](UKVProfile& P) { P.Run.Enemies[0].Room = -1; }, false},
		{"EnemyLocationInfinite", [](UKVProfile& P) { P.Run.Enemies[0].Location.Y = InfD; }, false},
		{"EnemyRotationYawNaN", [](UKVProfile& P) { P.Run.Enemies[0].Rotation.Yaw = static_cast<double>(NaN); }, false},
		{"EnemyAimZNaN", [](UKVProfile& P) { P.Run.Enemies[0].Aim.Z = static_cast<double>(NaN); }, false},
		{"EnemyAimInfinite", [](UKVProfile& P) { P.Run.Enemies[0].Aim.X = InfD; }, false},
		{"EnemyHealthNaN", [](UKVProfile& P) { P.Run.Enemies[0].Health = NaN; }, false},
		{"EnemyHealthNegative", [](UKVProfile& P) { P.Run.Enemies[0].Health = -1.0f; }, false},
		{"EnemyWave99", [](UKVProfile& P) { P.Run.Enemies[0].Wave = 99; }, false},
		{"EnemyWave3", [](UKVProfile& P) { P.Run.Enemies[0].Wave = 3; }, false},
		{"EnemyWaveBelowNone", [](UKVProfile& P) { P.Run.Enemies[0].Wave = -2; }, false},
		{"EnemyAttack3", [](UKVProfile& P) { P.Run.Enemies[2].Attack = 3; }, false},
		{"EnemyPhase2", [](UKVProfile& P) { P.Run.Enemies[2].Phase = 2; }, false},
		{"EnemyAddsUsed3", [](UKVProfile& P) { P.Run.Enemies[2].AddsUsed = 3; }, false},
		{"EnemyWindupNaN", [](UKVProfile& P) { P.Run.Enemies[0].Windup = NaN; }, false},
		{"EnemyCooldownNaN", [](UKVProfile& P) { P.Run.Enemies[0].Cooldown = NaN; }, false},
		{"EnemyCooldownNegative", [](UKVProfile& P) { P.Run.Enemies[0].Cooldown = -0.1f; }, false},
		{"EnemyExposureNegative", [](UKVProfile& P) { P.Run.Enemies[2].Exposure = -0.1f; }, false},
		{"EnemySlowNaN", [](UKVProfile& P) { P.Run.Enemies[0].Slow = NaN; }, false},
		{"EnemySlowImmuneInfinite", [](UKVProfile& P) { P.Run.Enemies[0].SlowImmune = Inf; }, false},
		{"EnemySlowStrengthAboveOne", [](UKVProfile& P) { P.Run.Enemies[0].SlowStrength = 1.01f; }, false},
		{"EnemySlowStrengthOne", [](UKVProfile& P) { P.Run.Enemies[0].SlowStrength = 1.0f; }, true},
		{"PropIdEqualsNextId", [](UKVProfile& P) { P.Run.Props[0].Id = Fixture::NextId; }, false},
		{"PropKind9", [](UKVProfile& P) { P.Run.Props[2].Kind = 9; }, false},
		{"PropLocationNaN", [](UKVProfile& P) { P.Run.Props[2].Location.X = NaND; }, false},
		{"PropRotationYawNaN", [](UKVProfile& P) { P.Run.Props[0].Rotation.Yaw = static_cast<double>(NaN); }, false},
		{"PropHealthNaN", [](UKVProfile& P) { P.Run.Props[0].Health = NaN; }, false},
		{"PropHealthNegative", [](UKVProfile& P) { P.Run.Props[0].Health = -1.0f; }, false},
		{"PropProgressNaN", [](UKVProfile& P) { P.Run.Props[0].Progress = NaN; }, false},
		{"PropObjective99", [](UKVProfile& P) { P.Run.Props[0].Objective = 99; }, false},
		{"PropObjective3", [](UKVProfile& P) { P.Run.Props[2].Objective = 3; }, false},
		{"PropObjectiveBelowNone", [](UKVProfile& P) { P.Run.Props[2].Objective = -2; }, false},
		{"LootPropFiveResources", [](UKVProfile& P) { P.Run.Props[0].Resources.SetNum(5); }, false},
		{"LootPropNoResources", [](UKVProfile& P) { P.Run.Props[0].Resources.Empty(); }, false},
		{"CoverPropSixResources", [](UKVProfile& P) { P.Run.Props[2].Resources = ZeroCost(); }, true},
		{"CoverPropThreeResources",
			[](UKVProfile& P) {
				// Six entries are accepted on this prop in the row above, so the length is what
				// gets three refused. The values themselves are all legal.
				P.Run.Props[2].Resources = {1, 2, 3};
			},
			false},
		{"LootPropResourceNegative", [](UKVProfile& P) { P.Run.Props[0].Resources[0] = -1; }, false},
		{"LootPropMod99999", [](UKVProfile& P) { P.Run.Props[0].Mods = {99999}; }, false},
		{"LootPropMod12", [](UKVProfile& P) { P.Run.Props[0].Mods.Add(12); }, false},
		{"ShotPenetrated2", [](UKVProfile& P) { P.Run.Shots[0].Penetrated = 2; }, false},
		{"ShotPenetratedNegative", [](UKVProfile& P) { P.Run.Shots[0].Penetrated = -1; }, false},
		{"HostileShotOwnerNotSaved", [](UKVProfile& P) { P.Run.Shots[1].OwnerId = Fixture::CoverPropId; }, false},
		{"HostileShotOwnedByDeadEnemy", [](UKVProfile& P) { P.Run.Shots[1].OwnerId = Fixture::DeadEnemyId; }, true},
		{"HostileShotWithHits",
			[](UKVProfile& P) {
				// The record is sound in itself, with a saved enemy as its target and a small
				// positive amount. It is refused because a hostile shot may not carry hits.
				P.Run.Shots[1].Hits.Add(FKVHitRecord{Fixture::AliveEnemyId, 1.0f});
			},
			false},
		{"MechShotWithOwner", [](UKVProfile& P) { P.Run.Shots[0].OwnerId = Fixture::AliveEnemyId; }, false},
		{"ShotAccelerationInfinite", [](UKVProfile& P) { P.Run.Shots[1].Acceleration.X = InfD; }, false},
		{"ShotAccelerationNaN", [](UKVProfile& P) { P.Run.Shots[1].Acceleration.Z = NaND; }, false},
		{"ShotBlastTargetNaN", [](UKVProfile& P) { P.Run.Shots[1].BlastTarget.Y = NaND; }, false},
		{"ShotFlightNegative", [](UKVProfile& P) { P.Run.Shots[0].FlightRemaining = -0.1f; }, false},
		{"ShotFlightAboveTen", [](UKVProfile& P) { P.Run.Shots[1].FlightRemaining = 10.01f; }, false},
		{"ShotFlightTen", [](UKVProfile& P) { P.Run.Shots[1].FlightRemaining = 10.0f; }, true},
		{"ShotFlightNaN", [](UKVProfile& P) { P.Run.Shots[1].FlightRemaining = NaN; }, false},
		{"AreaShotNotHostile",
			[](UKVProfile& P)
			{
				P.Run.Shots[1].Hostile = false;
				// A shot that is not hostile may not have an owner. Clearing the owner leaves the
				// rule that an area shot must be hostile as the one that is broken.
				P.Run.Shots[1].OwnerId = 0;
			},
			false},
		{"AreaShotWithoutFlight", [](UKVProfile& P) { P.Run.Shots[1].FlightRemaining = 0.0f; }, false},
		{"AreaShotWithoutRadius", [](UKVProfile& P) { P.Run.Shots[1].Radius = 0.0f; }, false},
		{"ShotLocationNaN", [](UKVProfile& P) { P.Run.Shots[0].Location.Z = NaND; }, false},
		{"ShotVelocityInfinite", [](UKVProfile& P) { P.Run.Shots[0].Velocity.Y = InfD; }, false},
		{"ShotDamageNaN", [](UKVProfile& P) { P.Run.Shots[1].Damage = NaN; }, false},
		{"ShotDamageNegative", [](UKVProfile& P) { P.Run.Shots[1].Damage = -1.0f; }, false},
		{"ShotRemainingNaN", [](UKVProfile& P) { P.Run.Shots[0].Remaining = NaN; }, false},
		{"ShotRemainingNegative", [](UKVProfile& P) { P.Run.Shots[0].Remaining = -5.0f; }, true},
		{"ShotRadiusNaN", [](UKVProfile& P) { P.Run.Shots[0].Radius = NaN; }, false},
		{"ShotRadiusNegative", [](UKVProfile& P) { P.Run.Shots[0].Radius = -1.0f; }, false},
		{"ShotGeometry3", [](UKVProfile& P) { P.Run.Shots[0].Geometry = 3; }, false},
		{"ShotBehavior3", [](UKVProfile& P) { P.Run.Shots[0].Behavior = 3; }, false},
		{"ShotElement6", [](UKVProfile& P) { P.Run.Shots[0].Element = 6; }, false},
		{"HitOnUnsavedTarget", [](UKVProfile& P) { P.Run.Shots[0].Hits[1].Id = Fixture::CargoPropId; }, false},
		{"HitTargetNamedTwice", [](UKVProfile& P) { P.Run.Shots[0].Hits[1].Id = Fixture::AliveEnemyId; }, false},
		{"HitAmountNaN", [](UKVProfile& P) { P.Run.Shots[0].Hits[0].Amount = NaN; }, false},
		{"HitAmountNegative", [](UKVProfile& P) { P.Run.Shots[0].Hits[0].Amount = -2.0f; }, false},
		{"HitAmountWithinRoundingOfDamage",
			[](UKVProfile& P)
			{
				P.Run.Shots[0].Damage = 1.0f;
				// Hits may exceed the shot's damage by a small rounding margin. With damage 1.0,
				// an amount of 1.00005 passes here and 1.001 fails in the next row, so the margin
				// lies between 0.00005 and 0.001.
				P.Run.Shots[0].Hits[0].Amount = 1.0f + 0.00005f;
				// Damage was lowered to 1.0 above, so the second hit is lowered too; otherwise its
				// fixture amount might exceed the new damage and decide the case.
				P.Run.Shots[0].Hits[1].Amount = 0.5f;
			},
			true},
		{"HitAmountBeyondDamage",
			[](UKVProfile& P)
			{
				P.Run.Shots[0].Damage = 1.0f;
				P.Run.Shots[0].Hits[0].Amount = 1.0f + 0.001f;
				// Kept well below the damage, so only the first hit can cause the refusal.
				P.Run.Shots[0].Hits[1].Amount = 0.5f;
			},
			false},
		{"CarryingWithoutCargoForStage", [](UKVProfile& P) { P.Run.Props[1].Objective = 0; }, false},
		{"CarryingWithTwoCargoProps",
			[](UKVProfile& P)
			{
				// Taken as a copy and not as a reference, because adding to Props below may move
				// the array's storage.
				FKVPropState Second = P.Run.Props[1];
				// The second prop gets the next free id and NextId moves up by one. Ids stay
				// unique and in range, so the only thing wrong is that two cargo props match one
				// carried load.
				Second.Id = Fixture::NextId;
				P.Run.NextId = Fixture::NextId + 1;
				P.Run.Props.Add(Second);
			},
			false},
		{"CarryingUsedCargo", [](UKVProfile& P) { P.Run.Props[1].Used = true; }, false},
		{"CarryingInactiveCargo", [](UKVProfile& P) { P.Run.Props[1].Active = false; }, false},
		{"NotCarryingWithoutCargo",
			[](UKVProfile& P)
			{
				// Cargo is required only while carrying, so the prop can go once the flag is
				// cleared. Removing it while still carrying would break the cargo rule.
				P.Run.Carrying = false;
				P.Run.Props.RemoveAt(1);
			},
			true},
		{"RunLootNegative", [](UKVProfile& P) { P.Run.Loot[5] = -1; }, false},
		{"RunMod12", [](UKVProfile& P) { P.Run.Mods.Add(12); }, false},
		{"RunModNegative", [](UKVProfile& P) { P.Run.Mods.Add(-1); }, false},
		// Values a tick may leave just past a timer's or meter's end are legal.
		{"TickOvershoots",
			[](UKVProfile& P)
			{
				FKVRun& Run = P.Run;
				// These fields may end below zero, unlike the player timers, where -0.001 is
				// refused. The difference also exists within one enemy: a windup of -0.02 passes
				// here, while a cooldown of -0.1 is refused above.
				Run.Objectives[0].WaveDelay = -0.1f;
				Run.Objectives[0].Capture = -100.1f;
				Run.Enemies[0].Windup = -0.02f;
				// Together with DownTime below, this covers the upper end: both may run slightly
				// past their limit, here to 5.1 and 30.1.
				Run.Player.ReviveProgress = 5.1f;
				Run.Player.DownTime = 30.1f;
				Run.Props.Last().Progress = -0.02f;
			},
			true},
	};
	Cases.insert(Cases.end(), More.begin(), More.end());
	return Cases;
}

std::vector<FMutationCase> MakeAllCases()
{
	std::vector<FMutationCase> Cases = MakeProfileCases();
	// Held in a variable so that begin and end come from the same vector. Calling MakeRunCases()
	// once for each iterator would mix two separate vectors, which is undefined behaviour.
	const std::vector<FMutationCase> RunCases = MakeRunCases();
	Cases.insert(Cases.end(), RunCases.begin(), RunCases.end());
	return Cases;
}

class FKVProfileValidationTest : public testing::TestWithParam<FMutationCase>
{
protected:
	// Runs before each case, ahead of the fixture profile being built. The table itself is created
	// earlier, when GoogleTest registers the tests, which is another reason for rows to hold
	// functions and not finished profiles.
	void SetUp() override { KVRegisterModule(); }
};

TEST_P(FKVProfileValidationTest, AcceptsOrRefusesWithTheOneTextAndNeverChangesTheProfile)
{
	const FMutationCase& Case = GetParam();
	// A new profile for every case, so no mutation can leak into the next one.
	UKVProfile* const Profile = KVActiveRunFixture::NewActiveRunProfile();
	Case.Mutate(*Profile);
	// Both values are taken after the mutation and before validation, so any later difference
	// comes from the validator. Comparing checksums also works for the NaN rows, where a field
	// would not even equal itself.
	const uint32 ContentBefore = ObjectCrc(Profile);
	const FString FingerprintBefore = ProfileFingerprint(Profile, nullptr);

	FString Message = Untouched;
	const bool bValid = ValidateProfileStructure(Profile, Message);

	EXPECT_EQ(bValid, Case.bExpectValid);
	// On success the message must keep its marker, and on refusal it must be the one fixed text,
	// whichever rule failed. Callers cannot learn the broken rule from it.
	EXPECT_EQ(Message, bValid ? Untouched : FString(KVProfileStructureInvalidText));
	EXPECT_EQ(ObjectCrc(Profile), ContentBefore);
	EXPECT_EQ(ProfileFingerprint(Profile, nullptr), FingerprintBefore);
}

// Names each test after its row, for example ending in /SoundFixture, so a single case can be
// picked with a test filter. Without the function, tests would be numbered and their names would
// shift whenever a row is inserted.
INSTANTIATE_TEST_SUITE_P(Rules, FKVProfileValidationTest, testing::ValuesIn(MakeAllCases()),
	[](const testing::TestParamInfo<FMutationCase>& Info) { return Info.param.Name; });

// Null cannot be a row in the table, because every mutation needs a profile to work on. It gets
// the same text as any other refusal.
TEST(FKVProfileValidation, RefusesANullProfile)
{
	FString Message;
	EXPECT_FALSE(ValidateProfileStructure(nullptr, Message));
	EXPECT_EQ(Message, FString(KVProfileStructureInvalidText));
}

// The earlier-slot rule cannot be reached through a whole profile (a piece fits one slot only), so the ownership
// check is driven directly with builds that break only that rule.
TEST(FKVLoadoutOwnership, RefusesAPieceOrModCopyUsedTwiceAcrossSlots)
{
	const FGuid Piece(1u, 0u, 0u, 0u);
	const FGuid Mod(2u, 0u, 0u, 0u);
	// Maps each owned piece to its design. The value has to equal the slot's Part for the piece to
	// fit there.
	TMap<FGuid, int32> Pieces;
	Pieces.Add(Piece, EKVBodySlot::SoleLeft);
	// Maps each owned mod copy to its kind, starting with 0, the first catalogue index.
	TMap<FGuid, int32> Mods;
	Mods.Add(Mod, 0);

	FKVLoadout Build;
	Build.BalanceRevision = 3;
	// Two slots are enough, because this check does not ask for a full build. In a whole profile,
	// a loadout with a slot missing or one too many is refused.
	Build.Slots.SetNum(2);
	Build.Slots[0].Part = EKVBodySlot::SoleLeft;
	Build.Slots[0].PieceId = Piece;
	// The second slot repeats the first exactly. Each slot is correct on its own, so the refusal
	// can come only from the piece having been used already.
	Build.Slots[1].Part = EKVBodySlot::SoleLeft;
	Build.Slots[1].PieceId = Piece;
	EXPECT_FALSE(ValidateLoadoutOwnership(Pieces, Mods, Build, INDEX_NONE));

	// Dropping the second slot removes the repeat. The remaining slot with one owned mod must
	// pass, which gives the next check a sound build to start from.
	Build.Slots.SetNum(1);
	Build.Slots[0].Mods = {Mod};
	EXPECT_TRUE(ValidateLoadoutOwnership(Pieces, Mods, Build, INDEX_NONE));
	// A mod copy names its own design, whose kind must be a catalogue index.
	Mods.Add(Mod, EKVModKind::Num);
	// Adding an existing key replaces its value, so the same mod now has a kind one past the last
	// catalogue index. The build is unchanged; only the ownership data made it invalid.
	EXPECT_FALSE(ValidateLoadoutOwnership(Pieces, Mods, Build, INDEX_NONE));
}

// Enemies, props and shots may not share an id, and this is the claim step for a single id. It
// takes the id, the exclusive upper limit and the set of ids claimed so far.
TEST(FKVRunIdClaim, AcceptsEachIdBelowNextIdOnce)
{
	struct FClaim
	{
		int32 Id;
		bool bExpected;
	};
	// The limit is 10, so legal ids run from 1 to 9. Both ends are tried from each side: 0 fails
	// and 1 passes, 9 passes and 10 fails. The order matters, because the second 1 is refused only
	// after the first has been claimed.
	const FClaim Claims[] = {{0, false}, {-3, false}, {1, true}, {1, false}, {9, true}, {10, false}, {11, false}};
	// Shared by all the claims in the loop, which is how a repeated id is noticed.
	TSet<int32> Claimed;
	for (const FClaim& Claim : Claims)
	{
		// Adds the id to any failure message, since every pass of the loop reports the same source
		// line.
		SCOPED_TRACE(Claim.Id);
		EXPECT_EQ(ClaimRunId(Claim.Id, 10, Claimed), Claim.bExpected);
	}
	// Only 1 and 9 were accepted. A count of two shows that refused ids such as 0, 10 and 11 were
	// not added to the set.
	EXPECT_EQ(Claimed.Num(), 2);
}
} // namespace
