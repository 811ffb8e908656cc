/*
 * Checks key lookup by name, key kinds and display texts. A parameterised table builds one key per
 * row and asks it every kind question, so a row fails on an extra kind as well as on a missing
 * one. Two plain tests follow: one for names that differ only in case and for the invalid key, and
 * one that walks the whole key table for properties no single row can show, such as uniqueness of
 * names and texts.
 */
#include "Engine/InputCoreTypes.h"

#include "Core/Map.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Bit flags, because a key can have two kinds at once: Gamepad | Axis1D is 1 + 8 = 9. Digital is 0
// and so means that each of the six kind queries must answer false.
enum EKind : uint32
{
	Digital = 0,
	Gamepad = 1u << 0,
	Touch = 1u << 1,
	Mouse = 1u << 2,
	Axis1D = 1u << 3,
	Axis2D = 1u << 4,
	Axis3D = 1u << 5,
};

struct FKeyCase
{
	// Becomes the test's name suffix, which googletest requires to be unique, non-empty and free
	// of punctuation. That is why it is kept apart from KeyName, which can be empty.
	const char* Name;
	const TCHAR* KeyName;
	bool bValid;
	uint32 Kind;
	const TCHAR* DisplayName; // nullptr: only checked to be non-empty
};

// Every key the game's binding table, its fixed bindings, its reserved-key filter and its checks name, plus the
// refused kinds the filter must recognise.
const FKeyCase KeyCases[] = {
	{"W", TEXT("W"), true, Digital, TEXT("W")},
	{"S", TEXT("S"), true, Digital, nullptr},
	{"A", TEXT("A"), true, Digital, nullptr},
	{"D", TEXT("D"), true, Digital, nullptr},
	{"SpaceBar", TEXT("SpaceBar"), true, Digital, TEXT("Space Bar")},
	{"LeftShift", TEXT("LeftShift"), true, Digital, TEXT("Left Shift")},
	{"RightMouseButton", TEXT("RightMouseButton"), true, Mouse, TEXT("Right Mouse Button")},
	{"LeftMouseButton", TEXT("LeftMouseButton"), true, Mouse, TEXT("Left Mouse Button")},
	{"LeftControl", TEXT("LeftControl"), true, Digital, nullptr},
	{"F", TEXT("F"), true, Digital, nullptr},
	{"E", TEXT("E"), true, Digital, nullptr},
	{"Q", TEXT("Q"), true, Digital, nullptr},
	{"R", TEXT("R"), true, Digital, nullptr},
	{"One", TEXT("One"), true, Digital, TEXT("1")},
	{"Two", TEXT("Two"), true, Digital, TEXT("2")},
	{"MouseScrollUp", TEXT("MouseScrollUp"), true, Mouse, TEXT("Mouse Wheel Up")},
	{"MouseScrollDown", TEXT("MouseScrollDown"), true, Mouse, TEXT("Mouse Wheel Down")},
	{"T", TEXT("T"), true, Digital, nullptr},
	{"V", TEXT("V"), true, Digital, TEXT("V")},
	{"Up", TEXT("Up"), true, Digital, nullptr},
	{"Enter", TEXT("Enter"), true, Digital, nullptr},
	{"Escape", TEXT("Escape"), true, Digital, TEXT("Escape")},
	{"LeftAlt", TEXT("LeftAlt"), true, Digital, nullptr},
	{"RightAlt", TEXT("RightAlt"), true, Digital, nullptr},
	{"LeftCommand", TEXT("LeftCommand"), true, Digital, nullptr},
	{"RightCommand", TEXT("RightCommand"), true, Digital, nullptr},
	{"F4", TEXT("F4"), true, Digital, nullptr},
	{"F11", TEXT("F11"), true, Digital, nullptr},
	{"Tilde", TEXT("Tilde"), true, Digital, nullptr},
	{"AnyKey", TEXT("AnyKey"), true, Digital, nullptr},
	{"MouseX", TEXT("MouseX"), true, Axis1D, nullptr},
	{"MouseY", TEXT("MouseY"), true, Axis1D, nullptr},
	{"MouseWheelAxis", TEXT("MouseWheelAxis"), true, Axis1D, nullptr},
	{"Mouse2D", TEXT("Mouse2D"), true, Axis2D, nullptr},
	{"GamepadFaceButtonBottom", TEXT("Gamepad_FaceButton_Bottom"), true, Gamepad, nullptr},
	{"GamepadLeftX", TEXT("Gamepad_LeftX"), true, Gamepad | Axis1D, nullptr},
	{"GamepadLeftTrigger", TEXT("Gamepad_LeftTrigger"), true, Gamepad, nullptr},
	{"GamepadLeft2D", TEXT("Gamepad_Left2D"), true, Gamepad | Axis2D, nullptr},
	{"Tilt", TEXT("Tilt"), true, Axis3D, nullptr},
	{"Touch1", TEXT("Touch1"), true, Touch, nullptr},
	{"Touch10", TEXT("Touch10"), true, Touch, nullptr},
	{"LowerCaseName", TEXT("leftmousebutton"), true, Mouse, TEXT("Left Mouse Button")},
	{"UnknownName", TEXT("NotAKey"), false, Digital, TEXT("NotAKey")},
	{"Unnamed", TEXT(""), false, Digital, TEXT("")},
	{"NameOfSixtyFiveCharacters", TEXT("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"), false,
		Digital, nullptr},
};

using FKeyTable = testing::TestWithParam<FKeyCase>;

TEST_P(FKeyTable, KnowsEachKeyOfTheGameWithItsKindAndDisplayName)
{
	// Rows with bValid false still go through all the checks: an unknown key must have no kind,
	// yet it shows the name it was built from.
	const FKeyCase& Case = GetParam();
	const FKey Key(Case.KeyName);
	EXPECT_EQ(Key.IsValid(), Case.bValid);
	// Each answer is compared with its own bit in both directions. For Gamepad_LeftX (9) the
	// gamepad and one-dimensional queries must be true and the other four false. MouseX carries
	// only the Axis1D bit, so it must not count as a mouse button.
	EXPECT_EQ(Key.IsGamepadKey(), (Case.Kind & Gamepad) != 0);
	EXPECT_EQ(Key.IsTouch(), (Case.Kind & Touch) != 0);
	EXPECT_EQ(Key.IsMouseButton(), (Case.Kind & Mouse) != 0);
	EXPECT_EQ(Key.IsAxis1D(), (Case.Kind & Axis1D) != 0);
	EXPECT_EQ(Key.IsAxis2D(), (Case.Kind & Axis2D) != 0);
	EXPECT_EQ(Key.IsAxis3D(), (Case.Kind & Axis3D) != 0);
	if (Case.DisplayName != nullptr)
	{
		EXPECT_EQ(Key.GetDisplayName().ToUtf8(), FString(Case.DisplayName).ToUtf8());
	}
	else
	{
		// Also covers the overlong name, which is invalid but must still yield some text.
		EXPECT_FALSE(Key.GetDisplayName().IsEmpty());
	}
}

// The generator takes the suffix from the row, so a failing key is named in the test output
// instead of shown as an index.
INSTANTIATE_TEST_SUITE_P(Table, FKeyTable, testing::ValuesIn(KeyCases),
	[](const testing::TestParamInfo<FKeyCase>& Info) { return std::string(Info.param.Name); });

TEST(FKey, NamesCompareWithoutCaseAndPrintTheTableSpelling)
{
	const FKey Lower(TEXT("mousescrollup"));
	EXPECT_EQ(Lower, EKeys::MouseScrollUp);
	// The key was built in lower case, but printing has to give the spelling held in the key
	// table, so output does not depend on how a caller typed the name.
	EXPECT_EQ(Lower.ToString().ToUtf8(), "MouseScrollUp");
	EXPECT_EQ(FKey(FName(TEXT("SPACEBAR"))), EKeys::SpaceBar);
	EXPECT_NE(EKeys::MouseScrollUp, EKeys::MouseScrollDown);
	EXPECT_FALSE(EKeys::Invalid.IsValid());
	// A default-constructed key and the named invalid key must be interchangeable.
	EXPECT_EQ(EKeys::Invalid, FKey());
}

TEST(FKey, EveryTableKeyIsValidWithAUniqueNameAndDisplayName)
{
	// Maps each display text to the key that first used it, so a clash can report both keys. Names
	// below serves as a set; its value of 1 is never read.
	TMap<FString, FString> DisplayOwners;
	TMap<FName, int32> Names;
	for (const FKeyDetails& Details : EKeys::GetAllKeyDetails())
	{
		SCOPED_TRACE(Details.Key.ToString().ToUtf8());
		EXPECT_TRUE(Details.Key.IsValid());
		// Compares addresses, so the lookup has to return the table's own entry and not a copy or
		// a second entry of the same name. The loop must bind by reference for this to hold.
		EXPECT_EQ(EKeys::FindKeyDetails(Details.Key.GetFName()), &Details);
		// The check has to come before the Add, or each key would collide with itself.
		EXPECT_FALSE(Names.Contains(Details.Key.GetFName()));
		Names.Add(Details.Key.GetFName(), 1);
		// Prompts name keys by these texts, so two keys must never read alike.
		EXPECT_FALSE(Details.LongDisplayName.IsEmpty());
		EXPECT_FALSE(DisplayOwners.Contains(Details.LongDisplayName))
			<< "also shown for " << DisplayOwners.FindRef(Details.LongDisplayName).ToUtf8();
		DisplayOwners.Add(Details.LongDisplayName, Details.Key.ToString());
		// Counts how many axis queries answer true: 0 for a button such as W, 1 for Mouse2D. A sum
		// of 2 would mean contradictory kinds.
		const int32 Axes =
			(Details.Key.IsAxis1D() ? 1 : 0) + (Details.Key.IsAxis2D() ? 1 : 0) + (Details.Key.IsAxis3D() ? 1 : 0);
		EXPECT_LE(Axes, 1) << "a key has at most one axis kind";
	}
}
} // namespace
