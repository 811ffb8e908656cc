/*
 * Checks the rules that decide which key an action may be bound to, the default bindings, and the
 * lookup of keys by name. A table of rows feeds IsKeyAllowedForAction one action index and key at
 * a time, and the defaults are then held to the same function. Refused lookups are recognised by
 * EKeys::Invalid.
 */
#include "Korvanthel/Persistence/KVKeyBindings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Positions in the action table, which runs from 0 to 15; the rows use -1 and 16 to step just
// outside it.
constexpr int32 Forward = 0;
constexpr int32 Jump = 4;
constexpr int32 Sprint = 5;
constexpr int32 Aim = 6;
constexpr int32 Fire = 7;
constexpr int32 Dash = 8;
constexpr int32 Melee = 9;
constexpr int32 NextTarget = 15;

struct FFilterCase
{
	// Becomes the suffix of the generated test name, so it must be unique in the table and free of
	// spaces and punctuation.
	const char* Name;
	int32 ActionIndex;
	FKey Key;
	bool bAllowed;
};

// Built when the suite registers, after the engine's key constants exist.
std::vector<FFilterCase> MakeFilterCases()
{
	// Most rows use Melee so that the key alone decides. The wheel rows turn on the action
	// instead: a scroll step is allowed for Jump, Dash and NextTarget but refused for Forward,
	// Sprint, Aim and Fire, while the wheel axis is refused even for NextTarget.
	return {
		{"LetterOnMelee", Melee, EKeys::V, true},
		{"ModifierShiftOnSprint", Sprint, EKeys::LeftShift, true},
		{"ArrowOnForward", Forward, EKeys::Up, true},
		{"MouseButtonOnFire", Fire, EKeys::LeftMouseButton, true},
		{"IndexBelowTable", -1, EKeys::V, false},
		{"IndexAboveTable", 16, EKeys::V, false},
		{"UnnamedKey", Melee, EKeys::Invalid, false},
		{"UnknownName", Melee, FKey(TEXT("NotAKey")), false},
		{"Escape", Melee, EKeys::Escape, false},
		{"Tilde", Melee, EKeys::Tilde, false},
		{"F4", Melee, EKeys::F4, false},
		{"F11", Melee, EKeys::F11, false},
		{"LeftAlt", Melee, EKeys::LeftAlt, false},
		{"RightAlt", Melee, EKeys::RightAlt, false},
		{"LeftCommand", Melee, EKeys::LeftCommand, false},
		{"RightCommand", Melee, EKeys::RightCommand, false},
		{"AnyKey", Melee, EKeys::AnyKey, false},
		{"GamepadButton", Melee, EKeys::Gamepad_FaceButton_Bottom, false},
		{"GamepadTriggerButton", Fire, EKeys::Gamepad_RightTrigger, false},
		{"Touch", Melee, EKeys::Touch1, false},
		{"MouseAxis", Melee, EKeys::MouseX, false},
		{"WheelAxis", NextTarget, EKeys::MouseWheelAxis, false},
		{"MouseTwoDimensional", Melee, EKeys::Mouse2D, false},
		{"GamepadStick", Forward, EKeys::Gamepad_LeftY, false},
		{"MotionVector", Melee, EKeys::Tilt, false},
		{"WheelUpOnJump", Jump, EKeys::MouseScrollUp, true},
		{"WheelDownOnDash", Dash, EKeys::MouseScrollDown, true},
		{"WheelUpOnNextTarget", NextTarget, EKeys::MouseScrollUp, true},
		{"WheelUpOnForward", Forward, EKeys::MouseScrollUp, false},
		{"WheelDownOnSprint", Sprint, EKeys::MouseScrollDown, false},
		{"WheelUpOnAim", Aim, EKeys::MouseScrollUp, false},
		{"WheelUpOnFire", Fire, EKeys::MouseScrollUp, false},
	};
}

using FKVKeyFilterTest = testing::TestWithParam<FFilterCase>;

TEST_P(FKVKeyFilterTest, AllowsOnlyKeyboardAndMouseKeysTheActionCanUse)
{
	const FFilterCase& Case = GetParam();
	EXPECT_EQ(IsKeyAllowedForAction(Case.ActionIndex, Case.Key), Case.bAllowed);
}

INSTANTIATE_TEST_SUITE_P(Table, FKVKeyFilterTest, testing::ValuesIn(MakeFilterCases()),
	[](const testing::TestParamInfo<FFilterCase>& Info) { return std::string(Info.param.Name); });

TEST(FKVKeyBindings, DefaultsAreSixteenDistinctKeysEachAllowedForItsAction)
{
	const TArray<FKey>& Keys = GetDefaultKeys();
	// The three tables are parallel, so one index must be valid in all of them.
	ASSERT_EQ(Keys.Num(), 16);
	ASSERT_EQ(GetBindableActions().Num(), 16);
	ASSERT_EQ(GetActionLabels().Num(), 16);
	for (int32 Index = 0; Index < Keys.Num(); ++Index)
	{
		SCOPED_TRACE(Index);
		EXPECT_TRUE(IsKeyAllowedForAction(Index, Keys[Index]));
		// Comparing only with earlier keys meets each pair once, 120 pairs for 16 keys.
		for (int32 Other = 0; Other < Index; ++Other)
		{
			EXPECT_NE(Keys[Other], Keys[Index]);
		}
	}
}

TEST(FKVKeyBindings, FindsKeysByNameInAnyCaseAndNothingElse)
{
	EXPECT_EQ(KVKeyBindings::FindKeyByName(TEXT("spacebar")), EKeys::SpaceBar);
	EXPECT_EQ(KVKeyBindings::FindKeyByName(TEXT("MouseScrollUp")), EKeys::MouseScrollUp);
	EXPECT_EQ(KVKeyBindings::FindKeyByName(TEXT("")), EKeys::Invalid);
	// Names are not trimmed: W with a leading space is not found. The next check passes a name of
	// 65 characters.
	EXPECT_EQ(KVKeyBindings::FindKeyByName(TEXT(" W")), EKeys::Invalid);
	EXPECT_EQ(KVKeyBindings::FindKeyByName(FString::ChrN(65, TEXT('A'))), EKeys::Invalid);
}
} // namespace
