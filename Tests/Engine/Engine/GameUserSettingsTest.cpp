/*
 * Checks the user settings object twice over: against a fake video target that stores what it is
 * handed, and against a started engine whose viewport, frame limiter and console variables have to
 * change. Setters alter the settings alone; two separate apply calls push them out, first the
 * non-resolution values and then the video mode, which the target may refuse. The tests therefore
 * read both sides after an apply, because a refused size must leave the settings equal to what the
 * target still has. Values outside a setter's range must change nothing.
 */
#include "Engine/GameUserSettings.h"

#include "Core/Logging.h"
#include "CoreUObject/GarbageCollection.h"
#include "Engine/Engine/WorldTestFixture.h"
#include "Engine/GameEngine.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// A video target that records what it was asked and refuses sizes above its display.
class FFakeVideoTarget final : public IVideoSettingsTarget
{
public:
	// Both what the settings read through GetCurrentState and what the apply calls write, so a
	// test can seed it before SetTarget and inspect it after an apply.
	FVideoSettingsState State;
	// The limit is inclusive and checked per axis: 1920x1080 is accepted, while one pixel more in
	// either direction is refused.
	FIntPoint LargestSize = FIntPoint(1920, 1080);
	int32 VideoModeCalls = 0;

	FVideoSettingsState GetCurrentState() const override { return State; }
	bool ApplyVideoMode(const FIntPoint& Resolution, EWindowMode::Type Mode) override
	{
		++VideoModeCalls;
		// The refusal comes before State is touched, so the old size and the old window mode both
		// stay in effect. A partly written state would break the tests that compare the settings
		// with the mode on screen.
		if (Resolution.X > LargestSize.X || Resolution.Y > LargestSize.Y)
		{
			return false;
		}
		State.Resolution = Resolution;
		State.WindowMode = Mode;
		return true;
	}
	void ApplyFrameRateLimit(float FramesPerSecond) override { State.FrameRateLimit = FramesPerSecond; }
	void ApplyVSync(bool bEnabled) override { State.bVSyncEnabled = bEnabled; }
	void ApplyScalabilityLevel(int32 Level) override { State.ScalabilityLevel = Level; }
};

class FGameUserSettingsTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// These values differ from one another in kind and are set before SetTarget, since the
		// tests expect the settings to report them without any setter having run.
		Target.State.Resolution = FIntPoint(1280, 720);
		Target.State.WindowMode = EWindowMode::Windowed;
		Target.State.ScalabilityLevel = 3;
		Target.State.FrameRateLimit = 0.0f;
		Target.State.bVSyncEnabled = true;
		Settings = NewObject<UGameUserSettings>();
		Settings->SetTarget(&Target);
	}
	// TearDown runs before the fixture's members are destroyed, so the settings object goes away
	// while the Target it was given still exists.
	void TearDown() override { ShutdownObjectSystem(); }

	// The order in which the game pushes one video tuple.
	void ApplyTuple(int32 Width, int32 Height, int32 Mode, int32 Quality, float Fps, bool& bOutResolutionApplied)
	{
		Settings->SetScreenResolution(FIntPoint(Width, Height));
		// The integers map as 0 to fullscreen, 1 to borderless (WindowedFullscreen) and 2 to
		// Windowed.
		Settings->SetFullscreenMode(EWindowMode::ConvertIntToWindowMode(Mode));
		Settings->SetOverallScalabilityLevel(Quality);
		Settings->SetFrameRateLimit(Fps);
		Settings->SetVSyncEnabled(false);
		// This call comes before the video mode and does not depend on its outcome, so quality,
		// frame rate and vsync reach the target even when the size is refused.
		Settings->ApplyNonResolutionSettings();
		bOutResolutionApplied = Settings->ApplyResolutionSettings();
	}

	FFakeVideoTarget Target;
	UGameUserSettings* Settings = nullptr;
};

TEST_F(FGameUserSettingsTest, StartsFromWhatTheTargetHasInEffect)
{
	EXPECT_EQ(Settings->GetScreenResolution(), FIntPoint(1280, 720));
	EXPECT_EQ(Settings->GetLastConfirmedScreenResolution(), FIntPoint(1280, 720));
	EXPECT_EQ(Settings->GetFullscreenMode(), EWindowMode::Windowed);
	EXPECT_EQ(Settings->GetOverallScalabilityLevel(), 3);
	EXPECT_TRUE(Settings->IsVSyncEnabled());
}

TEST_F(FGameUserSettingsTest, AppliedTuplesReadBackExactlyAndReachTheTarget)
{
	struct FTuple
	{
		const char* Name;
		int32 Width, Height, Mode, Quality;
		float Fps;
	};
	// The rows run one after another on the same settings object, so each must fully replace the
	// one before. The last row has to bring the frame limit from 120 back to 0, and the first uses
	// exactly the largest size the fake accepts.
	const FTuple Tuples[] = {
		{"Fullscreen1080Epic240", 1920, 1080, 0, 3, 240.0f},
		{"Borderless900Low120", 1600, 900, 1, 0, 120.0f},
		{"Windowed720MediumUnlimited", 1280, 720, 2, 1, 0.0f},
	};
	for (const FTuple& Tuple : Tuples)
	{
		SCOPED_TRACE(Tuple.Name);
		bool bApplied = false;
		ApplyTuple(Tuple.Width, Tuple.Height, Tuple.Mode, Tuple.Quality, Tuple.Fps, bApplied);
		EXPECT_TRUE(bApplied);
		EXPECT_EQ(Settings->GetScreenResolution(), FIntPoint(Tuple.Width, Tuple.Height));
		EXPECT_EQ(static_cast<int32>(Settings->GetFullscreenMode()), Tuple.Mode);
		EXPECT_EQ(Settings->GetOverallScalabilityLevel(), Tuple.Quality);
		EXPECT_EQ(Settings->GetFrameRateLimit(), Tuple.Fps);
		EXPECT_FALSE(Settings->IsVSyncEnabled());
		EXPECT_EQ(Target.State.Resolution, FIntPoint(Tuple.Width, Tuple.Height));
		EXPECT_EQ(static_cast<int32>(Target.State.WindowMode), Tuple.Mode);
		EXPECT_EQ(Target.State.ScalabilityLevel, Tuple.Quality);
		EXPECT_EQ(Target.State.FrameRateLimit, Tuple.Fps);
		EXPECT_FALSE(Target.State.bVSyncEnabled);
	}
}

TEST_F(FGameUserSettingsTest, ARefusedVideoModeLeavesTheSizeOnScreenInTheSettings)
{
	FLog::SetStdoutEnabled(false);
	// Starts as true so that the later false can only come from the refused apply.
	bool bApplied = true;
	ApplyTuple(3840, 2160, 0, 2, 60.0f, bApplied);
	FLog::SetStdoutEnabled(true);
	EXPECT_FALSE(bApplied);
	// 3840 exceeds the fake's width of 1920, so the target stays at 1280x720 windowed. The
	// settings must drop the requested size and mode and take those back.
	EXPECT_EQ(Settings->GetScreenResolution(), FIntPoint(1280, 720));
	EXPECT_EQ(Settings->GetFullscreenMode(), EWindowMode::Windowed);
	EXPECT_EQ(Settings->GetOverallScalabilityLevel(), 2) << "the other settings still applied";
	EXPECT_EQ(Target.State.FrameRateLimit, 60.0f);
}

TEST_F(FGameUserSettingsTest, SettersIgnoreValuesOutsideTheirRanges)
{
	FLog::SetStdoutEnabled(false);
	Settings->SetScreenResolution(FIntPoint(0, 720));
	// One bad component refuses the whole size; the valid 1280 must not be stored on its own.
	Settings->SetScreenResolution(FIntPoint(1280, -1));
	// 3 is one past Windowed, the last valid mode, just as 4 and -1 below lie one step outside the
	// quality levels 0 to 3.
	Settings->SetFullscreenMode(static_cast<EWindowMode::Type>(3));
	Settings->SetOverallScalabilityLevel(4);
	Settings->SetOverallScalabilityLevel(-1);
	Settings->SetFrameRateLimit(-30.0f);
	// NaN compares false with every number, so a plain "less than zero" test would let it through.
	Settings->SetFrameRateLimit(std::numeric_limits<float>::quiet_NaN());
	FLog::SetStdoutEnabled(true);
	EXPECT_EQ(Settings->GetScreenResolution(), FIntPoint(1280, 720));
	EXPECT_EQ(Settings->GetFullscreenMode(), EWindowMode::Windowed);
	EXPECT_EQ(Settings->GetOverallScalabilityLevel(), 3);
	EXPECT_EQ(Settings->GetFrameRateLimit(), 0.0f);
	// The conversion behaves differently from the setters: an integer out of range becomes
	// Windowed instead of being ignored.
	EXPECT_EQ(EWindowMode::ConvertIntToWindowMode(7), EWindowMode::Windowed);
	EXPECT_EQ(EWindowMode::ConvertIntToWindowMode(-1), EWindowMode::Windowed);
	EXPECT_EQ(EWindowMode::ConvertIntToWindowMode(1), EWindowMode::WindowedFullscreen);
}

TEST_F(FGameUserSettingsTest, ConfirmingRecordsTheModeInEffectNotAPendingOne)
{
	bool bApplied = false;
	ApplyTuple(1600, 900, 2, 0, 120.0f, bApplied);
	ASSERT_TRUE(bApplied);
	Settings->ConfirmVideoMode();
	Settings->SetScreenResolution(FIntPoint(1920, 1080)); // set, not applied
	// At this point 1920x1080 is pending and 1600x900 is in effect. Confirming must record the
	// latter, or a mode that was never shown would count as confirmed.
	Settings->ConfirmVideoMode();
	EXPECT_EQ(Settings->GetLastConfirmedScreenResolution(), FIntPoint(1600, 900));
	EXPECT_EQ(Settings->GetLastConfirmedFullscreenMode(), EWindowMode::Windowed);
}

class FEngineUserSettingsTest : public FEngineFixture
{
};

TEST_F(FEngineUserSettingsTest, TheEnginesSettingsResizeTheViewportAndSetTheFrameLimiter)
{
	// This engine object is never started, so it shows the state before start-up without
	// disturbing the fixture's own engine.
	UGameUserSettings* Before = NewObject<UGameEngine>()->GetGameUserSettings();
	EXPECT_EQ(Before, nullptr) << "no settings before the engine starts";
	StartEngine();
	UGameUserSettings* Settings = Engine->GetGameUserSettings();
	ASSERT_NE(Settings, nullptr);
	EXPECT_EQ(Engine->GetGameUserSettings(), Settings);
	EXPECT_EQ(Settings->GetScreenResolution(), FIntPoint(1280, 720));

	// Switched on first so that the false expected later proves the settings turned it off.
	Engine->SetVSyncEnabled(true);
	Settings->SetScreenResolution(FIntPoint(1600, 900));
	Settings->SetFullscreenMode(EWindowMode::Windowed);
	Settings->SetOverallScalabilityLevel(0);
	Settings->SetFrameRateLimit(120.0f);
	Settings->SetVSyncEnabled(false);
	Settings->ApplyNonResolutionSettings();
	ASSERT_TRUE(Settings->ApplyResolutionSettings());
	EXPECT_EQ(Engine->GetViewportSize().Width, 1600);
	EXPECT_EQ(Engine->GetViewportSize().Height, 900);
	EXPECT_EQ(Engine->GetMaxFPS(), 120.0f);
	EXPECT_FALSE(Engine->IsVSyncEnabled());
	// The single overall level has to fan out to the separate quality variables; two of them are
	// sampled here.
	EXPECT_EQ(Engine->GetConsoleVariableInt(TEXT("sg.ShadowQuality"), -1), 0);
	EXPECT_EQ(Engine->GetConsoleVariableInt(TEXT("sg.TextureQuality"), -1), 0);
	EXPECT_EQ(Settings->GetScreenResolution(), FIntPoint(1600, 900));
	EXPECT_EQ(Settings->GetOverallScalabilityLevel(), 0);
	EXPECT_EQ(Settings->GetFrameRateLimit(), 120.0f);

	// The null renderer refuses sizes below its minimum; the settings keep what the viewport has.
	FLog::SetStdoutEnabled(false);
	Settings->SetScreenResolution(FIntPoint(32, 32));
	EXPECT_FALSE(Settings->ApplyResolutionSettings());
	FLog::SetStdoutEnabled(true);
	EXPECT_EQ(Settings->GetScreenResolution(), FIntPoint(1600, 900));

	Engine->Shutdown();
	EXPECT_EQ(Engine->GetGameUserSettings(), nullptr);
}
} // namespace
