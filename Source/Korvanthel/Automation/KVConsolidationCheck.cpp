// -KRVLConsolidationTest: three phases 0.6 s of the tick's delta apart. Phase 0 records every case in one frame
// and asks for the first screenshot, phase 1 deploys route variant 2 for the second, phase 2 writes the evidence
// and asks to quit. The running profile keeps the expeditions it settled and the second one still active; the
// stores' folders stay on disk.

#include "Core/FileManager.h"
#include "Core/Logging.h"
#include "Core/Paths.h"
#include "Core/PlatformTime.h"
#include "Engine/GameEngine.h"
#include "Engine/World.h"

#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Automation/KVCheckFixture.h"
#include "Korvanthel/Automation/KVConsolidationCheck.h"
#include "Korvanthel/Automation/KVHarness.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/UI/KVController.h"
#include "Korvanthel/World/KVGameMode.h"

#include <algorithm>

namespace
{
using namespace KVConsolidationTest;

constexpr int32 PieceDesignCount = 44;
constexpr int32 ModDesignCount = 12;
constexpr int32 LoadoutSlotCount = 25;
// RecordCatalogues compares with exact equality, so a design's wait must be one of these four
// values: 600 passes, 601 fails.
constexpr double AllowedBuildSeconds[] = {300.0, 600.0, 1200.0, 1800.0};
constexpr int32 SecondRouteVariant = 2;

void RecordStarterDeploy(AKVGameMode& Mode, UKVGameInstance* Running)
{
	FString Message;
	Mode.RecordCase(TEXT("starter_no_factory_gate"), Running != nullptr && Running->ValidateLoadoutForDeploy(Message),
		TEXT("Fresh synthetic player may deploy with initial T0; no wait is required"));
}

void RecordCatalogues(AKVGameMode& Mode, const UKVGameInstance* Running)
{
	const TArray<FKVPieceDesign>& Designs = GetPieceDesigns();
	// all_of also holds for an empty list, so the case needs the count of 44 tested next to it.
	const bool bWaits = std::all_of(Designs.begin(), Designs.end(),
		[](const FKVPieceDesign& Design)
		{
			return std::find(std::begin(AllowedBuildSeconds), std::end(AllowedBuildSeconds), Design.BuildSeconds)
				!= std::end(AllowedBuildSeconds);
		});
	Mode.RecordCase(TEXT("catalog_and_utc_waits"),
		bWaits && Designs.Num() == PieceDesignCount && GetModDesigns().Num() == ModDesignCount && Running != nullptr
			&& Running->Profile.Get() != nullptr && Running->Profile->Loadout.Slots.Num() == LoadoutSlotCount,
		TEXT("Original catalog and real UTC waits unchanged"));
}

void CloseMenuOfMech(const AKVGameMode& Mode)
{
	if (AKVController* const Controller =
			Mode.Robot != nullptr ? Cast<AKVController>(Mode.Robot->GetController()) : nullptr)
	{
		Controller->CloseMenu();
	}
}

// Runs the first-phase cases in an order that matters: the base profile is copied before any scene
// is deployed, and the samples are switched on and the base rebuilt before the mech's parts are
// inspected.
void RunFirstPhase(AKVGameMode& Mode, UGameEngine* Engine)
{
	UKVGameInstance* const Running = Mode.GetRunningGameInstance();
	RecordStarterDeploy(Mode, Running);
	RecordCatalogues(Mode, Running);
	// The copy gives all three store sizes the same starting profile and keeps the synthetic order
	// history out of the running one.
	const UKVProfile* const Base = Running != nullptr && Running->Profile.Get() != nullptr
		? DuplicateProfile(Running->Profile.Get(), &Mode)
		: nullptr;
	for (const int32 Size : StoreSizes)
	{
		if (Base != nullptr)
		{
			RecordStoreRoundtrips(Mode, *Base, Size);
		}
		else
		{
			// Both case names are still recorded as failed, so the evidence shows the same entries
			// with or without a profile.
			Mode.RecordCase(FString::Printf(TEXT("compact_roundtrip_%d"), Size), false, TEXT("No running profile"));
			Mode.RecordCase(FString::Printf(TEXT("legacy_tagged_orders_%d"), Size), false, TEXT("No running profile"));
		}
	}
	RecordPreferencesReopen(Mode);
	RecordVariantLayouts(Mode);
	RecordVariantCovers(Mode);
	if (Running != nullptr)
	{
		// Set here and not earlier, because RecordPreferencesReopen ends by putting the former
		// preferences back. BuildBase and the sample cases below depend on the flag.
		Running->Preferences.TechnicalSamples = true;
	}
	Mode.BuildBase();
	RecordSampleParts(Mode);
	RecordSampleSounds(Mode);
	RecordReducedMotionCamera(Mode);
	RecordSavedVariantAndSampleChunk(Mode);
	CloseMenuOfMech(Mode);
	TakeEvidenceScreenshot(Engine, Mode.GetEvidenceFolder(), FirstScreenshot);
}

void RunSecondPhase(AKVGameMode& Mode, UGameEngine* Engine)
{
	UKVGameInstance* const Running = Mode.GetRunningGameInstance();
	if (Running != nullptr)
	{
		// Written before the deploy, without relying on the value the first phase left.
		Running->Preferences.RouteVariant = SecondRouteVariant;
	}
	(void)KVCheckFixture::SettleBuildAndDeploy(Mode, ExpeditionSeed);
	CloseMenuOfMech(Mode);
	TakeEvidenceScreenshot(Engine, Mode.GetEvidenceFolder(), SecondScreenshot);
}
} // namespace

namespace KVConsolidationTest
{
// Checks that the values come back from storage: it saves variant 2 with samples on, resets the
// working copy to the defaults and only then loads, so the values held in memory before the reset
// cannot pass the test.
void RecordPreferencesReopen(AKVGameMode& Mode)
{
	UKVGameInstance* const Running = Mode.GetRunningGameInstance();
	bool bPersisted = false;
	if (Running != nullptr)
	{
		const FKVPreferences Kept = Running->Preferences;
		Running->Preferences.RouteVariant = SecondRouteVariant;
		Running->Preferences.TechnicalSamples = true;
		const bool bSaved = Running->SavePreferences();
		Running->Preferences = FKVPreferences::Defaults();
		Running->LoadPreferences();
		bPersisted =
			bSaved && Running->Preferences.RouteVariant == SecondRouteVariant && Running->Preferences.TechnicalSamples;
		// The save that follows brings the stored preferences back in line with the working copy;
		// without it the test values would stay in storage.
		Running->Preferences = Kept;
		(void)Running->SavePreferences();
	}
	Mode.RecordCase(TEXT("new_preferences_reopen"), bPersisted,
		TEXT("Explicit experimental preferences persist; missing legacy fields default to false/zero"));
}
} // namespace KVConsolidationTest

// Advances at most one phase per call, 0 to 1 to 2 to 99, however long the frame was. With ticks
// of 0.25 s the clock reads 0.25, 0.5 and 0.75, so the third tick runs the phase; the reset to
// zero then drops the extra 0.15 s.
void AKVGameMode::RunConsolidationTest(float DeltaSeconds)
{
	if (TestPhase == FinishedPhase)
	{
		return;
	}
	TestClock += DeltaSeconds;
	if (TestClock < PhaseSpacingSeconds)
	{
		return;
	}
	const FString Evidence = GetEvidenceFolder();
	// A folder that cannot be made only warns: the cases are still recorded and the phases still
	// reach the exit request.
	if (!Evidence.IsEmpty() && !IFileManager::Get().MakeDirectory(Evidence, true))
	{
		UE_LOG(LogTemp, Warning, TEXT("Evidence folder '%s' could not be made"), *Evidence);
	}
	const UWorld* const World = GetWorld();
	UGameEngine* const Engine = World != nullptr ? World->GetEngine() : nullptr;
	switch (TestPhase)
	{
		case 0:
		{
			// The wall time of the frame that records every case: the figure the check's time aim is about.
			const double StartSeconds = FPlatformTime::Seconds();
			RunFirstPhase(*this, Engine);
			UE_LOG(LogTemp, Display, TEXT("Consolidation cases recorded in %.3f s"),
				FPlatformTime::Seconds() - StartSeconds);
			TestPhase = 1;
			break;
		}
		case 1:
			RunSecondPhase(*this, Engine);
			TestPhase = 2;
			break;
		default:
			// The evidence is written before the exit request, and the finished phase is set so
			// that ticks arriving before the engine stops return at the top.
			WriteJsonFile(FPaths::Combine(Evidence, FString(ContractsFileName)), TestCases);
			TestPhase = FinishedPhase;
			RequestAutomationExit(Engine);
			return;
	}
	TestClock = 0.0f;
}
