// -KRVLStateValidation: the profile validator accepts a realistic active expedition and rejects 35 single-field
// corruptions of it, also inside a snapshot whose header and CRC are valid; loading then falls back to the
// previous snapshot of the same critical epoch, an invalid newest critical snapshot blocks the load instead of
// rolling back, a healthy active profile survives the disk, tick-boundary overshoots stay legal and an invalid
// profile in memory is never saved. Stores are uninitialised game instances under "Cases/" that keep the run.

#include "Core/Array.h"
#include "Core/FileManager.h"
#include "Core/Logging.h"
#include "Core/Paths.h"
#include "CoreUObject/SaveGameSystem.h"
#include "Engine/GameEngine.h"
#include "Engine/World.h"

#include "Korvanthel/Automation/KVCheckFixture.h"
#include "Korvanthel/Automation/KVHarness.h"
#include "Korvanthel/Automation/KVMutationCase.h"
#include "Korvanthel/Automation/KVRawSnapshot.h"
#include "Korvanthel/Automation/KVStoreCheckSupport.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/Persistence/KVProfileStore.h"
#include "Korvanthel/Persistence/KVSnapshotCodec.h"
#include "Korvanthel/World/KVGameMode.h"

#include <limits>

namespace
{
using namespace KVStoreChecks;

constexpr float StartAfterSeconds = 0.5f;
constexpr int32 ValidationSeed = 73129;
constexpr double ShotRaiseCm = 700.0;
constexpr double ShotSpeedCmPerSec = 100.0;
constexpr float ShotRemainingCm = 2000.0f;
constexpr int32 LootPropKind = 7;
constexpr int32 ResourceCount = 6;
constexpr const TCHAR* EvidenceFileName = TEXT("state-contracts.json");

// A store that keeps the template's run: "Cases/<Name>" of the running folder, QA flag, counters at 0.
UKVGameInstance* NewValidationStore(UKVGameInstance& Running, const UKVProfile& Template, const FString& Name)
{
	// Builds the folder path through Running and then sets SaveDir by hand, so each case writes in
	// its own subfolder. Null comes back when the path is refused or the profile copy fails, and
	// the callers turn that into a failed case.
	FString Folder;
	if (!Running.MakeProfilePath(FPaths::Combine(KVCasesFolderPart, Name), Folder))
	{
		return nullptr;
	}
	UKVGameInstance* const Store = NewGameInstanceObject(&Running);
	Store->bQaProfile = true;
	Store->SaveDir = Folder;
	(void)IFileManager::Get().MakeDirectory(Folder, true);
	UKVProfile* const Duplicate = DuplicateProfile(&Template, Store);
	if (Duplicate != nullptr)
	{
		// Starts the case's own numbering: its saves count up from 0 rather than from the counters
		// copied with the running profile.
		Duplicate->Sequence = 0;
		Duplicate->CriticalEpoch = 0;
	}
	Store->Profile = Duplicate;
	return Store->Profile.Get() != nullptr ? Store : nullptr;
}

// The synthetic shot (one hit on the first enemy) and loot prop the template carries beyond the started run.
void ExtendTemplate(UKVProfile& Template)
{
	// Both records take their Id from NextId: starting at 40, the shot gets 40, the loot 41, and
	// 42 is left for the next record. RunHealthyRoundtrip relies on the result, since it wants
	// exactly one shot and looks for the loot at the end of Props.
	FKVRun& Run = Template.Run;
	FKVShotState& Shot = Run.Shots.AddDefaulted_GetRef();
	Shot.Id = Run.NextId++;
	Shot.OwnerId = 0;
	Shot.Hostile = false;
	Shot.Geometry = 0;
	Shot.Behavior = 0;
	Shot.Element = 0;
	Shot.Location = Run.Player.Location + FVector(0.0, 0.0, ShotRaiseCm);
	Shot.Velocity = FVector(ShotSpeedCmPerSec, 0.0, 0.0);
	Shot.Acceleration = FVector(0.0);
	Shot.BlastTarget = FVector(0.0);
	Shot.FlightRemaining = 0.0f;
	Shot.HostileArea = false;
	Shot.Damage = 1.0f;
	Shot.Remaining = ShotRemainingCm;
	Shot.Radius = 0.0f;
	Shot.Penetrated = 0;
	Shot.Hits = {FKVHitRecord{Run.Enemies.IsEmpty() ? 0 : Run.Enemies[0].Id, 1.0f}};

	FKVPropState& Loot = Run.Props.AddDefaulted_GetRef();
	Loot.Rotation = FRotator(0.0, 0.0, 0.0);
	Loot.Id = Run.NextId++;
	Loot.Kind = LootPropKind;
	Loot.Objective = -1;
	Loot.Index = 0;
	Loot.Location = Run.Player.Location;
	Loot.Health = 100.0f;
	Loot.Progress = 0.0f;
	Loot.Used = false;
	Loot.Active = true;
	Loot.Resources.Init(0, ResourceCount);
	Loot.Mods = {0};
}

// Proves one mutation in memory, in the bytes read back from disk, and in what LoadProfile makes
// of them. If the critical save gets sequence 1 and the non-critical one 2, Expected is 1, the
// mutated snapshot takes the place of 2, and a correct load returns 1. Both saves share one
// critical epoch, which is what makes going back legal.
void RunRejectionCase(AKVGameMode& Mode, UKVGameInstance& Running, const UKVProfile& Template,
	const FKVMutationCase& Case)
{
	const FString CaseName = FString(TEXT("state_reject_")) + Case.Name;
	// Mutations edit records that must exist, so a run without the needed one is recorded as a
	// failed case and Mutate is not called.
	const FString Missing = FindMissingRecord(Case.Name, Template);
	if (!Missing.IsEmpty())
	{
		Mode.RecordCase(CaseName, false,
			FString::Printf(TEXT("Missing record: the run has no %s; mutation not applied. No Player/QA files touched"),
				*Missing));
		return;
	}
	UKVGameInstance* const Store = NewValidationStore(Running, Template, Case.Name);
	bool bSaved = false;
	int64 Expected = -1;
	int64 ExpectedMarcas = -1;
	bool bRejected = false;
	bool bWritten = false;
	bool bEncodedInvalid = false;
	double DashX = 0.0;
	bool bLoaded = false;
	int64 LoadedSequence = -1;
	bool bFellBack = false;
	if (Store != nullptr)
	{
		bSaved = Store->SaveProfile(true);
		// Taken between the two saves: this is the generation the load must fall back to, not the
		// newest one.
		Expected = Store->Profile->Sequence;
		bSaved = Store->SaveProfile(false) && bSaved;
		// Read before Mutate, since a mutation may change the resources themselves.
		ExpectedMarcas = Marcas(Store->Profile.Get());
		Case.Mutate(*Store->Profile);
		bRejected = !KVStoreChecks::IsStructurallySound(Store->Profile.Get());
		bWritten = WriteRawSnapshot(*Store);
		// Decodes the payload behind the header to show that the damage survived encoding. If
		// serialization dropped it, the load would be judged on a healthy snapshot and the case
		// would prove nothing.
		TArray<uint8> Bytes;
		if (ReadBytes(StorePath(*Store, FKVProfileStore::CurrentFile), Bytes)
			&& Bytes.Num() > FKVSnapshotCodec::HeaderBytes)
		{
			const UKVProfile* const Decoded = Cast<UKVProfile>(FSaveGameSystem::LoadGameFromBuffer(
				Bytes.GetData() + FKVSnapshotCodec::HeaderBytes, Bytes.Num() - FKVSnapshotCodec::HeaderBytes, Store));
			bEncodedInvalid = Decoded != nullptr && !KVStoreChecks::IsStructurallySound(Decoded);
			DashX = Decoded != nullptr ? Decoded->Run.Player.DashDirection.X : 0.0;
		}
		if (Mode.StoreCheckHook)
		{
			Mode.StoreCheckHook(Case.Name + TEXT(":before_load"), *Store);
		}
		// Clears the mutated object, so a profile found afterwards can only come from LoadProfile.
		Store->Profile = nullptr;
		bLoaded = Store->LoadProfile();
		LoadedSequence = Store->Profile.Get() != nullptr ? Store->Profile->Sequence : -1;
		// A load that returns true is not enough: the sequence and Marcas must be those of the
		// first save, and saving must still be allowed.
		bFellBack = bLoaded && !Store->bSaveBlocked && Store->Profile.Get() != nullptr && LoadedSequence == Expected
			&& Marcas(Store->Profile.Get()) == ExpectedMarcas;
	}
	Mode.RecordCase(CaseName, bSaved && bWritten && bRejected && bEncodedInvalid && bFellBack,
		FString::Printf(TEXT("CRC-valid isolated mutation; validator rejection=%d, encoded invalid=%d, loaded=%d "
							 "sequence=%lld expected=%lld, dashX=%g, same-epoch recovery=%d. No Player/QA files "
							 "touched"),
			bRejected ? 1 : 0, bEncodedInvalid ? 1 : 0, bLoaded ? 1 : 0, LoadedSequence, Expected, DashX,
			bFellBack ? 1 : 0));
}

// Both saves are critical, so the older snapshot belongs to an earlier epoch and falling back to
// it would undo a critical save. The load has to refuse, set bSaveBlocked and leave the damaged
// file byte for byte as it was.
bool RunCriticalBlocksRollback(UKVGameInstance& Running, const UKVProfile& Template)
{
	UKVGameInstance* const Store = NewValidationStore(Running, Template, TEXT("critical"));
	if (Store == nullptr)
	{
		return false;
	}
	bool bOk = Store->SaveProfile(true) && Store->SaveProfile(true);
	Store->Profile->Run.Player.Rotation.Yaw = std::numeric_limits<double>::quiet_NaN();
	bOk = WriteRawSnapshot(*Store) && bOk;
	const FString Current = StorePath(*Store, FKVProfileStore::CurrentFile);
	// Read after the raw write, so the comparison covers what LoadProfile and the refused save do,
	// not the damage itself.
	TArray<uint8> Before;
	bOk = ReadBytes(Current, Before) && bOk;
	Store->Profile = nullptr;
	bOk = !Store->LoadProfile() && Store->bSaveBlocked && !Store->SaveProfile(true) && bOk;
	TArray<uint8> After;
	return ReadBytes(Current, After) && After == Before && bOk;
}

// The healthy roundtrip; leaves Store and Latest for the unsafe-save case.
bool RunHealthyRoundtrip(UKVGameInstance* Store, int64& OutLatest)
{
	OutLatest = -1;
	if (Store == nullptr)
	{
		return false;
	}
	bool bOk = Store->SaveProfile(true) && Store->SaveProfile(false);
	// Sequence of the second save. A silent fallback would load the first one and fail the
	// comparison below, so equality shows that the newest snapshot itself was read.
	OutLatest = Store->Profile->Sequence;
	Store->Profile = nullptr;
	bOk = Store->LoadProfile() && bOk;
	const UKVProfile* const Loaded = Store->Profile.Get();
	return Loaded != nullptr && Loaded->Sequence == OutLatest && Loaded->Run.Shots.Num() == 1
		&& !Loaded->Run.Props.IsEmpty() && Loaded->Run.Props.Last().Mods == TArray<int32>{0} && bOk;
}

// Edits its own copy and asks only the structural check; nothing goes to disk. The values are
// finite, such as WaveDelay at -0.1 and Windup at -0.02, just below zero, and must be accepted.
bool RunOvershootAccepted(UKVGameInstance& Running, const UKVProfile& Template)
{
	UKVProfile* const Overshoot = DuplicateProfile(&Template, &Running);
	FKVRun& Run = Overshoot->Run;
	// The edits below use index 0 and Last(), which need at least one element, so an empty array
	// fails the case instead.
	if (Run.Objectives.IsEmpty() || Run.Enemies.IsEmpty() || Run.Props.IsEmpty())
	{
		return false;
	}
	Run.Objectives[0].WaveDelay = -0.1f;
	Run.Objectives[0].Capture = -100.1f;
	Run.Enemies[0].Windup = -0.02f;
	Run.Player.ReviveProgress = 5.1f;
	Run.Player.DownTime = 30.1f;
	Run.Props.Last().Progress = -0.02f;
	return KVStoreChecks::IsStructurallySound(Overshoot);
}

// Needs RunHealthyRoundtrip to have run on the same Store first: it leaves the loaded profile
// there and its sequence in Latest. If that load left no profile, this case fails too.
bool RunUnsafeSavePreservesCurrent(UKVGameInstance* Store, int64 Latest)
{
	if (Store == nullptr || Store->Profile.Get() == nullptr)
	{
		return false;
	}
	const FString Current = StorePath(*Store, FKVProfileStore::CurrentFile);
	TArray<uint8> Before;
	bool bOk = ReadBytes(Current, Before);
	Store->Profile->Run.Player.Rotation.Yaw = std::numeric_limits<double>::quiet_NaN();
	// Sequence must still equal Latest: a save that counted up before validating would be caught
	// here even with the file untouched.
	bOk = !Store->SaveProfile(true) && Store->bSaveBlocked && Store->Profile->Sequence == Latest && bOk;
	TArray<uint8> After;
	return ReadBytes(Current, After) && After == Before && bOk;
}
} // namespace

// Waits on the engine's own delta rather than DeltaSeconds, then does everything in a single call.
// TestPhase is set before the work, so later ticks return at once.
void AKVGameMode::RunStateValidationTest(float DeltaSeconds)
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
	if (Running != nullptr && Running->Profile.Get() != nullptr)
	{
		(void)KVCheckFixture::SettleBuildAndDeploy(*this, ValidationSeed);
		(void)SaveRun(false);
		// Duplicated after the deploy and SaveRun, so the cases work on a copy of that expedition
		// and not on the running profile.
		UKVProfile* const Template = DuplicateProfile(Running->Profile.Get(), Running);
		if (Template != nullptr)
		{
			RunStateValidationCases(*Template);
		}
		KVCheckFixture::SettleAndBuildBase(*this);
	}
	const FString Evidence = GetEvidenceFolder();
	if (!Evidence.IsEmpty() && !IFileManager::Get().MakeDirectory(Evidence, true))
	{
		UE_LOG(LogTemp, Warning, TEXT("Evidence folder '%s' could not be made"), *Evidence);
	}
	WriteJsonFile(FPaths::Combine(Evidence, EvidenceFileName), TestCases);
	RequestAutomationExit(Engine);
}

// ExtendTemplate comes first because the cases copy the template. The unmutated template is then
// checked, since a rejection means something only if it passes. Case names double as folder names,
// so a mutation must not be called "critical" or "healthy", or two cases would share snapshots.
void AKVGameMode::RunStateValidationCases(UKVProfile& Template)
{
	UKVGameInstance* const Running = GetRunningGameInstance();
	if (Running == nullptr)
	{
		return;
	}
	ExtendTemplate(Template);
	RecordCase(TEXT("state_valid_active_template"), KVStoreChecks::IsStructurallySound(&Template),
		TEXT("Positive active profile with real generated mission, all saved actor types and hit history"));
	for (const FKVMutationCase& Case : BuildStateMutationCases())
	{
		RecordStateRejection(Template, Case);
	}
	RecordCase(TEXT("state_invalid_critical_blocks_rollback"), RunCriticalBlocksRollback(*Running, Template),
		TEXT("Invalid newest critical state never silently loads older inventory or overwrites evidence"));
	UKVGameInstance* const Healthy = NewValidationStore(*Running, Template, TEXT("healthy"));
	int64 Latest = -1;
	RecordCase(TEXT("state_valid_active_roundtrip"), RunHealthyRoundtrip(Healthy, Latest),
		TEXT("Positive current-generation disk roundtrip retains healthy mission, loot payload and projectile hit "
			 "history without fallback"));
	RecordCase(TEXT("state_legitimate_tick_overshoot"), RunOvershootAccepted(*Running, Template),
		TEXT("Finite tick-boundary windup/delay/capture/revive/down-time overshoots are allowed; safety validation "
			 "does not invent tighter gameplay timing"));
	RecordCase(TEXT("state_unsafe_save_preserves_current"), RunUnsafeSavePreservesCurrent(Healthy, Latest),
		TEXT("Invalid in-memory state is rejected before sequence/critical epoch advance or current-file "
			 "modification"));
}

void AKVGameMode::RecordStateRejection(const UKVProfile& Template, const FKVMutationCase& Case)
{
	if (UKVGameInstance* const Running = GetRunningGameInstance())
	{
		RunRejectionCase(*this, *Running, Template, Case);
	}
}
