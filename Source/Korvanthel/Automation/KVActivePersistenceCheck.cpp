// -KRVLActivePersistenceTest: a profile with a long synthetic history saved and reloaded in six states of an
// expedition, donors of 128, 512 and 2048 orders, and a settlement killed from outside inside the real save path
// (KVActivePersistence_Crash.cpp) with the survivor checked by the next process. This file holds the driver, the
// switches, the stores and the donors.

#include "Korvanthel/Automation/KVActivePersistenceCheck.h"

#include "Core/CommandLine.h"
#include "Core/FileManager.h"
#include "Core/Logging.h"
#include "Core/Parse.h"
#include "Core/Paths.h"
#include "Core/PlatformTime.h"
#include "Engine/GameEngine.h"
#include "Engine/World.h"

#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Automation/KVHarness.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVArsenal.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/Persistence/KVProfileFingerprint.h"
#include "Korvanthel/World/KVGameMode.h"

namespace
{
constexpr double MillisecondsPerSecond = 1000.0;
constexpr int32 DonorCounts[] = {128, 512, 2048};
constexpr const TCHAR* DonorDetail = TEXT("Common synthetic donor for unchanged 0.3.10 and candidate; exact order "
										  "count, not an historical human profile");
// The crash points killed before the settlement stages anything: the survivor is the profile before it.
constexpr const TCHAR* BeforeStagePoints[] = {TEXT("validation"), TEXT("serialization"), TEXT("publication"),
	TEXT("publication-partial")};
} // namespace

namespace KVActivePersistence
{
// The order count is looked up twice, first as text and then as a number, so that an absent switch
// keeps the default silently while an unusable value can be reported. For example, 70000 is above
// 65536, so the count stays 128 and the warning quotes the text as given.
FParameters ReadParameters(const TCHAR* CommandLine, bool bWarn)
{
	FParameters Parameters;
	(void)FParse::Value(CommandLine, PhaseOption, Parameters.Phase);
	(void)FParse::Value(CommandLine, CrashPointOption, Parameters.CrashPoint);
	FString Text;
	if (FParse::Value(CommandLine, LargeOrdersOption, Text))
	{
		int32 Count = 0;
		if (FParse::Value(CommandLine, LargeOrdersOption, Count) && Count >= 0 && Count <= MaxLargeOrders)
		{
			Parameters.LargeOrders = Count;
		}
		else if (bWarn)
		{
			UE_LOG(LogTemp, Warning, TEXT("-%s%s is not a whole number from 0 to %d; using %d"), LargeOrdersOption,
				*Text, MaxLargeOrders, DefaultLargeOrders);
		}
	}
	return Parameters;
}

FString CaseFileName(const FString& Phase)
{
	return TEXT("active-") + SafeFileNamePart(Phase) + TEXT(".json");
}

FString ExpectedFingerprintKey(const FString& CrashPoint)
{
	for (const TCHAR* Point : BeforeStagePoints)
	{
		if (CrashPoint.Equals(Point, ESearchCase::IgnoreCase))
		{
			return TEXT("before");
		}
	}
	// An empty or misspelt crash point also ends up here.
	return TEXT("after");
}

FString SettlementFingerprint(const UKVProfile* Profile, UObject* Outer)
{
	if (Profile == nullptr)
	{
		return ProfileFingerprint(nullptr, Outer);
	}
	const FKVRun& Run = Profile->Run;
	// Only an extracted, finished run has freshly banked copies to neutralise; every other profile
	// is fingerprinted as it stands.
	if (Run.Active || !Run.Resolution.Equals(FKVArsenal::ExtractedResolution, ESearchCase::IgnoreCase))
	{
		return ProfileFingerprint(Profile, Outer);
	}
	// The ids are cleared in a duplicate because the caller's profile is const and must keep its
	// real ids.
	UKVProfile* const Copy = DuplicateProfile(Profile, Outer);
	// The smaller count keeps the start index from going below zero. With 3 found mods and 10
	// copies, indices 7, 8 and 9 are cleared; with 3 found and only 2 copies, both are.
	const int32 Banked = Run.Mods.Num() < Copy->Mods.Num() ? Run.Mods.Num() : Copy->Mods.Num();
	for (int32 Index = Copy->Mods.Num() - Banked; Index < Copy->Mods.Num(); ++Index)
	{
		Copy->Mods[Index].Id = FGuid();
	}
	return ProfileFingerprint(Copy, Outer);
}

UKVGameInstance* MakeCheckStore(AKVGameMode& GameMode, const FString& RelativeFolder, const UKVProfile* Source)
{
	UKVGameInstance* const Running = GameMode.GetRunningGameInstance();
	FString Folder;
	if (Running == nullptr || Source == nullptr || !Running->MakeProfilePath(RelativeFolder, Folder))
	{
		return nullptr;
	}
	if (!IFileManager::Get().MakeDirectoryDurable(Folder))
	{
		UE_LOG(LogTemp, Warning, TEXT("Check store folder '%s' could not be made"), *Folder);
		return nullptr;
	}
	UKVGameInstance* const Store = NewGameInstanceObject(&GameMode);
	Store->bQaProfile = true;
	Store->bAutomation = true;
	Store->SaveDir = Folder;
	// The store works on its own duplicate, so orders added or a run settled there do not alter
	// Source.
	Store->Profile = DuplicateProfile(Source, Store);
	return Store;
}

void RunDonors(AKVGameMode& GameMode)
{
	UKVGameInstance* const Running = GameMode.GetRunningGameInstance();
	// The base is duplicated once, before the loop, and each store duplicates it again. Each donor
	// therefore adds its orders to the same starting state: the 512 donor does not also carry the
	// 128 added before it.
	const UKVProfile* const Base = Running != nullptr ? DuplicateProfile(Running->Profile.Get(), &GameMode) : nullptr;
	for (const int32 Count : DonorCounts)
	{
		const FString Name = FString::FromInt(Count);
		UKVGameInstance* const Store = MakeCheckStore(GameMode, FPaths::Combine(DonorsFolder, Name), Base);
		bool bSaved = false;
		if (Store != nullptr && Store->Profile.Get() != nullptr)
		{
			Store->Profile->AddSyntheticLargeState(Count);
			bSaved = Store->SaveProfile(true);
		}
		// A store that could not be made is still recorded, as a failed case, so a missing donor
		// shows up in the results.
		GameMode.RecordCase(Name, bSaved, DonorDetail);
	}
}

void Finish(AKVGameMode& GameMode, const FString& Phase)
{
	WriteJsonFile(FPaths::Combine(GameMode.GetEvidenceFolder(), CaseFileName(Phase)), GameMode.TestCases);
	// From here on the driver returns at its early test, so the frames that still run before the
	// exit do not repeat the phase.
	GameMode.TestPhase = FinishedPhase;
	const UWorld* const World = GameMode.GetWorld();
	RequestAutomationExit(World != nullptr ? World->GetEngine() : nullptr);
}
} // namespace KVActivePersistence

// Advances the check by one call. TestPhase is the state: 0 runs a one-shot phase or the set-up,
// later values go to RunStateStep, and FinishedPhase ends the work. The phase switch picks the
// route, and an empty or unknown name gets the set-up followed by the six-state run.
void AKVGameMode::RunActivePersistenceTest(float DeltaSeconds)
{
	using namespace KVActivePersistence;
	TestClock += DeltaSeconds;
	const double NowSeconds = FPlatformTime::Seconds();
	// Time between this call and the previous one, and 0 on the first call, which has nothing to
	// measure from. Calls at 10.000 and 10.016 seconds give 16 ms.
	const double FrameBeforeSaveMs =
		ActivePreviousCallSeconds > 0.0 ? (NowSeconds - ActivePreviousCallSeconds) * MillisecondsPerSecond : 0.0;
	// Stored before the early return, so calls spent waiting still move the mark and the first
	// measured interval covers one call rather than the whole wait.
	ActivePreviousCallSeconds = NowSeconds;
	if (TestPhase == FinishedPhase || TestClock < StartAfterSeconds)
	{
		return;
	}
	const FParameters Parameters = ReadParameters(FCommandLine::Get(), TestPhase == 0);
	const FString Evidence = GetEvidenceFolder();
	// A folder that cannot be made only causes a warning; the phase runs regardless.
	if (!Evidence.IsEmpty() && !IFileManager::Get().MakeDirectory(Evidence, true))
	{
		UE_LOG(LogTemp, Warning, TEXT("Evidence folder '%s' could not be made"), *Evidence);
	}

	// Donors and crash verification need no expedition, so they are chosen before TestPhase is
	// looked at, and Finish keeps them from running a second time.
	if (Parameters.Phase.Equals(DonorsPhase, ESearchCase::IgnoreCase))
	{
		RunDonors(*this);
		Finish(*this, Parameters.Phase);
	}
	else if (Parameters.Phase.Equals(CrashVerifyPhase, ESearchCase::IgnoreCase))
	{
		RunCrashVerify(*this, Parameters);
		Finish(*this, Parameters.Phase);
	}
	else if (TestPhase == 0)
	{
		RunSetUp(*this, Parameters);
		if (Parameters.Phase.Equals(CrashPhase, ESearchCase::IgnoreCase))
		{
			RunCrash(*this, Parameters);
			Finish(*this, Parameters.Phase);
		}
		else
		{
			if (Robot != nullptr)
			{
				Robot->bFireHeld = true;
			}
			TestPhase = 1;
			// Restarting the clock makes the first state step wait for StartAfterSeconds again, so
			// the expedition runs about 0.6 seconds after the set-up before it is measured.
			TestClock = 0.0f;
		}
	}
	else
	{
		RunStateStep(*this, Parameters, FrameBeforeSaveMs);
	}
}
