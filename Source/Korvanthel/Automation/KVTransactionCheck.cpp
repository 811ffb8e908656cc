// -KRVLTransactionTest: the commit protocol of the profile store seen from outside. Six case stores under
// "Cases/", real saves, by-hand obstruction, stale markers and corruption, and fresh loaders judging each folder.
// Our store writes the staged snapshot, then (critical saves) the epoch, then rotates the generations: a denied
// staged write leaves every generation and the epoch as they were, and a denied marker write leaves the folder
// unrotated with the complete staged file beside it, which the next load promotes.

#include "Core/FileManager.h"
#include "Core/Logging.h"
#include "Core/Paths.h"
#include "Engine/GameEngine.h"
#include "Engine/World.h"

#include "Korvanthel/Automation/KVHarness.h"
#include "Korvanthel/Automation/KVStoreCheckSupport.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/Persistence/KVProfileStore.h"
#include "Korvanthel/World/KVGameMode.h"

namespace
{
using namespace KVStoreChecks;

constexpr float StartAfterSeconds = 0.5f;
// Must differ from the sensitivity already saved, or RunSameEpochFallback could not tell the two
// snapshots apart by this field.
constexpr float RaisedSensitivity = 2.0f;
constexpr const TCHAR* EvidenceFileName = TEXT("transaction-contracts.json");

// One case's folder and the running instance its loaders live in.
struct FCaseContext
{
	AKVGameMode& Mode;
	UKVGameInstance& Running;
	UKVGameInstance& Store;

	FString Path(const TCHAR* FileName) const { return StorePath(Store, FileName); }
	// Null when the store holds no profile; the cases then remember -1 and fail instead of
	// dereferencing it.
	UKVProfile* Profile() const { return Store.Profile.Get(); }
	// Lets a listener look at the folder at a named point of the case. Store is a reference
	// member, so the hook gets it mutable even though this method is const.
	void Hook(const TCHAR* Point) const
	{
		if (Mode.StoreCheckHook)
		{
			Mode.StoreCheckHook(FString(Point), Store);
		}
	}
};

// Critical, then non-critical: the starting point of most cases.
bool SaveTwice(UKVGameInstance& Store)
{
	// On a fresh store this leaves two generations of the same critical epoch, 1: the critical
	// snapshot as the older one and the non-critical one as current.
	return Store.SaveProfile(true) && Store.SaveProfile(false);
}

// Call it as LoadsCleanly(*Loader, Loader->LoadProfile()): the argument is evaluated before the
// body, so the flags read here are those after the load.
bool LoadsCleanly(const UKVGameInstance& Loader, bool bLoaded)
{
	return bLoaded && !Loader.bSaveBlocked && Loader.Profile.Get() != nullptr;
}

// A save that cannot write its staged file must leave no trace. With Marcas at M and the epoch at
// 1, the denied save has M + 17 in memory, yet a fresh loader must find M, the epoch must still
// read 1 and the current file must keep its bytes.
bool RunFailedStageKeepsLastCommit(const FCaseContext& Case)
{
	bool bOk = SaveTwice(Case.Store);
	Case.Hook(TEXT("stage_write_denied:saved"));
	// Remembered before AddMarcas, because the raise stays in the memory of Store even though its
	// save fails.
	const int64 RememberedMarcas = Marcas(Case.Profile());
	const int64 RememberedEpoch = Case.Profile() != nullptr ? Case.Profile()->CriticalEpoch : -1;
	TArray<uint8> CurrentBefore;
	bOk = ReadBytes(Case.Path(FKVProfileStore::CurrentFile), CurrentBefore) && bOk;
	bOk = Obstruct(Case.Path(FKVProfileStore::StagedFile)) && bOk;
	bOk = AddMarcas(Case.Profile(), ProbeRaise) && bOk;
	bOk = !Case.Store.SaveProfile(true) && Case.Store.bSaveBlocked && bOk;
	// Cleared before the load, so the loader judges what the failed save left behind and not the
	// obstruction.
	bOk = RemoveObstruction(Case.Path(FKVProfileStore::StagedFile)) && bOk;
	Case.Hook(TEXT("stage_write_denied:before_load"));
	UKVGameInstance* const Loader = NewLoader(&Case.Running, Case.Store);
	bOk = LoadsCleanly(*Loader, Loader->LoadProfile()) && Marcas(Loader->Profile.Get()) == RememberedMarcas && bOk;
	bOk = ReadCommitEpoch(&Case.Store) == RememberedEpoch && bOk;
	TArray<uint8> CurrentAfter;
	// Read after the load, so this also catches a loader that rewrites the current file.
	return ReadBytes(Case.Path(FKVProfileStore::CurrentFile), CurrentAfter) && CurrentAfter == CurrentBefore && bOk;
}

// The two adopt cases; bStaged moves the newest snapshot to the staged name first.
void RunAdoptIsDurable(const FCaseContext& Case, bool bStaged, bool& bOutPass, bool& bOutAdopted, bool& bOutEpochRaised,
	bool& bOutRollbackRefused)
{
	// Rebuilds a commit whose snapshot is complete but whose marker is stale: the epoch goes from
	// 1 to 2 with Marcas raised by 17, then the marker is set back to 1. The first loader must
	// take the newer snapshot and bring the marker up to 2. The second loader shows that this was
	// lasting, since after damage to the current file the epoch 1 snapshots must no longer load.
	bool bOk = SaveTwice(Case.Store);
	const int64 OldEpoch = Case.Profile() != nullptr ? Case.Profile()->CriticalEpoch : -1;
	const int64 RememberedMarcas = Marcas(Case.Profile());
	bOk = AddMarcas(Case.Profile(), ProbeRaise) && Case.Store.SaveProfile(true) && bOk;
	const int64 NewEpoch = Case.Profile() != nullptr ? Case.Profile()->CriticalEpoch : -1;
	if (bStaged)
	{
		// Move takes the destination first: the current snapshot becomes the staged one, and no
		// current file is left.
		bOk = IFileManager::Get().Move(Case.Path(FKVProfileStore::StagedFile), Case.Path(FKVProfileStore::CurrentFile),
				  EMoveFlags::Replace | EMoveFlags::EvenIfReadOnly | EMoveFlags::Retry)
			&& bOk;
	}
	bOk = WriteCommitMarker(Case.Store, OldEpoch) && bOk;
	Case.Hook(bStaged ? TEXT("adopt_staged_epoch:before_load") : TEXT("adopt_current_epoch:before_load"));

	UKVGameInstance* const First = NewLoader(&Case.Running, Case.Store);
	bOutAdopted =
		LoadsCleanly(*First, First->LoadProfile()) && Marcas(First->Profile.Get()) == RememberedMarcas + ProbeRaise;
	// Checked before the damage below, because the refusal of the second loader depends on the
	// raised marker.
	bOutEpochRaised = ReadCommitEpoch(&Case.Store) == NewEpoch;

	// A newest snapshot damaged after its epoch was committed must never let an older bank load.
	TArray<uint8> Corrupted;
	// Works on the current file in both variants, so in the staged one it also needs the first
	// load to have promoted the staged snapshot.
	const bool bCorrupted = InvertLastByte(Case.Path(FKVProfileStore::CurrentFile), &Corrupted);
	bOutRollbackRefused = false;
	bool bPreserved = false;
	if (bCorrupted)
	{
		UKVGameInstance* const Second = NewLoader(&Case.Running, Case.Store);
		const bool bLoaded = Second->LoadProfile();
		// The refused save matters as much as the refused load: a save let through here would
		// overwrite the damaged file.
		bOutRollbackRefused = !bLoaded && Second->bSaveBlocked && !Second->SaveProfile(true);
		TArray<uint8> After;
		bPreserved = ReadBytes(Case.Path(FKVProfileStore::CurrentFile), After) && After == Corrupted;
	}
	// The three reported flags stay separate from bOk, so the record shows which stage went wrong
	// when the case fails.
	bOutPass = bOk && bOutAdopted && bOutEpochRaised && bCorrupted && bOutRollbackRefused && bPreserved;
}

// Three saves in one epoch, say sequences 1, 2 and 3. Damaging 3 must bring back 2 with its old
// sensitivity, since no critical save is lost by it.
bool RunSameEpochFallback(const FCaseContext& Case)
{
	bool bOk = SaveTwice(Case.Store);
	const int64 RememberedSequence = Case.Profile() != nullptr ? Case.Profile()->Sequence : -1;
	const float RememberedSensitivity = Case.Profile() != nullptr ? Case.Profile()->Sensitivity : 0.0f;
	if (Case.Profile() != nullptr)
	{
		Case.Profile()->Sensitivity = RaisedSensitivity;
	}
	bOk = Case.Store.SaveProfile(false) && bOk;
	bOk = InvertLastByte(Case.Path(FKVProfileStore::CurrentFile)) && bOk;
	Case.Hook(TEXT("noncritical_fallback:before_load"));
	UKVGameInstance* const Loader = NewLoader(&Case.Running, Case.Store);
	return LoadsCleanly(*Loader, Loader->LoadProfile()) && Loader->Profile->Sequence == RememberedSequence
		&& Loader->Profile->Sensitivity == RememberedSensitivity && bOk;
}

// Rebuilds the folder of a first save interrupted before rotation: only the staged snapshot
// exists, without current file or marker. Loading must finish that save, keeping sequence 1 and
// epoch 1, writing the marker and using up the staged file.
bool RunFirstCompleteStageBootstrap(const FCaseContext& Case)
{
	bool bOk = Case.Store.SaveProfile(true);
	bOk = IFileManager::Get().Move(Case.Path(FKVProfileStore::StagedFile), Case.Path(FKVProfileStore::CurrentFile),
			  EMoveFlags::Replace | EMoveFlags::EvenIfReadOnly | EMoveFlags::Retry)
		&& bOk;
	bOk = IFileManager::Get().Delete(Case.Path(FKVProfileStore::EpochFile), true, true) && bOk;
	Case.Hook(TEXT("bootstrap_complete_stage:before_load"));
	UKVGameInstance* const Loader = NewLoader(&Case.Running, Case.Store);
	bOk = LoadsCleanly(*Loader, Loader->LoadProfile()) && Loader->Profile->InitialGranted
		&& Loader->Profile->Sequence == 1 && Loader->Profile->CriticalEpoch == 1 && bOk;
	return ReadCommitEpoch(&Case.Store) == 1 && !IFileManager::Get().FileExists(Case.Path(FKVProfileStore::StagedFile))
		&& bOk;
}

// The counterpart of RunFailedStageKeepsLastCommit: here the staged file gets written and only the
// marker is denied, so the raise must survive. Starting from epoch 1, the loader has to find
// Marcas M + 17 and leave the epoch at 2.
bool RunCompleteStageSurvivesMarkerDenial(const FCaseContext& Case)
{
	bool bOk = SaveTwice(Case.Store);
	const int64 RememberedMarcas = Marcas(Case.Profile());
	// This name must match the temporary file the store writes for its marker, here and in the
	// removal below. With any other name the save would succeed and the case would fail.
	bOk = Obstruct(Case.Path(TEXT("commit.epoch.writing"))) && bOk;
	bOk = AddMarcas(Case.Profile(), ProbeRaise) && bOk;
	bOk = !Case.Store.SaveProfile(true) && Case.Store.bSaveBlocked && bOk;
	// Checked before the load, which may promote the staged file and so remove it.
	bOk = IFileManager::Get().FileExists(Case.Path(FKVProfileStore::StagedFile)) && bOk;
	bOk = RemoveObstruction(Case.Path(TEXT("commit.epoch.writing"))) && bOk;
	Case.Hook(TEXT("epoch_write_denied:before_load"));
	UKVGameInstance* const Loader = NewLoader(&Case.Running, Case.Store);
	bOk = LoadsCleanly(*Loader, Loader->LoadProfile()) && Marcas(Loader->Profile.Get()) == RememberedMarcas + ProbeRaise
		&& bOk;
	return ReadCommitEpoch(&Case.Store) == 2 && bOk;
}
} // namespace

// Uses the same TestClock and TestPhase members as RunStateValidationTest, so once one of the two
// has set TestPhase, the other returns early on this game mode.
void AKVGameMode::RunTransactionTest(float DeltaSeconds)
{
	const UWorld* const World = GetWorld();
	UGameEngine* const Engine = World != nullptr ? World->GetEngine() : nullptr;
	TestClock += Engine != nullptr ? static_cast<float>(Engine->GetAppDeltaSeconds()) : 0.0f;
	if (TestPhase != 0 || TestClock < StartAfterSeconds)
	{
		return;
	}
	TestPhase = 1;
	UKVGameInstance* const Running = GetRunningGameInstance();
	// Gives the case a store of its own and runs it at once. Without a running instance or a store
	// it returns false, so the case is recorded as failed and not left out.
	const auto RunCase = [this, Running](const TCHAR* StoreName, const TFunction<bool(const FCaseContext&)>& Body)
	{
		UKVGameInstance* const Store = Running != nullptr ? MakeCaseInstance(StoreName) : nullptr;
		return Store != nullptr && Body(FCaseContext{*this, *Running, *Store});
	};

	RecordCase(TEXT("transaction_failed_stage_keeps_last_commit"),
		RunCase(TEXT("stage_write_denied"), RunFailedStageKeepsLastCommit),
		TEXT("Denied staging-file write, obstruction removed, independent loader recovers last confirmed bank "
			 "without a phantom critical epoch; actual current bytes unchanged"));

	for (const bool bStaged : {true, false})
	{
		// Start as false, so the message prints zeros when RunCase has no store and the body is
		// not run.
		bool bAdopted = false;
		bool bEpochRaised = false;
		bool bRollbackRefused = false;
		const bool bPass = RunCase(bStaged ? TEXT("adopt_staged_epoch") : TEXT("adopt_current_epoch"),
			[&](const FCaseContext& Case)
			{
				bool bCasePass = false;
				RunAdoptIsDurable(Case, bStaged, bCasePass, bAdopted, bEpochRaised, bRollbackRefused);
				return bCasePass;
			});
		RecordCase(bStaged ? TEXT("transaction_adopt_staged_epoch_is_durable")
						   : TEXT("transaction_adopt_current_epoch_is_durable"),
			bPass,
			FString::Printf(TEXT("Complete newer payload + stale old stamp: adopted=%d epoch-raised=%d, later "
								 "corruption cannot roll back to older bank=%d; evidence preserved"),
				bAdopted ? 1 : 0, bEpochRaised ? 1 : 0, bRollbackRefused ? 1 : 0));
	}

	RecordCase(TEXT("transaction_same_epoch_fallback_still_allowed"),
		RunCase(TEXT("noncritical_fallback"), RunSameEpochFallback),
		TEXT("Healthy previous noncritical checkpoint with the same critical epoch remains usable; no blanket "
			 "refusal of all backup recovery"));
	RecordCase(TEXT("transaction_first_complete_stage_bootstrap"),
		RunCase(TEXT("bootstrap_complete_stage"), RunFirstCompleteStageBootstrap),
		TEXT("First-ever complete staged sequence=1/epoch=1 may finish initialization without regranting items; no "
			 "current/previous/older file exists. This does not allow arbitrary missing-epoch recovery"));
	RecordCase(TEXT("transaction_complete_stage_survives_marker_denial"),
		RunCase(TEXT("epoch_write_denied"), RunCompleteStageSurvivesMarkerDenial),
		TEXT("After new protocol writes a complete payload, denied marker publication leaves recoverable staged "
			 "state; fixing obstruction then loading adopts it exactly once with repaired epoch"));

	const FString Evidence = GetEvidenceFolder();
	if (!Evidence.IsEmpty() && !IFileManager::Get().MakeDirectory(Evidence, true))
	{
		UE_LOG(LogTemp, Warning, TEXT("Evidence folder '%s' could not be made"), *Evidence);
	}
	WriteJsonFile(FPaths::Combine(Evidence, EvidenceFileName), TestCases);
	RequestAutomationExit(Engine);
}
