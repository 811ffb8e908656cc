/*
 * Checks how a game instance puts a trial video tuple on screen, then keeps it or rolls it back
 * once fifteen seconds have passed. The fixture saves once, so a confirmed file is on disk, and
 * points the instance at a recorder whose call log is compared as a whole sequence. A trial copies
 * nothing into the stored preferences until it is confirmed, so the tests watch pending, stored
 * and confirmed values, the deadline, the notice and the file separately. The last test leaves the
 * recorder out and goes through a started engine's own settings.
 */
#include "Korvanthel/Persistence/KVGameInstance.h"

#include "Core/IntPoint.h"
#include "Engine/GameEngine.h"
#include "Engine/GameUserSettings.h"

#include "Game/Support/KVPreferencesTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace KVPreferencesTestSupport;

constexpr const char* RevertedNotice = "Restaurados los ultimos graficos confirmados.";
constexpr const char* ConfirmedNotice = "Graficos confirmados y guardados.";
// Starts with a space because it is glued directly onto the sentence that gives the failure
// reason.
constexpr const char* NotAppliedSuffix = " No se aplicaron los cambios; se conservan los últimos ajustes confirmados.";
constexpr const char* EarlierNotice = "Aviso anterior";

// Field order is width, height, mode, quality, frame rate. Nothing here assigns this tuple to the
// instance before SetUp saves, so it has to equal the video the fixture's instance starts with.
const FKVVideoSettings ConfirmedVideo{1280, 720, 2, 1, 60};
const FKVVideoSettings TrialVideo{1600, 900, 2, 0, 120};

// The calls that show one tuple, in the order the engine needs them, vertical sync always off.
std::vector<std::string> ApplyCallsFor(const FKVVideoSettings& Video)
{
	// The frame rate goes through float, and std::to_string prints six decimals, so 120 gives
	// "SetFrameRateLimit 120.000000". The recorder has to format its entries the same way, since
	// whole strings are compared.
	return {
		"SetScreenResolution " + std::to_string(Video.Width) + "x" + std::to_string(Video.Height),
		"SetFullscreenMode " + std::to_string(Video.Mode),
		"SetOverallScalabilityLevel " + std::to_string(Video.Quality),
		"SetFrameRateLimit " + std::to_string(static_cast<float>(Video.Fps)),
		"SetVSyncEnabled off",
		"ApplyNonResolutionSettings",
		"ApplyResolutionSettings",
	};
}

// Taking First by value lets it be extended without touching the caller's list. Comparing against
// the joined list also proves order: the trial's calls come first, then the rollback or the
// confirmation, with nothing between them.
std::vector<std::string> Joined(std::vector<std::string> First, const std::vector<std::string>& Second)
{
	First.insert(First.end(), Second.begin(), Second.end());
	return First;
}

class FKVGraphicsTrialTest : public FPreferencesTest
{
protected:
	void SetUp() override
	{
		FPreferencesTest::SetUp();
		// The instance is given the address of a fixture member, so Settings must stay alive for
		// as long as the instance may apply video.
		Instance->UserSettingsOverride = &Settings;
		ASSERT_TRUE(Instance->SavePreferences());
		// The save above leaves its own notice. Overwriting it with a marker lets a later
		// comparison with EarlierNotice show that an operation wrote no notice.
		Instance->Notice = FString::FromUtf8(EarlierNotice);
	}

	// Starts a trial of TrialVideo at the fixture's start time; the settings then hold its apply calls.
	void StartTrial()
	{
		Instance->PendingVideo = TrialVideo;
		ASSERT_TRUE(Instance->StartGraphicsTrial());
		// Compares the full log, so it must be empty on entry; a test that starts several trials
		// clears it first.
		ASSERT_EQ(Settings.Calls, ApplyCallsFor(TrialVideo));
	}

	FRecordingUserSettings Settings;
};

TEST_F(FKVGraphicsTrialTest, AppliesOnlyAllowedTuplesWithVerticalSyncOff)
{
	// Five ways to leave the allowed set. 1280x900 joins the width of one accepted resolution to
	// the height of another, so sizes must be checked as pairs; the other rows carry a bad mode,
	// quality or frame rate.
	const FKVVideoSettings Refused[] = {
		{1280, 900, 2, 1, 60},
		{1600, 900, 3, 1, 60},
		{1600, 900, -1, 1, 60},
		{1600, 900, 2, 4, 60},
		{1600, 900, 2, 1, 75},
	};
	for (const FKVVideoSettings& Video : Refused)
	{
		Instance->ApplyVideoSettings(Video);
	}
	EXPECT_TRUE(Settings.Calls.empty());

	// Sits on the accepted edges: mode 0 is next to the refused -1, quality 3 is next to the
	// refused 4, and a frame rate of 0 is allowed.
	Instance->ApplyVideoSettings({1920, 1080, 0, 3, 0});
	EXPECT_EQ(Settings.Calls, ApplyCallsFor({1920, 1080, 0, 3, 0}));
	EXPECT_EQ(Instance->Notice.ToUtf8(), EarlierNotice);
	EXPECT_EQ(Instance->Preferences.Video, ConfirmedVideo);
}

TEST_F(FKVGraphicsTrialTest, StartShowsThePendingTupleWithAFifteenSecondDeadline)
{
	StartTrial();
	EXPECT_TRUE(Instance->bGraphicsTrialActive);
	EXPECT_EQ(Instance->GraphicsTrialDeadline, StartSeconds + 15.0);
	EXPECT_EQ(Instance->RollbackVideo, ConfirmedVideo);
	// Preferences keeps the confirmed tuple while the trial is on screen, so a rollback has
	// nothing to undo there.
	EXPECT_EQ(Instance->Preferences.Video, ConfirmedVideo);
	EXPECT_EQ(Instance->Notice.ToUtf8(), EarlierNotice);
}

TEST_F(FKVGraphicsTrialTest, StartIsRefusedWithoutAnyChange)
{
	struct FCase
	{
		const char* Name;
		bool bTrialRunning;
		bool bBlocked;
		FKVVideoSettings Pending;
	};
	// One obstacle per row: the first two use a valid tuple, so the refusal must come from the
	// flag, and the last has both flags off, so it must come from the rate of 999.
	const FCase Cases[] = {
		{"TrialRunning", true, false, TrialVideo},
		{"SavingBlocked", false, true, TrialVideo},
		{"FrameRateNotOffered", false, false, {1600, 900, 2, 0, 999}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Instance->bGraphicsTrialActive = Case.bTrialRunning;
		// 42.0 is a marker for the running trial's deadline; a refused start that restarted the
		// countdown would replace it.
		Instance->GraphicsTrialDeadline = Case.bTrialRunning ? 42.0 : 0.0;
		Instance->bSaveBlocked = Case.bBlocked;
		Instance->PendingVideo = Case.Pending;
		Instance->RollbackVideo = ConfirmedVideo;
		Settings.Calls.clear();

		EXPECT_FALSE(Instance->StartGraphicsTrial());
		EXPECT_TRUE(Settings.Calls.empty());
		EXPECT_EQ(Instance->bGraphicsTrialActive, Case.bTrialRunning);
		EXPECT_EQ(Instance->GraphicsTrialDeadline, Case.bTrialRunning ? 42.0 : 0.0);
		EXPECT_EQ(Instance->Notice.ToUtf8(), EarlierNotice);
	}
}

TEST_F(FKVGraphicsTrialTest, ConfirmsBeforeTheDeadlineAndRevertsFromIt)
{
	struct FCase
	{
		double SecondsAfterStart;
		bool bConfirmed;
	};
	// The deadline itself already counts as expired: 14.9 seconds confirms, while exactly 15.0
	// reverts.
	const FCase Cases[] = {
		{14.9, true},
		{15.0, false},
		{20.0, false},
	};
	// Taken before the loop and compared in the reverting rows. This works because the confirming
	// row, which writes TrialVideo to disk, saves the confirmed tuple again before the next row
	// runs.
	const std::string ConfirmedFile = ReadBytes(At(CurrentFile));
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.SecondsAfterStart);
		// Moves the clock back before the trial starts, because the deadline is counted from the
		// time of the start.
		SetSecondsAfterStart(0.0);
		Settings.Calls.clear();
		StartTrial();
		SetSecondsAfterStart(Case.SecondsAfterStart);

		// A late confirmation does the rollback itself and returns false; no tick is needed in
		// between.
		EXPECT_EQ(Instance->ConfirmGraphics(), Case.bConfirmed);

		EXPECT_FALSE(Instance->bGraphicsTrialActive);
		EXPECT_EQ(Instance->GraphicsTrialDeadline, 0.0);
		if (Case.bConfirmed)
		{
			EXPECT_EQ(Instance->Notice.ToUtf8(), ConfirmedNotice);
			EXPECT_EQ(Instance->Preferences.Video, TrialVideo);
			EXPECT_EQ(Instance->ConfirmedPreferences.Video, TrialVideo);
			EXPECT_EQ(Instance->PendingVideo, TrialVideo);
			// Confirming adds a single call and does not apply the tuple a second time.
			EXPECT_EQ(Settings.Calls, Joined(ApplyCallsFor(TrialVideo), {"ConfirmVideoMode"}));
			FKVPreferences OnDisk;
			ASSERT_TRUE(FKVPreferences::LoadFromFile(PathOf(CurrentFile), OnDisk));
			EXPECT_EQ(OnDisk.Video, TrialVideo);
			// Put the confirmed tuple back for the next rows.
			Instance->PendingVideo = ConfirmedVideo;
			Instance->Preferences.Video = ConfirmedVideo;
			ASSERT_TRUE(Instance->SavePreferences());
		}
		else
		{
			EXPECT_EQ(Instance->Notice.ToUtf8(), RevertedNotice);
			EXPECT_EQ(Instance->Preferences.Video, ConfirmedVideo);
			EXPECT_EQ(Instance->PendingVideo, ConfirmedVideo);
			EXPECT_EQ(Settings.Calls, Joined(ApplyCallsFor(TrialVideo), ApplyCallsFor(ConfirmedVideo)));
			EXPECT_EQ(ReadBytes(At(CurrentFile)), ConfirmedFile);
		}
		Instance->Notice = FString::FromUtf8(EarlierNotice);
	}
}

TEST_F(FKVGraphicsTrialTest, TickRevertsOnceTheDeadlineIsReached)
{
	StartTrial();
	SetSecondsAfterStart(14.9);
	EXPECT_FALSE(Instance->TickGraphicsTrial());
	EXPECT_TRUE(Instance->bGraphicsTrialActive);
	EXPECT_EQ(Settings.Calls, ApplyCallsFor(TrialVideo));

	SetSecondsAfterStart(15.0);
	// Returns true on the call that performs the rollback. The later call finds no active trial
	// and returns false, so a caller polling it sees the event once.
	EXPECT_TRUE(Instance->TickGraphicsTrial());
	EXPECT_FALSE(Instance->bGraphicsTrialActive);
	EXPECT_EQ(Instance->GraphicsTrialDeadline, 0.0);
	EXPECT_EQ(Instance->PendingVideo, ConfirmedVideo);
	EXPECT_EQ(Instance->Notice.ToUtf8(), RevertedNotice);
	EXPECT_EQ(Settings.Calls, Joined(ApplyCallsFor(TrialVideo), ApplyCallsFor(ConfirmedVideo)));

	EXPECT_FALSE(Instance->TickGraphicsTrial());
}

TEST_F(FKVGraphicsTrialTest, AConfirmationWhoseSaveFailsRevertsAndKeepsTheSaveNotice)
{
	StartTrial();
	// A directory occupying the staged file's path makes the save fail before the current file is
	// touched.
	std::filesystem::create_directories(At(StagedFile));
	const std::string ConfirmedFile = ReadBytes(At(CurrentFile));
	SetSecondsAfterStart(3.0);

	EXPECT_FALSE(Instance->ConfirmGraphics());

	// The rollback must leave the save's failure text in place instead of replacing it with
	// RevertedNotice, or the player would not learn why the confirmation failed.
	EXPECT_EQ(Instance->Notice.ToUtf8(), std::string("No se pudieron escribir los ajustes.") + NotAppliedSuffix);
	EXPECT_FALSE(Instance->bGraphicsTrialActive);
	EXPECT_EQ(Instance->GraphicsTrialDeadline, 0.0);
	EXPECT_EQ(Instance->Preferences.Video, ConfirmedVideo);
	EXPECT_EQ(Instance->ConfirmedPreferences.Video, ConfirmedVideo);
	EXPECT_EQ(Instance->PendingVideo, ConfirmedVideo);
	EXPECT_EQ(Settings.Calls, Joined(ApplyCallsFor(TrialVideo), ApplyCallsFor(ConfirmedVideo)));
	EXPECT_EQ(ReadBytes(At(CurrentFile)), ConfirmedFile);
}

TEST_F(FKVGraphicsTrialTest, ConfirmAndRevertWithoutATrialDoNothing)
{
	EXPECT_FALSE(Instance->ConfirmGraphics());
	Instance->RevertGraphics();
	EXPECT_TRUE(Settings.Calls.empty());
	EXPECT_EQ(Instance->Notice.ToUtf8(), EarlierNotice);
}

TEST_F(FKVGraphicsTrialTest, ManualRevertRestoresTheConfirmedTuple)
{
	StartTrial();
	Instance->RevertGraphics();
	EXPECT_FALSE(Instance->bGraphicsTrialActive);
	EXPECT_EQ(Instance->PendingVideo, ConfirmedVideo);
	EXPECT_EQ(Instance->Notice.ToUtf8(), RevertedNotice);
	EXPECT_EQ(Settings.Calls, Joined(ApplyCallsFor(TrialVideo), ApplyCallsFor(ConfirmedVideo)));
}

TEST_F(FKVGraphicsTrialTest, LoadingDuringATrialPutsTheConfirmedTupleBackOnScreen)
{
	StartTrial();
	// The file saved in SetUp still holds the confirmed tuple, so loading has to end the trial and
	// apply that tuple, not merely reset the fields.
	Instance->LoadPreferences();
	EXPECT_FALSE(Instance->bGraphicsTrialActive);
	EXPECT_EQ(Instance->PendingVideo, ConfirmedVideo);
	EXPECT_EQ(Settings.Calls, Joined(ApplyCallsFor(TrialVideo), ApplyCallsFor(ConfirmedVideo)));
}

TEST_F(FKVGraphicsTrialTest, TheEnginesSettingsShowTheTrialAndConfirmItsMode)
{
	UGameEngine* Engine = NewObject<UGameEngine>();
	Engine->AddToRoot();
	ASSERT_TRUE(Engine->Start(FEngineStartupParams()));
	UKVGameInstance* Running = NewGameInstanceObject(Engine);
	Running->AddToRoot();
	// Shares the fixture's folder, so the confirmation below has somewhere to save.
	Running->SaveDir = Instance->SaveDir;
	UGameUserSettings* EngineSettings = Engine->GetGameUserSettings();
	ASSERT_NE(EngineSettings, nullptr);
	// Switched on beforehand, so finding it off after the start shows that the trial turned it
	// off.
	EngineSettings->SetVSyncEnabled(true);

	Running->PendingVideo = TrialVideo;
	ASSERT_TRUE(Running->StartGraphicsTrial());
	EXPECT_EQ(EngineSettings->GetScreenResolution(), FIntPoint(1600, 900));
	EXPECT_EQ(Engine->GetViewportSize().Width, 1600);
	EXPECT_EQ(EngineSettings->GetFullscreenMode(), EWindowMode::Windowed);
	EXPECT_EQ(EngineSettings->GetOverallScalabilityLevel(), 0);
	EXPECT_EQ(EngineSettings->GetFrameRateLimit(), 120.0f);
	EXPECT_FALSE(EngineSettings->IsVSyncEnabled());
	// The engine's last confirmed resolution stays at the old size during the trial and moves to
	// 1600x900 only after ConfirmGraphics.
	EXPECT_EQ(EngineSettings->GetLastConfirmedScreenResolution(), FIntPoint(1280, 720));

	SetSecondsAfterStart(1.0);
	ASSERT_TRUE(Running->ConfirmGraphics()) << Running->Notice.ToUtf8();
	EXPECT_EQ(EngineSettings->GetLastConfirmedScreenResolution(), FIntPoint(1600, 900));

	Running->RemoveFromRoot();
	Engine->Shutdown();
	Engine->RemoveFromRoot();
}
} // namespace
