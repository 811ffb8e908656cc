// -KRVLEnduranceTest: the driver, the long-history store and its long profiles, and the order of the steps of
// both processes. The steps themselves are in KVEnduranceBuild.cpp and KVEnduranceReopen.cpp.

#include "Korvanthel/Automation/KVEnduranceCheck.h"

#include "Core/CommandLine.h"
#include "Core/FileManager.h"
#include "Core/Guid.h"
#include "Core/Logging.h"
#include "Core/Parse.h"
#include "Core/Paths.h"
#include "Engine/GameEngine.h"
#include "Engine/World.h"

#include "Korvanthel/Automation/KVCheckFixture.h"
#include "Korvanthel/Automation/KVHarness.h"
#include "Korvanthel/Automation/KVStoreCheckSupport.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Data/KVSyntheticHistory.h"
#include "Korvanthel/Data/KVUtcClock.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/Persistence/KVProfileStore.h"
#include "Korvanthel/World/KVGameMode.h"

namespace
{
constexpr float StartAfterSeconds = 0.5f;

// Every file a profile store keeps in its folder; a build removes them before it seeds a history there.
constexpr const TCHAR* StoreFiles[] = {FKVProfileStore::CurrentFile, FKVProfileStore::StagedFile,
	FKVProfileStore::PreviousFile, FKVProfileStore::OlderFile, FKVProfileStore::EpochFile};
} // namespace

namespace KVEndurance
{
FString LongFolderPart(int32 Count)
{
	return FString::Printf(TEXT("Long-%d"), Count);
}

// The phase comes from the command line, so it is made fit for a file name first. Different phases
// get their own files in the same folder.
FString EvidenceFileName(const FString& Phase)
{
	return FString(EvidencePrefix) + SafeFileNamePart(Phase) + TEXT(".json");
}

// Case does not matter. Any other text, including an empty phase, leads to the build.
bool IsReopenPhase(const FString& Phase)
{
	return Phase.Equals(ReopenPhase, ESearchCase::IgnoreCase);
}

void AddLongHistory(UKVProfile& Profile, int32 Count)
{
	KVSyntheticHistory::AddToProfile(Profile, Count, NowUtcSeconds(), EKVSyntheticUpgrades::EveryThirdOrder);
	// Integer division: a count of 2048 adds 1024 resolved runs. The ids are new on each build, so
	// payloads differ between builds and a receipt fits only the build that wrote it.
	for (int32 Index = 0; Index < Count / 2; ++Index)
	{
		Profile.ResolvedRuns.Add(FGuid::NewGuid());
	}
}

UKVProfile* MakeLongProfile(const UKVProfile& Base, int32 Count, UObject* Outer)
{
	UKVProfile* const Profile = DuplicateProfile(&Base, Outer);
	if (Profile == nullptr)
	{
		return nullptr;
	}
	// The copy keeps the base's pieces and mods but starts with no run, order or save history.
	// Sequence and epoch zero belong with an emptied folder, which is why SeedCount clears the
	// store files before calling this.
	Profile->Run = FKVRun();
	Profile->Sequence = 0;
	Profile->CriticalEpoch = 0;
	Profile->Orders.Empty();
	Profile->ResolvedRuns.Empty();
	AddLongHistory(*Profile, Count);
	return Profile;
}
} // namespace KVEndurance

// Only references are kept, so the mode and the store must outlive the check.
FKVEnduranceCheck::FKVEnduranceCheck(AKVGameMode& InMode, UKVGameInstance& InStore)
	: Mode(InMode)
	, Store(InStore)
{
}

// The store starts on the ReopenCount folder, and a build repoints it for each count through
// PointStoreAt. Null means there is no running instance or no usable path.
UKVGameInstance* FKVEnduranceCheck::MakeStore(AKVGameMode& Mode)
{
	const UKVGameInstance* const Running = Mode.GetRunningGameInstance();
	FString Folder;
	if (Running == nullptr || !Running->MakeProfilePath(KVEndurance::LongFolderPart(KVEndurance::ReopenCount), Folder))
	{
		return nullptr;
	}
	UKVGameInstance* const Store = NewGameInstanceObject(&Mode);
	Store->bQaProfile = true;
	Store->bAutomation = true;
	Store->SaveDir = Folder;
	return Store;
}

void FKVEnduranceCheck::RunBuild()
{
	(void)PrepareBase();
	// After the loop the store still holds the last count's profile, and all the steps below work
	// on it. ReopenCount therefore has to come last, as that is the folder MakeStore opens in the
	// second process.
	for (const int32 HistoryCount : KVEndurance::Counts)
	{
		(void)SeedCount(HistoryCount);
		RecordValidHistory();
		RecordSaveExactReload();
		RecordHistoryNotDepositedAgain();
		RecordDuplicateIdsRejected();
		AddCountMetrics();
	}
	// These steps are a chain and cannot be reordered freely: later ones use the order indices,
	// the piece id, the clock offset and the mods that earlier ones left behind.
	RecordCriticalTransactionChain();
	RecordPendingOrderNotEarly();
	RecordOrderDeliveryOnce();
	RecordUpgradePendingValid();
	RecordUpgradeIdentityPreserved();
	RecordUpgradeNoRepeat();
	RecordCancelRefundOnce();
	RecordCorruptCurrentFallsBack();
	RecordInvalidOrderRejected();
	RecordMissingModRejected();
	RecordActiveSnapshotValid();
	RecordSaveCostPartition();

	const FString Evidence = Mode.GetEvidenceFolder();
	// Written after the last save, so its CRC and counts describe the stored profile.
	WriteJsonFile(FPaths::Combine(Evidence, KVEndurance::ReceiptFileName), MakeReceipt());
	WriteJsonFile(FPaths::Combine(Evidence, KVEndurance::MetricsFileName), Metrics);
}

void FKVEnduranceCheck::RunReopen()
{
	// The remaining steps work on the reopened profile, so a failure here ends the run with this
	// case as its result.
	if (!RecordReopenValid(FPaths::Combine(Mode.GetEvidenceFolder(), KVEndurance::ReceiptFileName)))
	{
		return;
	}
	RememberRun();
	RecordReopenCounts();
	RecordFrozenMission();
	RecordEquipmentLocked();
	RecordCraftLocked();
	RecordModsLocked();
	RecordExtraction();
	RecordExtractReopenDurable();
	RecordReportOriginAndOrders();
	RecordFinalSchemaAndAssignments();
}

bool FKVEnduranceCheck::PrepareBase()
{
	UKVGameInstance* const Running = Mode.GetRunningGameInstance();
	Mission = FKVRun();
	BaseProfile = nullptr;
	if (Running == nullptr)
	{
		return false;
	}
	const bool bStarted = KVCheckFixture::SettleBuildAndDeploy(Mode, KVEndurance::ContractSeed);
	const bool bSaved = bStarted && Mode.SaveRun(true);
	if (bStarted && Running->Profile.Get() != nullptr)
	{
		// Copied while the expedition is active, before SettleAndBuildBase works on the same
		// running profile. If the deployment failed, Mission stays inactive, yet a base is still
		// duplicated so the history steps can run.
		Mission = Running->Profile->Run;
	}
	KVCheckFixture::SettleAndBuildBase(Mode);
	BaseProfile = DuplicateProfileRef(Running->Profile, &Mode);
	return bSaved && Mission.Active;
}

bool FKVEnduranceCheck::PointStoreAt(int32 HistoryCount, bool bClearStoreFiles)
{
	// Set before anything can fail, so Prefix() names the cases after this count even if the
	// folder cannot be used.
	Count = HistoryCount;
	const UKVGameInstance* const Running = Mode.GetRunningGameInstance();
	FString Folder;
	if (Running == nullptr || !Running->MakeProfilePath(KVEndurance::LongFolderPart(HistoryCount), Folder))
	{
		// A store left pointing at the previous count's folder would write this history over that one.
		Store.SaveDir.Empty();
		return false;
	}
	Store.SaveDir = Folder;
	// A block left by an earlier count must not carry over into this folder.
	Store.bSaveBlocked = false;
	if (!IFileManager::Get().MakeDirectoryDurable(Folder))
	{
		UE_LOG(LogTemp, Warning, TEXT("Endurance store folder '%s' could not be made"), *Folder);
		return false;
	}
	if (!bClearStoreFiles)
	{
		return true;
	}
	int32 Removed = 0;
	bool bAllRemoved = true;
	for (const TCHAR* const FileName : StoreFiles)
	{
		const FString Path = KVStoreChecks::StorePath(Store, FileName);
		if (IFileManager::Get().FileExists(Path))
		{
			// Only files that exist are deleted, so an absent one is no failure. The loop goes on
			// after a failed deletion, but the result stays false and SeedCount then leaves the
			// store without a profile.
			const bool bDeleted = IFileManager::Get().Delete(Path, false, true);
			Removed += bDeleted ? 1 : 0;
			bAllRemoved = bDeleted && bAllRemoved;
		}
	}
	if (Removed > 0 || !bAllRemoved)
	{
		UE_LOG(LogTemp, Display, TEXT("Endurance: removed %d store files an earlier build left in '%s'%s"), Removed,
			*Folder, bAllRemoved ? TEXT("") : TEXT("; some could not be removed"));
	}
	return bAllRemoved;
}

bool FKVEnduranceCheck::SeedCount(int32 HistoryCount)
{
	const bool bPointed = PointStoreAt(HistoryCount, true);
	// Null on failure also drops the previous count's profile, which would otherwise be tested
	// under the new count's name.
	Store.Profile =
		bPointed && BaseProfile != nullptr ? KVEndurance::MakeLongProfile(*BaseProfile, HistoryCount, &Store) : nullptr;
	return Store.Profile.Get() != nullptr;
}

FString FKVEnduranceCheck::Prefix() const
{
	return FString::Printf(TEXT("long_%d_"), Count);
}

UKVProfile* FKVEnduranceCheck::Profile() const
{
	return Store.Profile.Get();
}

UKVProfile* FKVEnduranceCheck::DuplicateForRejection() const
{
	// The rejection steps damage this copy, so the store's own profile stays valid for the steps
	// after them.
	return DuplicateProfileRef(Store.Profile, &Store);
}

bool FKVEnduranceCheck::Reload()
{
	// Cleared first so that a failed load cannot leave the old profile in place and let a
	// comparison pass. Pointers taken from Profile() earlier must not be used afterwards.
	Store.Profile = nullptr;
	return Store.LoadProfile() && Store.Profile.Get() != nullptr;
}

void AKVGameMode::RunEnduranceTest(float DeltaSeconds)
{
	TestClock += DeltaSeconds;
	// Runs once, on the first tick that reaches the delay: with ticks of 0.2 seconds that is the
	// third, at 0.6. TestPhase is set before the work, so later ticks return here.
	if (TestPhase != 0 || TestClock < StartAfterSeconds)
	{
		return;
	}
	TestPhase = 1;
	const FString Evidence = GetEvidenceFolder();
	if (!Evidence.IsEmpty() && !IFileManager::Get().MakeDirectory(Evidence, true))
	{
		UE_LOG(LogTemp, Warning, TEXT("Evidence folder '%s' could not be made"), *Evidence);
	}
	FString Phase;
	(void)FParse::Value(FCommandLine::Get(), KVEndurance::PhaseOption, Phase);
	const bool bReopen = KVEndurance::IsReopenPhase(Phase);
	if (UKVGameInstance* const Store = FKVEnduranceCheck::MakeStore(*this))
	{
		FKVEnduranceCheck Check(*this, *Store);
		if (bReopen)
		{
			Check.RunReopen();
		}
		else
		{
			Check.RunBuild();
		}
	}
	else if (bReopen)
	{
		// Without a store no step can run, so the reopen's first case is recorded as failed and
		// the evidence shows it.
		RecordCase(KVEndurance::ReopenValidCase, false, KVEndurance::ReopenValidDetail);
	}
	// Has to follow all the steps, which add to TestCases, and come before the exit request.
	WriteJsonFile(FPaths::Combine(Evidence, KVEndurance::EvidenceFileName(Phase)), TestCases);
	const UWorld* const World = GetWorld();
	RequestAutomationExit(World != nullptr ? World->GetEngine() : nullptr);
}
