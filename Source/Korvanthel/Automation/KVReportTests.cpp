/*
 * Checks run reports read back from disk against the profile in memory. CheckReportAgainstProfile
 * requires four array sections of the right length, then matching entries, then matching scalar
 * members. RecordDurableSaveCacheCase builds a store through MakeReportCacheInstance, saves it on
 * both sides of a mutation and compares report and rebuild counters with the expected mask; it
 * then empties the section texts, writes again and compares the two reports. That order matters,
 * because both reports share one path and the counters must be sampled between the saves.
 * WalkTextBlocks stands apart and shares no state with the rest.
 */
#include "Korvanthel/Automation/KVReportTests.h"

#include "Core/Array.h"
#include "Core/FileManager.h"
#include "Core/Logging.h"
#include "Core/MathUtility.h"
#include "Core/Paths.h"
#include "Slate/Children.h"
#include "Slate/TextBlock.h"
#include "Slate/Widget.h"

#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVMechStats.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/Persistence/KVRunReport.h"
#include "Korvanthel/World/KVGameMode.h"

#include <cmath>

namespace
{
constexpr float StoreElapsedSeconds = 1.0f;
constexpr int32 StoreMinEnemies = 2;
constexpr int32 StoreEnemyRoom = 1;
constexpr int32 StoreEnemySecondChunk = 1;
constexpr const TCHAR* CacheCaseDetail = TEXT("Durable save; cache counters and all fields checked; cached/fresh "
											  "JSON equal ignoring utc. SaveError: %s");

// A report number compared with an integer or a flag of the profile: present, a number, exactly equal.
bool NumberEquals(const FJsonObject& Object, const TCHAR* Key, double Expected)
{
	double Value = 0.0;
	// Exact equality suits the int32 values passed here, because a double holds each of them
	// without rounding.
	return Object.TryGetNumberField(Key, Value) && Value == Expected;
}

// A floating member of the report: present, a number, within the tolerance.
bool NumberNear(const FJsonObject& Object, const TCHAR* Key, double Expected)
{
	double Value = 0.0;
	// The tolerance is absolute: with 1.0 expected, 1.0000005 passes and 1.000002 fails. A NaN on
	// either side fails, as the comparison is then false.
	return Object.TryGetNumberField(Key, Value) && std::fabs(Value - Expected) <= KVReportTests::ReportTolerance;
}

bool TextEquals(const FJsonObject& Object, const TCHAR* Key, const FString& Expected)
{
	FString Value;
	return Object.TryGetStringField(Key, Value) && Value.Equals(Expected, ESearchCase::IgnoreCase);
}

bool FlagEquals(const FJsonObject& Object, const TCHAR* Key, bool bExpected)
{
	bool bValue = false;
	return Object.TryGetBoolField(Key, bValue) && bValue == bExpected;
}

// The report's array member Key when it is an array of exactly Count entries.
const FJsonValueArray* SectionOfLength(const FJsonObject& Report, const TCHAR* Key, int32 Count)
{
	const FJsonValueArray* Items = nullptr;
	// The exact count is what lets EveryEntryMatches index the profile's records with the
	// section's indices. An empty array passes when Count is 0.
	if (!Report.TryGetArrayField(Key, Items) || Items == nullptr || Items->Num() != Count)
	{
		return nullptr;
	}
	return Items;
}

// The entry at Index of a section as an object; null for another type.
TSharedPtr<FJsonObject> EntryAt(const FJsonValueArray& Items, int32 Index)
{
	TSharedPtr<FJsonObject> Entry;
	// Index must already be in range; only a null element or a value that is not an object is
	// handled here.
	if (Items[Index] == nullptr || !Items[Index]->TryGetObject(Entry))
	{
		return nullptr;
	}
	return Entry;
}

// Linear search for the first copy with this id, null when there is none. The result points into
// Mods, so it is valid only while that array is unchanged.
const FKVModCopy* FindModCopy(const TArray<FKVModCopy>& Mods, const FGuid& Id)
{
	for (const FKVModCopy& Copy : Mods)
	{
		if (Copy.Id == Id)
		{
			return &Copy;
		}
	}
	return nullptr;
}

// Whether every entry of a section is an object that Matches the record at its index (entries and records have
// the same count); every entry is examined.
template <typename RecordType, typename MatchType>
bool EveryEntryMatches(const FJsonValueArray& Items, const TArray<RecordType>& Records, MatchType&& Matches)
{
	bool bMatches = true;
	for (int32 Index = 0; Index < Items.Num(); ++Index)
	{
		const TSharedPtr<FJsonObject> Entry = EntryAt(Items, Index);
		// bMatches stands last on purpose: placed first, it would short-circuit and skip Matches
		// after the first mismatch. A null entry counts as a mismatch and is not passed to
		// Matches.
		bMatches = Entry != nullptr && Matches(*Entry, Records[Index], Index) && bMatches;
	}
	return bMatches;
}

bool SlotMatches(const FJsonObject& Entry, const FKVSlot& Slot, int32 Index, const TArray<FKVModCopy>& Mods)
{
	const TArray<FString>& SlotNames = GetSlotNames();
	const TArray<FKVPieceDesign>& Designs = GetPieceDesigns();
	const FJsonValueArray* ModKinds = nullptr;
	// The index checks must come before the subscripts later in this condition. The final count
	// check keeps ModIndex in range for both lists in the loop below.
	if (!SlotNames.IsValidIndex(Index) || !Designs.IsValidIndex(Slot.Part) || !NumberEquals(Entry, TEXT("slot"), Index)
		|| !TextEquals(Entry, TEXT("name"), SlotNames[Index]) || !TextEquals(Entry, TEXT("part"), Designs[Slot.Part].Id)
		|| !Entry.TryGetArrayField(TEXT("modKinds"), ModKinds) || ModKinds->Num() != Slot.Mods.Num())
	{
		return false;
	}
	for (int32 ModIndex = 0; ModIndex < Slot.Mods.Num(); ++ModIndex)
	{
		// The slot holds mod ids while the report holds kinds, so each id is resolved through the
		// profile's copies. Ids whose copies have kinds 3 and 7 need modKinds to be 3, 7 in that
		// order; an id without a copy is a mismatch.
		const FKVModCopy* const Copy = FindModCopy(Mods, Slot.Mods[ModIndex]);
		double Kind = 0.0;
		const TSharedPtr<FJsonValue>& Value = (*ModKinds)[ModIndex];
		if (Copy == nullptr || Value == nullptr || !Value->TryGetNumber(Kind) || Kind != Copy->Kind)
		{
			return false;
		}
	}
	return true;
}

bool SectionsMatch(const FJsonValueArray& Loadout, const FJsonValueArray& Route, const FJsonValueArray& Encounters,
	const FJsonValueArray& Objectives, const UKVProfile& Profile)
{
	const FKVRun& Run = Profile.Run;
	bool bMatches = EveryEntryMatches(Loadout, Run.Loadout.Slots,
		[&Profile](const FJsonObject& Entry, const FKVSlot& Slot, int32 Index)
		{ return SlotMatches(Entry, Slot, Index, Profile.Mods); });
	// Each section's call stands left of the earlier result, so it still runs after a previous
	// section failed.
	bMatches = EveryEntryMatches(Route, Run.Chunks,
				   [](const FJsonObject& Entry, const FKVChunk& Chunk, int32)
				   {
					   return NumberEquals(Entry, TEXT("style"), Chunk.Style)
						   && NumberNear(Entry, TEXT("slope"), Chunk.Slope)
						   && NumberNear(Entry, TEXT("z"), Chunk.Center.Z);
				   })
		&& bMatches;
	bMatches =
		EveryEntryMatches(Encounters, Run.Enemies,
			[](const FJsonObject& Entry, const FKVEnemyState& Enemy, int32)
			{
				return NumberEquals(Entry, TEXT("kind"), Enemy.Kind) && NumberEquals(Entry, TEXT("room"), Enemy.Room)
					&& NumberEquals(Entry, TEXT("wave"), Enemy.Wave) && FlagEquals(Entry, TEXT("dead"), Enemy.Dead);
			})
		&& bMatches;
	return EveryEntryMatches(Objectives, Run.Objectives,
			   [](const FJsonObject& Entry, const FKVObjective& Objective, int32)
			   {
				   return FlagEquals(Entry, TEXT("complete"), Objective.Complete)
					   && NumberNear(Entry, TEXT("finishedAtSeconds"), Objective.FinishedAt);
			   })
		&& bMatches;
}

// The members outside the sections: weapon, durable sequence, the run's counters and time, the status texts.
bool ScalarsMatch(const UKVGameInstance& Instance, const FJsonObject& Report)
{
	const UKVProfile& Profile = *Instance.Profile;
	const FKVRun& Run = Profile.Run;
	// The expected weapon values are computed afresh from the run's loadout, not from the
	// profile's current one.
	const FKVMechStats Stats = ComputeMechStats(Run.Loadout, Profile.Mods);
	return NumberEquals(Report, TEXT("geometry"), Stats.Geometry)
		&& NumberEquals(Report, TEXT("behavior"), Stats.Behavior)
		&& NumberEquals(Report, TEXT("durableSequence"), static_cast<double>(Profile.Sequence))
		&& NumberNear(Report, TEXT("elapsedSeconds"), Run.Elapsed)
		&& NumberEquals(Report, TEXT("shots"), Run.ShotsFired) && NumberEquals(Report, TEXT("heatLocks"), Run.HeatLocks)
		&& NumberEquals(Report, TEXT("meleeFinishes"), Run.MeleeKills)
		&& NumberNear(Report, TEXT("damageTaken"), Run.DamageTaken)
		&& TextEquals(Report, TEXT("narrativeResult"), Instance.GetExpeditionStatusCode())
		&& TextEquals(Report, TEXT("narrativeText"), Instance.GetExpeditionSummaryText());
}

// The store's profile after its duplication and synthetic state: no mods mounted, no shots, one second of
// expedition time, at least two enemy records, all alive at full health.
void PrepareStoreProfile(UKVProfile& Profile)
{
	// The profile and its run hold separate loadouts, so the mod lists are emptied in both.
	for (FKVSlot& Slot : Profile.Loadout.Slots)
	{
		Slot.Mods.Empty();
	}
	FKVRun& Run = Profile.Run;
	for (FKVSlot& Slot : Run.Loadout.Slots)
	{
		Slot.Mods.Empty();
	}
	Run.Shots.Empty();
	Run.Elapsed = StoreElapsedSeconds;
	// Each pass adds one record, so the loop ends: an empty list gets two, a list of one gets one
	// more, longer lists are left alone.
	while (Run.Enemies.Num() < StoreMinEnemies)
	{
		KVReportTests::AppendStoreEnemy(Run);
	}
	// Covers enemies that came with the duplicated run as well as those just appended, since the
	// former may be dead or hurt.
	for (FKVEnemyState& Enemy : Run.Enemies)
	{
		Enemy.Dead = false;
		Enemy.Health = GetEnemyMaxHealth(Enemy.Kind);
	}
}

// Whether a rebuild counter moved exactly as the mask bit says: one more when set, unchanged when clear.
bool CounterFollowsMask(int32 Before, int32 After, int32 Mask, int32 Bit)
{
	// With Mask 5 (loadout and encounters) and counters at 3, loadout and encounters must reach 4
	// and route must stay at 3. Two rebuilds where one is expected also fail.
	return After == Before + ((Mask & Bit) != 0 ? 1 : 0);
}
} // namespace

namespace KVReportTests
{
void AppendStoreEnemy(FKVRun& Run)
{
	FKVEnemyState& Enemy = Run.Enemies.AddDefaulted_GetRef();
	// The record takes the current value and the run moves on: NextId 40 gives Id 40 and leaves
	// 41, which keeps later ids distinct.
	Enemy.Id = Run.NextId++;
	Enemy.Kind = 0;
	Enemy.Room = StoreEnemyRoom;
	Enemy.Wave = -1;
	Enemy.Location =
		Run.Chunks.IsValidIndex(StoreEnemySecondChunk) ? Run.Chunks[StoreEnemySecondChunk].Center : FVector();
	Enemy.Rotation = FRotator();
	Enemy.Health = GetEnemyMaxHealth(0);
	Enemy.Cooldown = 1.0f;
	Enemy.Aim = FVector();
	Enemy.Dead = false;
}

FString ReportPathForRun(const UKVGameInstance& Instance)
{
	if (Instance.Profile.Get() == nullptr || !Instance.HasProfileFolder())
	{
		return FString();
	}
	return KVRunReportPath(Instance.SaveDir, Instance.Profile->Run.Id);
}

TSharedPtr<FJsonObject> ReadReportJson(const UKVGameInstance& Instance)
{
	const FString Path = ReportPathForRun(Instance);
	// An empty path gives null without touching the disk.
	return Path.IsEmpty() ? nullptr : KVReadRunReportFile(Path);
}

UKVGameInstance* MakeReportCacheInstance(AKVGameMode& GameMode, const FString& CaseName)
{
	UKVGameInstance* const Running = GameMode.GetRunningGameInstance();
	FString Folder;
	// All checks run before an object is created, and the last one also fills Folder.
	if (Running == nullptr || Running->Profile.Get() == nullptr || CaseName.IsEmpty()
		|| !Running->MakeProfilePath(FPaths::Combine(ReportCacheFolderPart, CaseName), Folder))
	{
		return nullptr;
	}
	UKVGameInstance* const Store = NewGameInstanceObject(Running);
	// RecordDurableSaveCacheCase tests this flag before it empties the section texts; without it
	// the fresh report is not written and the case fails.
	Store->bAutomation = true;
	UKVProfile* const Duplicate = DuplicateProfile(Running->Profile.Get(), Store);
	if (Duplicate == nullptr)
	{
		return nullptr;
	}
	Store->Profile = Duplicate;
	Store->SaveDir = Folder;
	// A failure is only logged and the store is still returned, so the caller learns of it through
	// its own saves and report reads.
	if (!IFileManager::Get().MakeDirectory(Folder, true))
	{
		UE_LOG(LogTemp, Warning, TEXT("Report-cache folder '%s' could not be made"), *Folder);
	}
	Duplicate->AddSyntheticLargeState(ReportCacheSyntheticCount);
	// Must follow AddSyntheticLargeState, so that these resets apply to the final state of the
	// duplicate.
	PrepareStoreProfile(*Duplicate);
	return Store;
}

void RecordDurableSaveCacheCase(AKVGameMode& GameMode, const FString& Name, const FProfileChange& Setup,
	const FProfileChange& Mutation, int32 Mask)
{
	// Without a store the case is still recorded, as failed and with an empty error text.
	UKVGameInstance* const Store = MakeReportCacheInstance(GameMode, Name);
	bool bPass = false;
	if (Store != nullptr)
	{
		if (Setup)
		{
			Setup(*Store->Profile);
		}
		const bool bFirstSaved = Store->SaveProfile(true);
		// Sampled after the first save, so the rebuilds that save causes are not charged to the
		// mutation.
		const int32 LoadoutBefore = Store->LoadoutReportRebuilds();
		const int32 RouteBefore = Store->RouteReportRebuilds();
		const int32 EncountersBefore = Store->EncounterReportRebuilds();
		if (Mutation)
		{
			Mutation(*Store->Profile);
		}
		const bool bSecondSaved = Store->SaveProfile(false);
		// Read before WriteRunReport below, which writes to the same run's path; reading later
		// would compare the fresh report with itself.
		const TSharedPtr<FJsonObject> Cached = ReadReportJson(*Store);
		const bool bConsistent = CheckReportAgainstProfile(Store, Cached)
			&& CounterFollowsMask(LoadoutBefore, Store->LoadoutReportRebuilds(), Mask, LoadoutBit)
			&& CounterFollowsMask(RouteBefore, Store->RouteReportRebuilds(), Mask, RouteBit)
			&& CounterFollowsMask(EncountersBefore, Store->EncounterReportRebuilds(), Mask, EncountersBit);
		bool bFreshWritten = false;
		TSharedPtr<FJsonObject> Fresh;
		// If the texts cannot be emptied, Fresh stays null and the case fails, because an unforced
		// rewrite would prove nothing about the cache.
		if (Store->bAutomation && Store->EmptyReportSectionTexts())
		{
			bFreshWritten = Store->WriteRunReport();
			Fresh = ReadReportJson(*Store);
		}
		// The JSON comparison comes last because it strips utc from both objects in place.
		bPass = bFirstSaved && bSecondSaved && bConsistent && bFreshWritten && JsonEqualIgnoringUtc(Cached, Fresh);
	}
	GameMode.RecordCase(Name, bPass, FString::Printf(CacheCaseDetail, Store != nullptr ? *Store->SaveError : TEXT("")));
}

void WalkTextBlocks(const TSharedPtr<SWidget>& Widget, const FTextBlockProbe& Probe)
{
	if (Widget == nullptr)
	{
		return;
	}
	// The type name is a first filter; the cast below must also succeed before the block is
	// probed.
	if (Widget->GetTypeAsString().Equals(TEXT("STextBlock"), ESearchCase::IgnoreCase))
	{
		// GetText evaluates a bound text, so the probe sees what the block would show now.
		const STextBlock* const Block = dynamic_cast<const STextBlock*>(Widget.Get());
		// An empty probe is skipped, though the children are still walked.
		if (Block != nullptr && Probe)
		{
			Probe(Block->GetText().ToString(), *Block);
		}
	}
	const FChildren* const Children = Widget->GetChildren();
	// The count is read again after each child: a probe may change the tree it is walking.
	for (int32 Index = 0; Children != nullptr && Index < Children->Num(); ++Index)
	{
		WalkTextBlocks(Children->GetChildAt(Index), Probe);
	}
}
} // namespace KVReportTests

bool JsonEqualIgnoringUtc(const TSharedPtr<FJsonObject>& A, const TSharedPtr<FJsonObject>& B)
{
	if (A == nullptr || B == nullptr)
	{
		return false;
	}
	// Only the top-level member goes; a utc inside a nested object would still take part in the
	// comparison.
	A->RemoveField(TEXT("utc"));
	B->RemoveField(TEXT("utc"));
	return A->DeepEquals(*B, ESearchCase::IgnoreCase);
}

bool CheckReportAgainstProfile(const UKVGameInstance* Instance, const TSharedPtr<FJsonObject>& Report)
{
	if (Instance == nullptr || Instance->Profile.Get() == nullptr || Report == nullptr)
	{
		return false;
	}
	const UKVProfile& Profile = *Instance->Profile;
	const FKVRun& Run = Profile.Run;
	// Lengths are taken from the run, so a report with a missing or surplus entry is rejected
	// before entries are compared.
	const FJsonValueArray* const Loadout = SectionOfLength(*Report, TEXT("loadout"), Run.Loadout.Slots.Num());
	const FJsonValueArray* const Route = SectionOfLength(*Report, TEXT("route"), Run.Chunks.Num());
	const FJsonValueArray* const Encounters = SectionOfLength(*Report, TEXT("encounters"), Run.Enemies.Num());
	const FJsonValueArray* const Objectives = SectionOfLength(*Report, TEXT("objectives"), Run.Objectives.Num());
	if (Loadout == nullptr || Route == nullptr || Encounters == nullptr || Objectives == nullptr)
	{
		return false;
	}
	// Every section is compared whole; the scalar members only once all of them matched.
	const bool bSections = SectionsMatch(*Loadout, *Route, *Encounters, *Objectives, Profile);
	return bSections && ScalarsMatch(*Instance, *Report);
}
