// -KRVLFirstExpedition: the first expedition of a player through the real menu, HUD and mech, one phase per
// 0.5 s of TestClock (the tick's delta, also while paused): phase 0 compares the name-wire bytes with the
// engine's at three history sizes and times them, retries a refused preference write and opens HERENCIA;
// phase 1 walks it and opens CUENCA; phase 2 walks that and closes the menu; phases 3 to 5 read the HUD under a
// fresh objective, a status notice and an overheated mech. With -KRVLHistoricalReport, one frame instead: the
// report an older build wrote for the settled run keeps its narrative and version and deposits nothing again.

#include "Core/Array.h"
#include "Core/CommandLine.h"
#include "Core/FileManager.h"
#include "Core/Logging.h"
#include "Core/Parse.h"
#include "Core/Paths.h"
#include "Engine/GameEngine.h"
#include "Engine/World.h"
#include "Slate/Widget.h"

#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Automation/KVCheckPlaceholder.h"
#include "Korvanthel/Automation/KVFirstExpeditionProbes.h"
#include "Korvanthel/Automation/KVHarness.h"
#include "Korvanthel/Automation/KVReportTests.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/UI/KVController.h"
#include "Korvanthel/UI/KVHUD.h"
#include "Korvanthel/World/KVGameMode.h"

namespace
{
using namespace KVFirstExpedition;

constexpr float PhaseSeconds = 0.5f;
constexpr int32 FirstExpeditionSeed = 73129;
// Given to the running instance's PriorityObjectiveCycle before the expedition is started.
constexpr int32 PriorityCycle = 2;
// Set once the preference retry is over, so the menu pages and the HUD are judged with text at 130
// percent.
constexpr float CheckTextScale = 1.3f;
// Upper limit for the HUD's DetailTimer in phase 3.
constexpr float MaxDetailSeconds = 5.0f;
// Ten times the length of a phase, so the notice set in phase 3 is still running when phase 4
// reads StatusSeconds.
constexpr float ResumedStatusSeconds = 5.0f;
constexpr const TCHAR* HistoricalSwitch = TEXT("KRVLHistoricalReport");
constexpr const TCHAR* HistoricalVersion = TEXT("0.3.13");
constexpr const TCHAR* ExtractedResolution = TEXT("EXTRACTED");
constexpr const TCHAR* ResumedStatusText = TEXT("EXPEDICIÓN REANUDADA: extracción pendiente de confirmar");
constexpr const TCHAR* ContractsFile = TEXT("first-expedition-contracts.json");
constexpr const TCHAR* HistoricalContractsFile = TEXT("historical-report-contracts.json");
constexpr const TCHAR* CostsFile = TEXT("serialization-costs.json");

constexpr const TCHAR* BytesEqualDetail = TEXT("Actual native SaveGameToMemory, 32 alternating repetitions at "
											   "128/512/2048; case/Unicode/numbered names, bounded rollover and "
											   "Unicode/byte-swap/nonpersistent fallbacks match stock bytes");
constexpr const TCHAR* BoundedDetail =
	TEXT("Unchanged stock decoder validates all saved fields and exact history; <=1024 cached names");
constexpr const TCHAR* RetryDetail = TEXT("Real failed write then successful retry in same process clears stale "
										  "error; separate preferences loader confirms applied value");
constexpr const TCHAR* HeritageDetail =
	TEXT("Long hypothesis present and wrapped in actual separate Slate page; human artistic approval pending");
constexpr const TCHAR* TerminalDetail =
	TEXT("Real terminal widgets retain purpose and optional detail, without long Mana notes on main page");
constexpr const TCHAR* SecondaryDetail =
	TEXT("Cached detail excludes persistent summary; structural reveal bounded to five simulation seconds");
constexpr const TCHAR* PanelsDetail =
	TEXT("Actual drawn panel geometry; text 130%, package resolution recorded externally");
constexpr const TCHAR* NoticeDetail = TEXT("Resume/extraction notices use one priority panel, without hiding "
										   "permanent destination or health/heat");
constexpr const TCHAR* HeatDetail = TEXT("Critical heat warning precedes operational notice and contextual help");
constexpr const TCHAR* LoadedDetail = TEXT("External fixture is produced by frozen 0.3.13 executable before this "
										   "process");
constexpr const TCHAR* NarrativeDetail = TEXT("Actual current writer preserves historical resolved narrative and "
											  "version, while retaining profile-order snapshot semantics");
constexpr const TCHAR* DepositDetail = TEXT("Loading or refreshing an old report cannot redeposit resources");

// A member missing from either report counts as a difference, so two reports that both lack it do
// not pass as equal. Letter case is ignored.
bool TextMemberEquals(const TSharedPtr<FJsonObject>& A, const TSharedPtr<FJsonObject>& B, const TCHAR* Key)
{
	FString First;
	FString Second;
	return A != nullptr && B != nullptr && A->TryGetStringField(Key, First) && B->TryGetStringField(Key, Second)
		&& First.Equals(Second, ESearchCase::IgnoreCase);
}

// A canvas width of zero means there is no drawn size to judge against, and gives false. Edges are
// inclusive: on a canvas 1920 wide a panel ending at 1920 passes and one ending at 1921 fails.
// Without rectangles the answer depends on the canvas width alone.
bool PanelsWithinCanvas(const AKVHUD& HUD)
{
	if (HUD.CanvasSize.X <= 0.0)
	{
		return false;
	}
	for (const FKVLabelRect& Rect : HUD.PanelRects)
	{
		if (Rect.Min.X < 0.0 || Rect.Min.Y < 0.0 || Rect.Max.X > HUD.CanvasSize.X || Rect.Max.Y > HUD.CanvasSize.Y)
		{
			return false;
		}
	}
	return true;
}
} // namespace

// Called with each tick's delta and does nothing until 0.5 s has gathered. Only NextPhase sets the
// clock back, so once a check has finished the function passes this gate on every tick, and
// TestPhase has to stop the work from being repeated.
void AKVGameMode::RunFirstExpeditionTest(float DeltaSeconds)
{
	TestClock += DeltaSeconds;
	if (TestClock < PhaseSeconds)
	{
		return;
	}
	// The menu pauses the game; the phases must go on under it.
	SetTickableWhenPaused(true);
	const FString Evidence = GetEvidenceFolder();
	// A folder that cannot be made is only logged; the cases still run and are recorded.
	if (!Evidence.IsEmpty() && !IFileManager::Get().MakeDirectory(Evidence, true))
	{
		UE_LOG(LogTemp, Warning, TEXT("Evidence folder '%s' could not be made"), *Evidence);
	}
	// The switch replaces the phases altogether: this branch returns before
	// RunFirstExpeditionPhase on every tick.
	if (FParse::Param(FCommandLine::Get(), HistoricalSwitch))
	{
		// FinishFirstExpeditionCheck sets this phase, so the cases run once even if more ticks
		// arrive before the process exits.
		if (TestPhase != KVCheckPlaceholder::FinishedPhase)
		{
			RunHistoricalReportCases();
			WriteJsonFile(FPaths::Combine(Evidence, HistoricalContractsFile), TestCases,
				EEncodingOptions::ForceUTF8WithoutBOM);
			FinishFirstExpeditionCheck();
		}
		return;
	}
	RunFirstExpeditionPhase();
}

// Each phase judges what the previous one set up, then prepares the next. The wait between them
// gives Slate and the HUD time to lay out and draw; judging in the same call would read the state
// from before the change.
void AKVGameMode::RunFirstExpeditionPhase()
{
	UKVGameInstance* const Running = GetRunningGameInstance();
	// Looked up again in every phase. A missing mech, controller or HUD gives null, which the
	// later cases record as a failure instead of being skipped.
	AKVController* const Controller = Robot != nullptr ? Cast<AKVController>(Robot->GetController()) : nullptr;
	AKVHUD* const HUD = Controller != nullptr ? Cast<AKVHUD>(Controller->GetHUD()) : nullptr;
	const UWorld* const World = GetWorld();
	UGameEngine* const Engine = World != nullptr ? World->GetEngine() : nullptr;
	const FString Evidence = GetEvidenceFolder();
	// Resetting the clock is what gives the next phase its full 0.5 s; without it the next phase
	// would run on the following tick.
	const auto NextPhase = [this](int32 Phase)
	{
		TestPhase = Phase;
		TestClock = 0.0f;
	};
	switch (TestPhase)
	{
		case 0:
		{
			TestCases = MakeShared<FJsonObject>();
			// Without a profile there is nothing to measure, so the check ends here with no case
			// recorded.
			if (Running == nullptr || Running->Profile.Get() == nullptr)
			{
				FinishFirstExpeditionCheck();
				return;
			}
			// The cycle and the seed are in place before the expedition starts. The result of the
			// start is discarded, so a refused start does not end the phase.
			Running->PriorityObjectiveCycle = PriorityCycle;
			ContractSeed = FirstExpeditionSeed;
			(void)StartExpedition(false, -1);
			// Works on duplicates of the running profile, so the synthetic history never enters
			// the player's own data.
			const FNameWireResult Wire = MeasureNameWire(*Running->Profile, this);
			RecordCase(TEXT("serialized_bytes_equal_stock_at_three_sizes"), Wire.bBytesEqual, BytesEqualDetail);
			// One case for two results: the cached bytes must load again as a sound profile, and
			// the name cache must stay within its limit.
			RecordCase(TEXT("serialized_cache_bounded_and_readable"), Wire.bReadable && Wire.bBounded, BoundedDetail);
			WriteJsonFile(FPaths::Combine(Evidence, CostsFile), Wire.Costs);
			// The retry saves through stores of its own in a separate folder; the running
			// instance's preferences are not touched by it.
			RecordCase(TEXT("settings_retry_clears_rejected_notice"), RunPreferenceRetry(*Running, this), RetryDetail);
			// Must precede OpenMenu, so the page is built with the larger text. The value is
			// changed in memory only; nothing here saves it.
			Running->Preferences.TextScale = CheckTextScale;
			if (Controller != nullptr)
			{
				Controller->OpenMenu(TEXT("HERENCIA"));
			}
			TakeEvidenceScreenshot(Engine, Evidence, TEXT("heritage-optional"));
			NextPhase(1);
			return;
		}
		case 1:
		{
			const TSharedPtr<SWidget> Menu = Controller != nullptr ? Controller->MenuWidget : nullptr;
			const FHeritageProbe Probe = ProbeHeritagePage(Menu);
			// Found text is not enough: the menu must also have a size on screen, which rules out
			// a page that was built but not laid out.
			const bool bOnScreen = Menu != nullptr && HasPositiveOnScreenSize(Menu->GetCachedGeometry());
			RecordCase(TEXT("optional_heritage_page_real_layout"),
				Probe.bHypothesisFound && Probe.bHypothesisWrapped && bOnScreen, HeritageDetail);
			if (Controller != nullptr)
			{
				Controller->OpenMenu(TEXT("CUENCA"));
			}
			TakeEvidenceScreenshot(Engine, Evidence, TEXT("first-expedition-terminal"));
			NextPhase(2);
			return;
		}
		case 2:
		{
			// The hypothesis must be absent here, although phase 1 required it on the other page:
			// the terminal may show only the purpose and the link to it.
			const FTerminalProbe Probe = ProbeTerminalPage(Controller != nullptr ? Controller->MenuWidget : nullptr);
			RecordCase(TEXT("terminal_short_purpose_optional_detail"),
				Probe.bPurposeShown && Probe.bHeritageLinkShown && !Probe.bHypothesisShown, TerminalDetail);
			if (Controller != nullptr)
			{
				Controller->CloseMenu();
			}
			// Ends any notice still showing, so phase 3 reads the HUD without one; phase 4 then
			// tests the notice by itself.
			StatusSeconds = 0.0f;
			if (HUD != nullptr)
			{
				// The next draw refreshes the objective lines and starts a new detail reveal.
				HUD->ObjectiveRefreshTimer = 0.0f;
				HUD->ObjectiveSignature.Empty();
			}
			NextPhase(3);
			return;
		}
		case 3:
		{
			// An empty header fails the case, because a detail text that leaves out nothing would
			// prove nothing. The comparison ignores case.
			RecordCase(TEXT("hud_secondary_excludes_header_prefix"),
				HUD != nullptr && !HUD->InstructionHeader.IsEmpty()
					&& !HUD->InstructionDetail.Contains(HUD->InstructionHeader, ESearchCase::IgnoreCase)
					&& HUD->DetailTimer <= MaxDetailSeconds,
				SecondaryDetail);
			// Without a HUD there is no panel to judge: the case fails rather than going unrecorded.
			RecordCase(TEXT("hud_panels_within_actual_viewport"), HUD != nullptr && PanelsWithinCanvas(*HUD),
				PanelsDetail);
			// Set only after the two cases above are judged, since phase 4 expects a notice to
			// hide the detail they read.
			SetStatusMessage(ResumedStatusText, ResumedStatusSeconds);
			TakeEvidenceScreenshot(Engine, Evidence, TEXT("first-expedition-hud"));
			NextPhase(4);
			return;
		}
		case 4:
		{
			// StatusSeconds must still be positive, so that a hidden detail is explained by a
			// running notice and not by one that has already ended.
			RecordCase(TEXT("operational_notice_precedes_secondary_detail"),
				HUD != nullptr && !HUD->bDetailShown && StatusSeconds > 0.0f, NoticeDetail);
			if (Robot != nullptr)
			{
				// Flag and heat are set together so the mech's state agrees with itself; phase 5
				// requires the flag to be still set 0.5 s later.
				Robot->State.Overheated = true;
				Robot->State.Heat = Robot->Stats.Stats[EKVMechStat::HeatCapacity];
			}
			TakeEvidenceScreenshot(Engine, Evidence, TEXT("first-expedition-threat"));
			NextPhase(5);
			return;
		}
		case 5:
			// Checks the flag as well as the hidden detail, so a mech that cooled down in the
			// meantime does not pass.
			RecordCase(TEXT("critical_heat_keeps_priority"),
				HUD != nullptr && !HUD->bDetailShown && Robot != nullptr && Robot->State.Overheated, HeatDetail);
			// The cases are written once, at the end, so the file holds the results of all the
			// phases.
			WriteJsonFile(FPaths::Combine(Evidence, ContractsFile), TestCases, EEncodingOptions::ForceUTF8WithoutBOM);
			FinishFirstExpeditionCheck();
			return;
		// A phase value outside 0 to 5 does nothing.
		default:
			return;
	}
}

// Reads the report, has the current writer write it again, reads it a second time and compares the
// two. The first read must come before WriteRunReport, or the older text would already be
// replaced.
void AKVGameMode::RunHistoricalReportCases()
{
	TestCases = MakeShared<FJsonObject>();
	UKVGameInstance* const Running = GetRunningGameInstance();
	UKVProfile* const Profile = Running != nullptr ? Running->Profile.Get() : nullptr;
	// A copy, not a reference: the last case compares it with the same profile after the
	// settlement attempt.
	const TArray<int32> Resources = Profile != nullptr ? Profile->Resources : TArray<int32>();
	const TSharedPtr<FJsonObject> Before = Running != nullptr ? KVReportTests::ReadReportJson(*Running) : nullptr;
	FString Version;
	RecordCase(TEXT("authentic_resolved_report_loaded"),
		Before != nullptr && Before->TryGetStringField(TEXT("version"), Version)
			&& Version.Equals(HistoricalVersion, ESearchCase::IgnoreCase) && !Profile->Run.Active
			&& Profile->Run.Resolution.Equals(ExtractedResolution, ESearchCase::IgnoreCase),
		LoadedDetail);
	const bool bWritten = Running != nullptr && Running->WriteRunReport();
	const TSharedPtr<FJsonObject> After = Running != nullptr ? KVReportTests::ReadReportJson(*Running) : nullptr;
	// Only these three text members must survive the rewrite; other members may differ without
	// failing the case.
	RecordCase(TEXT("historical_narrative_not_rewritten"),
		bWritten && TextMemberEquals(Before, After, TEXT("version"))
			&& TextMemberEquals(Before, After, TEXT("narrativeText"))
			&& TextMemberEquals(Before, After, TEXT("narrativeResult")),
		NarrativeDetail);
	// The run is already settled, so the store must refuse. Comparing the resources as well
	// catches a call that deposits and then returns false.
	const bool bRefused = Running != nullptr && !Running->ResolveRun(true, ExtractedResolution);
	RecordCase(TEXT("historical_deposit_not_repeated"),
		bRefused && Profile != nullptr && Profile->Resources == Resources, DepositDetail);
}

// The phase is set before the exit is requested, so a tick that still arrives records nothing
// more.
void AKVGameMode::FinishFirstExpeditionCheck()
{
	TestPhase = KVCheckPlaceholder::FinishedPhase;
	const UWorld* const World = GetWorld();
	RequestAutomationExit(World != nullptr ? World->GetEngine() : nullptr);
}
