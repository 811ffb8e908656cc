/*
 * Checks how the pacer turns the time between two frame starts into the delta for the game and the
 * wait before the frame. The tests move a scripted clock by hand, so the results do not depend on
 * the speed of the machine. Reset has to come before the first BeginFrame, because it sets the
 * start from which that frame is measured.
 */
#include "Engine/FramePacer.h"

#include "Engine/Engine/WorldTestFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct FPacerCase
{
	const char* Name;
	FFrameRateSettings Settings;
	double WorkSeconds; // clock time spent between two frame starts
	double ExpectedDelta;
	double ExpectedWait;
};

FFrameRateSettings Limit(float MaxFPS, bool bUnpaced)
{
	FFrameRateSettings Settings;
	Settings.MaxFPS = MaxFPS;
	Settings.bUnpaced = bUnpaced;
	return Settings;
}

FFrameRateSettings Fixed(float Rate, bool bUnpaced)
{
	FFrameRateSettings Settings;
	Settings.bUseFixedFrameRate = true;
	Settings.FixedFrameRate = Rate;
	Settings.bUnpaced = bUnpaced;
	return Settings;
}

FFrameRateSettings FixedStep(double Seconds, bool bWithFixedRate)
{
	FFrameRateSettings Settings = bWithFixedRate ? Fixed(30.0f, false) : FFrameRateSettings();
	Settings.bUseFixedTimeStep = true;
	Settings.FixedDeltaSeconds = Seconds;
	return Settings;
}

// A limit of 50 means 0.02 s a frame: 0.005 s of work leaves 0.015 s to wait, while 0.03 s of work
// is already over, so there is no wait and the delta is the measured time. A fixed rate gives its
// own delta either way: at 120 a frame of 0.05 s still advances the game by 1/120 s.
const FPacerCase PacerCases[] = {
	{"MeasuredWithoutLimit", FFrameRateSettings(), 0.0123, 0.0123, 0.0},
	{"LimitWaitsForTheRest", Limit(50.0f, false), 0.005, 0.02, 0.015},
	{"LimitDoesNotSlowSlowFrames", Limit(50.0f, false), 0.03, 0.03, 0.0},
	{"UnpacedIgnoresTheLimit", Limit(50.0f, true), 0.005, 0.005, 0.0},
	{"AbsurdLimitIsNoLimit", Limit(1.e9f, false), 0.004, 0.004, 0.0},
	{"FixedRateIsExactAndPaced", Fixed(60.0f, false), 0.004, 1.0 / 60.0, 1.0 / 60.0 - 0.004},
	{"FixedRateUnpacedDoesNotWait", Fixed(60.0f, true), 0.004, 1.0 / 60.0, 0.0},
	{"FixedRateSlowFrameStillExact", Fixed(120.0f, false), 0.05, 1.0 / 120.0, 0.0},
	{"BadFixedRateFallsBackToMeasured", Fixed(-5.0f, false), 0.007, 0.007, 0.0},
	{"FixedStepWinsAndNeverWaits", FixedStep(0.01, true), 0.002, 0.01, 0.0},
};

using FFramePacerCaseTest = testing::TestWithParam<FPacerCase>;

TEST_P(FFramePacerCaseTest, GivesTheDeltaAndWaitOfItsSettings)
{
	const FPacerCase& Case = GetParam();
	FScriptedClock Clock;
	FFramePacer Pacer;
	Pacer.Reset(Clock);
	// Several frames in a row show whether the start time is carried over correctly, wait
	// included.
	for (int32 Frame = 0; Frame < 3; ++Frame)
	{
		SCOPED_TRACE(Frame);
		Clock.Now += Case.WorkSeconds;
		const FFrameTiming Timing = Pacer.BeginFrame(Clock, Case.Settings);
		EXPECT_NEAR(Timing.DeltaSeconds, Case.ExpectedDelta, 1.e-12);
		EXPECT_NEAR(Timing.WaitSeconds, Case.ExpectedWait, 1.e-12);
		EXPECT_NEAR(Timing.MeasuredSeconds, Case.WorkSeconds + Case.ExpectedWait, 1.e-12);
	}
}

// The row names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Table, FFramePacerCaseTest, testing::ValuesIn(PacerCases),
	[](const testing::TestParamInfo<FPacerCase>& Info) { return std::string(Info.param.Name); });

TEST(FFramePacerTest, FixedRateDeltaIsTheExactReciprocal)
{
	for (const float Rate : {30.0f, 60.0f, 120.0f})
	{
		SCOPED_TRACE(Rate);
		// The comparison is exact, so the division must be done in double; a float reciprocal of
		// 60 differs in the last digits.
		EXPECT_EQ(FFramePacer::GetFixedDeltaSeconds(Fixed(Rate, true)), 1.0 / static_cast<double>(Rate));
	}
	EXPECT_EQ(FFramePacer::GetFixedDeltaSeconds(FFrameRateSettings()), 0.0);
}

TEST(FFramePacerTest, ClockGoingBackwardsGivesZeroNotNegative)
{
	FScriptedClock Clock;
	FFramePacer Pacer;
	Pacer.Reset(Clock);
	Clock.Now -= 1.0;
	const FFrameTiming Timing = Pacer.BeginFrame(Clock, FFrameRateSettings());
	EXPECT_EQ(Timing.DeltaSeconds, 0.0);
}
} // namespace
