/*
 * Feeds simulated keys and mouse movement to a player controller and checks what the controlled
 * mech or the control rotation does in response. The table-driven test takes one row at a time: it
 * sets the mech state and preferences, sends the input, runs only the controller's input step and
 * asserts the single effect the row names. The remaining tests run whole frames instead, and cover
 * input around pausing, a destroyed mech and a rebound key. State must be in place before the
 * input is processed, because the handlers' refusals depend on it.
 */
#include "Korvanthel/Actors/KVPawn.h"

#include "Engine/InputCoreTypes.h"
#include "Game/Actors/KVMechFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr float InputSeconds = 1.0f / 60.0f;
constexpr double AngleToleranceDeg = 1e-4;

// Selects which assertion a row gets, and with it how Expected is read: a signed amount for
// movement and angles, zero or non-zero for Sprinting and FireHeld, and unused for the rest.
enum class EEffect
{
	ForwardInput, // pending movement input along the control yaw's forward axis (yaw 90: +Y)
	RightInput,   // along its right axis (yaw 90: -X)
	NoMoveInput,
	YawDelta,   // the control yaw changed by Expected degrees
	PitchDelta, // the control pitch changed by Expected degrees
	JumpRequested,
	NoJump,
	Sprinting,
	Aiming,
	NotAiming,
	FireHeld,
};

// The table rows fill these fields by position, so adding or moving a field means editing every
// row.
struct FHandlerCase
{
	const char* Name;
	const TCHAR* Key;
	bool bAxis; // the key is a mouse axis given AxisValue
	float AxisValue;
	// Read only for keys; an axis row ignores it.
	bool bRelease; // press, then release the key before the input step
	// Together with bRelease this gives press, release, press, release, which is what the second
	// toggle of aim needs.
	bool bPressTwice;
	// Rows that set this also set bDowned. The crawling row sets bDowned alone and still moves, so
	// it is reviving that blocks movement.
	bool bReviving;
	bool bDowned;
	bool bMenuOpen;
	bool bAimToggle;
	bool bInvertY;
	float Sensitivity;
	EEffect Effect;
	double Expected;
};

// The view scales are the engine's: 2.5 degrees of yaw and -2.5 of pitch per unit; "Look" maps MouseY with -1.
const FHandlerCase HandlerCases[] = {
	{"ForwardWalksAlongTheControlYaw", TEXT("W"), false, 0, false, false, false, false, false, false, false, 1.0f,
		EEffect::ForwardInput, 1.0},
	{"BackWalksBackwards", TEXT("S"), false, 0, false, false, false, false, false, false, false, 1.0f,
		EEffect::ForwardInput, -1.0},
	{"RightStrafes", TEXT("D"), false, 0, false, false, false, false, false, false, false, 1.0f, EEffect::RightInput,
		1.0},
	{"ForwardIgnoredWhileReviving", TEXT("W"), false, 0, false, false, true, true, false, false, false, 1.0f,
		EEffect::NoMoveInput, 0.0},
	{"StrafeIgnoredWhileReviving", TEXT("A"), false, 0, false, false, true, true, false, false, false, 1.0f,
		EEffect::NoMoveInput, 0.0},
	{"ForwardCrawlsWhileDowned", TEXT("W"), false, 0, false, false, false, true, false, false, false, 1.0f,
		EEffect::ForwardInput, 1.0},
	{"TurnScaledBySensitivity", TEXT("MouseX"), true, 2.0f, false, false, false, false, false, false, false, 1.5f,
		EEffect::YawDelta, 7.5},
	{"TurnStillWorksWhileReviving", TEXT("MouseX"), true, 1.0f, false, false, true, true, false, false, false, 1.0f,
		EEffect::YawDelta, 2.5},
	{"LookUp", TEXT("MouseY"), true, 1.0f, false, false, false, false, false, false, false, 2.0f, EEffect::PitchDelta,
		5.0},
	{"LookInverted", TEXT("MouseY"), true, 1.0f, false, false, false, false, false, false, true, 2.0f,
		EEffect::PitchDelta, -5.0},
	{"LookWhileReviving", TEXT("MouseY"), true, 1.0f, false, false, true, true, false, false, false, 1.0f,
		EEffect::PitchDelta, 2.5},
	{"JumpRequests", TEXT("SpaceBar"), false, 0, false, false, false, false, false, false, false, 1.0f,
		EEffect::JumpRequested, 0.0},
	{"JumpReleaseStops", TEXT("SpaceBar"), false, 0, true, false, false, false, false, false, false, 1.0f,
		EEffect::NoJump, 0.0},
	{"JumpRefusedWhileDowned", TEXT("SpaceBar"), false, 0, false, false, false, true, false, false, false, 1.0f,
		EEffect::NoJump, 0.0},
	{"JumpRefusedWhileReviving", TEXT("SpaceBar"), false, 0, false, false, true, true, false, false, false, 1.0f,
		EEffect::NoJump, 0.0},
	{"SprintHeld", TEXT("LeftShift"), false, 0, false, false, false, false, false, false, false, 1.0f,
		EEffect::Sprinting, 1.0},
	{"SprintReleased", TEXT("LeftShift"), false, 0, true, false, false, false, false, false, false, 1.0f,
		EEffect::Sprinting, 0.0},
	{"AimHeld", TEXT("RightMouseButton"), false, 0, false, false, false, false, false, false, false, 1.0f,
		EEffect::Aiming, 0.0},
	{"AimReleasedInHoldMode", TEXT("RightMouseButton"), false, 0, true, false, false, false, false, false, false, 1.0f,
		EEffect::NotAiming, 0.0},
	{"AimToggleKeepsAimOnRelease", TEXT("RightMouseButton"), false, 0, true, false, false, false, false, true, false,
		1.0f, EEffect::Aiming, 0.0},
	{"AimToggleSecondPressEndsAim", TEXT("RightMouseButton"), false, 0, true, true, false, false, false, true, false,
		1.0f, EEffect::NotAiming, 0.0},
	{"AimIgnoredWithTheMenuOpen", TEXT("RightMouseButton"), false, 0, false, false, false, false, true, false, false,
		1.0f, EEffect::NotAiming, 0.0},
	{"AimIgnoredWhileDowned", TEXT("RightMouseButton"), false, 0, false, false, false, true, false, false, false, 1.0f,
		EEffect::NotAiming, 0.0},
	{"FireHeld", TEXT("LeftMouseButton"), false, 0, false, false, false, false, false, false, false, 1.0f,
		EEffect::FireHeld, 1.0},
	{"FireReleased", TEXT("LeftMouseButton"), false, 0, true, false, false, false, false, false, false, 1.0f,
		EEffect::FireHeld, 0.0},
};

// Each row runs as its own test with a newly built fixture, so held keys and mech state don't
// carry over between rows.
class FKVPawnInput : public FKVMechFixture, public testing::WithParamInterface<FHandlerCase>
{
protected:
	// The controller's input step alone, so the pending movement input is still there to read.
	void InputStep() { Controller->ProcessPlayerInput(InputSeconds, World->IsPaused()); }
};

TEST_P(FKVPawnInput, KeyDrivesItsHandlerWithTheHandlersRefusals)
{
	const FHandlerCase& Case = GetParam();
	// At yaw 90 forward is +Y, so a handler that moved along the world X axis instead of the
	// control yaw would fail the movement rows.
	Controller->SetControlRotation(FRotator(0.0, 90.0, 0.0));
	Mech->State.Reviving = Case.bReviving;
	Mech->State.Downed = Case.bDowned;
	Controller->bMenuOpen = Case.bMenuOpen;
	GI->Preferences.AimToggle = Case.bAimToggle;
	GI->Preferences.InvertY = Case.bInvertY;
	GI->Preferences.Sensitivity = Case.Sensitivity;
	// Taken after the rotation is set, so the starting yaw of 90 cancels out of the differences
	// below.
	const FRotator Before = Controller->GetControlRotation();

	const int32 Presses = Case.bPressTwice ? 2 : 1;
	for (int32 Press = 0; Press < Presses; ++Press)
	{
		if (Case.bAxis)
		{
			// This only hands over the value; the step after the loop processes it.
			ASSERT_TRUE(Controller->InputAxis(FKey(Case.Key), Case.AxisValue));
		}
		else
		{
			// The qualifier is required: the loop counter Press hides the inherited method of the
			// same name.
			FKVMechFixture::Press(Case.Key);
			// Stepping between press and release lets the handler see the press as an event of its
			// own, before the key goes up.
			InputStep();
			if (Case.bRelease)
			{
				FKVMechFixture::Release(Case.Key);
				InputStep();
			}
		}
	}
	// Key rows have already stepped inside the loop. Another step with W still held would add
	// movement input again and break the expected 1.0.
	if (Case.bAxis)
	{
		InputStep();
	}

	const FVector Pending = Mech->GetPendingMovementInputVector();
	const FRotator After = Controller->GetControlRotation();
	// There is no default, so a new effect needs its own case here or its rows would pass without
	// checking anything.
	switch (Case.Effect)
	{
		case EEffect::ForwardInput:
			EXPECT_NEAR(Pending.X, 0.0, 1e-6);
			// Pending input adds up over steps, hence the factor for the number of presses.
			EXPECT_NEAR(Pending.Y, Case.Expected * Presses, 1e-6);
			break;
		case EEffect::RightInput:
			// The sign flips because right is -X at yaw 90: D expects 1.0, so X must be -1.0.
			EXPECT_NEAR(Pending.X, -Case.Expected * Presses, 1e-6);
			EXPECT_NEAR(Pending.Y, 0.0, 1e-6);
			break;
		case EEffect::NoMoveInput:
			EXPECT_TRUE(Pending.IsNearlyZero(1e-9));
			break;
		case EEffect::YawDelta:
			// For example, an axis value of 2.0 at sensitivity 1.5 gives 2.0 * 1.5 * 2.5 = 7.5
			// degrees, taking the yaw from 90 to 97.5.
			EXPECT_NEAR(After.Yaw - Before.Yaw, Case.Expected, AngleToleranceDeg);
			break;
		case EEffect::PitchDelta:
			// For LookUp, 1.0 * -1 * 2.0 * -2.5 = 5 degrees; InvertY turns the same input into -5.
			EXPECT_NEAR(After.Pitch - Before.Pitch, Case.Expected, AngleToleranceDeg);
			break;
		case EEffect::JumpRequested:
			EXPECT_TRUE(Mech->bPressedJump);
			break;
		case EEffect::NoJump:
			EXPECT_FALSE(Mech->bPressedJump);
			break;
		case EEffect::Sprinting:
			EXPECT_EQ(Mech->bSprinting, Case.Expected != 0.0);
			break;
		case EEffect::Aiming:
			EXPECT_TRUE(Mech->bAiming);
			break;
		case EEffect::NotAiming:
			EXPECT_FALSE(Mech->bAiming);
			break;
		case EEffect::FireHeld:
			EXPECT_EQ(Mech->bFireHeld, Case.Expected != 0.0);
			break;
	}
}

// The row's Name becomes part of the test name, so it must be unique and hold only characters
// GoogleTest accepts, with no spaces.
INSTANTIATE_TEST_SUITE_P(Table, FKVPawnInput, testing::ValuesIn(HandlerCases),
	[](const testing::TestParamInfo<FHandlerCase>& Info) { return std::string(Info.param.Name); });

using FKVPawnPause = FKVMechFixture;

TEST_F(FKVPawnPause, PauseOpensTheMenuAndClosesItAgainWhilePaused)
{
	Press(TEXT("Escape"));
	Frame(InputSeconds);
	EXPECT_TRUE(Controller->bMenuOpen);
	EXPECT_EQ(GI->MenuPage, FString(TEXT("MISION")));
	// The key goes up and a frame runs before the next press, so the second Escape counts as a new
	// press.
	Release(TEXT("Escape"));
	// Pausing here makes the closing press arrive in a paused world, where ordinary actions are
	// ignored.
	World->SetPaused(true);
	Frame(InputSeconds);
	Press(TEXT("Escape"));
	Frame(InputSeconds);
	EXPECT_FALSE(Controller->bMenuOpen);
}

// The counterpart of the Escape test: the same button sets bFireHeld in the table's unpaused
// FireHeld row, so here the pause is what stops it.
TEST_F(FKVPawnPause, OtherActionsDoNothingWhilePaused)
{
	World->SetPaused(true);
	Press(TEXT("LeftMouseButton"));
	Frame(InputSeconds);
	EXPECT_FALSE(Mech->bFireHeld);
}

// The controller outlives its mech and still receives the key. Escape opens the menu in the first
// pause test, so a closed menu here shows that the mech's binding no longer acts.
TEST_F(FKVPawnPause, ADestroyedMechsBindingsDoNothing)
{
	ASSERT_TRUE(Mech->Destroy());
	Press(TEXT("Escape"));
	Frame(InputSeconds);
	EXPECT_FALSE(Controller->bMenuOpen);
}

TEST_F(FKVPawnPause, ReboundKeyDrivesTheAction)
{
	// "Fire" is binding index 7; the mapping follows the game instance's keys when applied again.
	GI->Preferences.Keys[7] = FKey(TEXT("K"));
	GI->ApplyBindings(Controller);
	// The old key is tried first, while bFireHeld is still false; after K has set it, this check
	// could not tell the two keys apart.
	Press(TEXT("LeftMouseButton"));
	Frame(InputSeconds);
	EXPECT_FALSE(Mech->bFireHeld);
	Press(TEXT("K"));
	Frame(InputSeconds);
	EXPECT_TRUE(Mech->bFireHeld);
}
} // namespace
