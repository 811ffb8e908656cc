// -KRVLReportCache: the run report's section cache on isolated stores under "ReportCache/<case>" of the running
// folder, each a duplicate of the running profile right after the seed-73129 expedition started. 29 cache
// contracts (each input of the report rebuilds exactly its section; facts no section shows rebuild nothing; a
// report from the caches equals one from empty caches), then a cold reopen, a refused profile publication, a
// refused report publication healed by a retry, and the frozen report of a settled run. One working frame.

#include "Core/FileHelper.h"
#include "Core/FileManager.h"
#include "Core/Logging.h"
#include "Core/Paths.h"
#include "Engine/GameEngine.h"
#include "Engine/World.h"

#include "Korvanthel/Automation/KVCheckFixture.h"
#include "Korvanthel/Automation/KVCheckPlaceholder.h"
#include "Korvanthel/Automation/KVHarness.h"
#include "Korvanthel/Automation/KVReportCacheCases.h"
#include "Korvanthel/Automation/KVReportTests.h"
#include "Korvanthel/Automation/KVStoreCheckSupport.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/Persistence/KVProfileStore.h"
#include "Korvanthel/Persistence/KVRunReport.h"
#include "Korvanthel/World/KVGameMode.h"

namespace
{
using namespace KVReportTests;

constexpr float StartAfterSeconds = 0.5f;
constexpr int32 ReportCacheSeed = 73129;
constexpr int32 PriorityCycle = 2;
constexpr int32 StyleCount = 3;
constexpr float ReferenceRaise = 10.0f;
constexpr const TCHAR* EvidenceFileName = TEXT("report-cache-contracts.json");
constexpr const TCHAR* ExtractedResolution = TEXT("EXTRACTED");

constexpr const TCHAR* ColdReopenDetail =
	TEXT("Actual stock decoder and fresh game instance; caches are runtime-only and rebuild from durable profile");
constexpr const TCHAR* FailedProfileDetail = TEXT("Actual staged-file failure cannot publish cached or dynamic future "
												  "facts; prior report remains byte-identical");
constexpr const TCHAR* FailedReportDetail = TEXT("Report-only failure retains previous bytes; synchronous retry "
												 "publishes latest already-durable facts");
constexpr const TCHAR* FrozenResolvedDetail = TEXT("Resolved report retains original static/dynamic expedition "
												   "facts; only existing profile-order snapshot metadata refreshes");

// The report file's whole text, empty when missing or unreadable.
FString ReportText(const UKVGameInstance& Store)
{
	FString Text;
	const FString Path = ReportPathForRun(Store);
	if (Path.IsEmpty() || !FFileHelper::LoadFileToStringCapped(Text, Path, KVRunReport::MaxExistingReportBytes))
	{
		return FString();
	}
	return Text;
}

bool RunColdReopen(AKVGameMode& GameMode)
{
	UKVGameInstance* const Store = MakeReportCacheInstance(GameMode, TEXT("cold_reopen"));
	if (Store == nullptr)
	{
		return false;
	}
	const bool bSaved = Store->SaveProfile(true);
	const TSharedPtr<FJsonObject> Cached = ReadReportJson(*Store);
	// A fresh instance on the same folder: its caches start empty, so each section is built once from disk.
	UKVGameInstance* const Reopened = NewGameInstanceObject(&GameMode);
	Reopened->bAutomation = true;
	Reopened->SaveDir = Store->SaveDir;
	const bool bLoaded = Reopened->LoadProfile() && Reopened->WriteRunReport();
	const TSharedPtr<FJsonObject> Written = ReadReportJson(*Reopened);
	const bool bMirrors = CheckReportAgainstProfile(Reopened, Written);
	return bSaved && bLoaded && bMirrors && JsonEqualIgnoringUtc(Cached, Written)
		&& Reopened->LoadoutReportRebuilds() == 1 && Reopened->RouteReportRebuilds() == 1
		&& Reopened->EncounterReportRebuilds() == 1;
}

bool RunFailedProfilePublication(AKVGameMode& GameMode)
{
	UKVGameInstance* const Store = MakeReportCacheInstance(GameMode, TEXT("failed_profile_publication"));
	if (Store == nullptr)
	{
		return false;
	}
	const bool bSaved = Store->SaveProfile(true);
	const FString Before = ReportText(*Store);
	// Our store stages before it commits or rotates, so the refused staged write leaves every generation, the
	// epoch and the report as they were.
	const FString Staged = KVStoreChecks::StorePath(*Store, FKVProfileStore::StagedFile);
	const bool bObstructed = KVStoreChecks::Obstruct(Staged);
	++Store->Profile->Run.ShotsFired;
	const bool bRefused = !Store->SaveProfile(false);
	const bool bBlocked = Store->bSaveBlocked;
	const bool bReportRefused = !Store->WriteRunReport();
	const bool bUnchanged = ReportText(*Store).Equals(Before, ESearchCase::IgnoreCase);
	// Healed at once, so that a later run of the check on the same folder saves normally.
	if (bObstructed && !KVStoreChecks::RemoveObstruction(Staged))
	{
		UE_LOG(LogTemp, Warning, TEXT("Obstruction '%s' could not be removed"), *Staged);
	}
	return bSaved && bRefused && bBlocked && bReportRefused && bUnchanged;
}

bool RunFailedReportPublicationRetry(AKVGameMode& GameMode)
{
	UKVGameInstance* const Store = MakeReportCacheInstance(GameMode, TEXT("failed_report_publication_retry"));
	if (Store == nullptr)
	{
		return false;
	}
	const bool bSaved = Store->SaveProfile(true);
	const FString Before = ReportText(*Store);
	const FString Staged = ReportPathForRun(*Store) + FFileHelper::StagedSuffix;
	(void)KVStoreChecks::Obstruct(Staged);
	++Store->Profile->Run.ShotsFired;
	// A report failure does not block saving: the profile save still counts.
	const bool bSavedDespiteReport = Store->SaveProfile(true) && !Store->bSaveBlocked;
	const bool bUnchanged = ReportText(*Store).Equals(Before, ESearchCase::IgnoreCase);
	const bool bRetried = KVStoreChecks::RemoveObstruction(Staged) && Store->WriteRunReport();
	return bSaved && bSavedDespiteReport && bUnchanged && bRetried
		&& CheckReportAgainstProfile(Store, ReadReportJson(*Store));
}

bool RunFrozenResolved(AKVGameMode& GameMode)
{
	UKVGameInstance* const Store = MakeReportCacheInstance(GameMode, TEXT("frozen_resolved"));
	if (Store == nullptr)
	{
		return false;
	}
	bool bSettled = Store->SaveProfile(true) && Store->ResolveRun(true, ExtractedResolution);
	const TSharedPtr<FJsonObject> Before = ReadReportJson(*Store);
	FKVRun& Run = Store->Profile->Run;
	Run.Loadout.ReferenceHeight += ReferenceRaise;
	if (!Run.Chunks.IsEmpty())
	{
		Run.Chunks[0].Style = (Run.Chunks[0].Style + 1) % StyleCount;
	}
	bSettled = Store->SaveProfile(false) && bSettled;
	const TSharedPtr<FJsonObject> After = ReadReportJson(*Store);
	if (Before != nullptr && After != nullptr)
	{
		Before->SetField(TEXT("ordersSnapshotSequence"), After->TryGetField(TEXT("ordersSnapshotSequence")));
	}
	return bSettled && JsonEqualIgnoringUtc(Before, After);
}
} // namespace

void AKVGameMode::RunReportCacheTest(float DeltaSeconds)
{
	TestClock += DeltaSeconds;
	SetTickableWhenPaused(true);
	if (TestClock < StartAfterSeconds || TestPhase == KVCheckPlaceholder::FinishedPhase)
	{
		return;
	}
	TestCases = MakeShared<FJsonObject>();
	if (UKVGameInstance* const Running = GetRunningGameInstance())
	{
		Running->PriorityObjectiveCycle = PriorityCycle;
	}
	// A run left active by an earlier process is settled first, so the stores always copy the seeded run.
	(void)KVCheckFixture::SettleBuildAndDeploy(*this, ReportCacheSeed);
	const FString Evidence = GetEvidenceFolder();
	if (!Evidence.IsEmpty() && !IFileManager::Get().MakeDirectory(Evidence, true))
	{
		UE_LOG(LogTemp, Warning, TEXT("Evidence folder '%s' could not be made"), *Evidence);
	}
	RunReportCacheCases();
	WriteJsonFile(FPaths::Combine(Evidence, EvidenceFileName), TestCases, EEncodingOptions::ForceUTF8WithoutBOM);
	TestPhase = KVCheckPlaceholder::FinishedPhase;
	const UWorld* const World = GetWorld();
	RequestAutomationExit(World != nullptr ? World->GetEngine() : nullptr);
}

void AKVGameMode::RunReportCacheCases()
{
	for (const FKVReportCacheCase& Case : BuildReportCacheCases())
	{
		RecordDurableSaveCacheCase(*this, Case.Name, Case.Setup, Case.Mutation, Case.Mask);
	}
	RecordCase(TEXT("cold_reopen"), RunColdReopen(*this), ColdReopenDetail);
	RecordCase(TEXT("failed_profile_publication"), RunFailedProfilePublication(*this), FailedProfileDetail);
	RecordCase(TEXT("failed_report_publication_retry"), RunFailedReportPublicationRetry(*this), FailedReportDetail);
	RecordCase(TEXT("frozen_resolved"), RunFrozenResolved(*this), FrozenResolvedDetail);
}
