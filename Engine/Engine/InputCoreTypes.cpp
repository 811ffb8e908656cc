/*
 * Answers what a key name stands for: whether it is a real key, its kind and its display name. The
 * constant rows are turned once into a lookup table, and the kind tests, the display name and the
 * validity check of FKey all end in a search of that table by name. The table is built on first
 * demand, often by the EKeys constants at the end, whose text constructor asks for it before
 * making a name. After that it is only read. A new key needs a row here, a declaration in EKeys
 * and a definition below, all with the same spelling.
 */
#include "Engine/InputCoreTypes.h"

#include "Core/Map.h"

namespace
{
using EFlags = FKeyDetails::EKeyFlags;

// Flags are single bits, so a key can have two kinds at once: 1 (GamepadKey) with 16 (Axis1D)
// gives 17, and both IsGamepadKey and IsAxis1D are true for it.
constexpr uint32 GamepadAxis1D = EFlags::GamepadKey | EFlags::Axis1D;
// Here 1 with 32 (Axis2D) gives 33; IsAxis1D stays false for the paired stick keys.
constexpr uint32 GamepadAxis2D = EFlags::GamepadKey | EFlags::Axis2D;

// Holds only pointers to literals and a number, so the whole array can be a compile-time constant;
// FKeyTable makes the FName and FString forms at run time.
struct FKeyRow
{
	// Must match the name of the EKeys constant, which DEFINE_KEY turns into text. Without a
	// matching row the constant still exists, but its IsValid is false.
	const TCHAR* Name;
	const TCHAR* LongDisplayName;
	// A combination of EKeyFlags bits. None marks a plain keyboard key, and AnyKey too, so every
	// kind test is false for them.
	uint32 Flags;
};

// One row per key: the stored name, the long English display name and the kind. Names are never renamed
// because the player's bindings store them.
constexpr FKeyRow KeyRows[] = {
	{TEXT("AnyKey"), TEXT("Any Key"), EFlags::None},

	{TEXT("A"), TEXT("A"), EFlags::None},
	{TEXT("B"), TEXT("B"), EFlags::None},
	{TEXT("C"), TEXT("C"), EFlags::None},
	{TEXT("D"), TEXT("D"), EFlags::None},
	{TEXT("E"), TEXT("E"), EFlags::None},
	{TEXT("F"), TEXT("F"), EFlags::None},
	{TEXT("G"), TEXT("G"), EFlags::None},
	{TEXT("H"), TEXT("H"), EFlags::None},
	{TEXT("I"), TEXT("I"), EFlags::None},
	{TEXT("J"), TEXT("J"), EFlags::None},
	{TEXT("K"), TEXT("K"), EFlags::None},
	{TEXT("L"), TEXT("L"), EFlags::None},
	{TEXT("M"), TEXT("M"), EFlags::None},
	{TEXT("N"), TEXT("N"), EFlags::None},
	{TEXT("O"), TEXT("O"), EFlags::None},
	{TEXT("P"), TEXT("P"), EFlags::None},
	{TEXT("Q"), TEXT("Q"), EFlags::None},
	{TEXT("R"), TEXT("R"), EFlags::None},
	{TEXT("S"), TEXT("S"), EFlags::None},
	{TEXT("T"), TEXT("T"), EFlags::None},
	{TEXT("U"), TEXT("U"), EFlags::None},
	{TEXT("V"), TEXT("V"), EFlags::None},
	{TEXT("W"), TEXT("W"), EFlags::None},
	{TEXT("X"), TEXT("X"), EFlags::None},
	{TEXT("Y"), TEXT("Y"), EFlags::None},
	{TEXT("Z"), TEXT("Z"), EFlags::None},

	{TEXT("Zero"), TEXT("0"), EFlags::None},
	{TEXT("One"), TEXT("1"), EFlags::None},
	{TEXT("Two"), TEXT("2"), EFlags::None},
	{TEXT("Three"), TEXT("3"), EFlags::None},
	{TEXT("Four"), TEXT("4"), EFlags::None},
	{TEXT("Five"), TEXT("5"), EFlags::None},
	{TEXT("Six"), TEXT("6"), EFlags::None},
	{TEXT("Seven"), TEXT("7"), EFlags::None},
	{TEXT("Eight"), TEXT("8"), EFlags::None},
	{TEXT("Nine"), TEXT("9"), EFlags::None},

	{TEXT("F1"), TEXT("F1"), EFlags::None},
	{TEXT("F2"), TEXT("F2"), EFlags::None},
	{TEXT("F3"), TEXT("F3"), EFlags::None},
	{TEXT("F4"), TEXT("F4"), EFlags::None},
	{TEXT("F5"), TEXT("F5"), EFlags::None},
	{TEXT("F6"), TEXT("F6"), EFlags::None},
	{TEXT("F7"), TEXT("F7"), EFlags::None},
	{TEXT("F8"), TEXT("F8"), EFlags::None},
	{TEXT("F9"), TEXT("F9"), EFlags::None},
	{TEXT("F10"), TEXT("F10"), EFlags::None},
	{TEXT("F11"), TEXT("F11"), EFlags::None},
	{TEXT("F12"), TEXT("F12"), EFlags::None},

	{TEXT("SpaceBar"), TEXT("Space Bar"), EFlags::None},
	{TEXT("Enter"), TEXT("Enter"), EFlags::None},
	{TEXT("Escape"), TEXT("Escape"), EFlags::None},
	{TEXT("Tab"), TEXT("Tab"), EFlags::None},
	{TEXT("BackSpace"), TEXT("Backspace"), EFlags::None},
	{TEXT("CapsLock"), TEXT("Caps Lock"), EFlags::None},
	{TEXT("Pause"), TEXT("Pause"), EFlags::None},
	{TEXT("ScrollLock"), TEXT("Scroll Lock"), EFlags::None},
	{TEXT("NumLock"), TEXT("Num Lock"), EFlags::None},
	{TEXT("LeftShift"), TEXT("Left Shift"), EFlags::ModifierKey},
	{TEXT("RightShift"), TEXT("Right Shift"), EFlags::ModifierKey},
	{TEXT("LeftControl"), TEXT("Left Ctrl"), EFlags::ModifierKey},
	{TEXT("RightControl"), TEXT("Right Ctrl"), EFlags::ModifierKey},
	{TEXT("LeftAlt"), TEXT("Left Alt"), EFlags::ModifierKey},
	{TEXT("RightAlt"), TEXT("Right Alt"), EFlags::ModifierKey},
	{TEXT("LeftCommand"), TEXT("Left Cmd"), EFlags::ModifierKey},
	{TEXT("RightCommand"), TEXT("Right Cmd"), EFlags::ModifierKey},
	{TEXT("Up"), TEXT("Up"), EFlags::None},
	{TEXT("Down"), TEXT("Down"), EFlags::None},
	{TEXT("Left"), TEXT("Left"), EFlags::None},
	{TEXT("Right"), TEXT("Right"), EFlags::None},
	{TEXT("Insert"), TEXT("Insert"), EFlags::None},
	{TEXT("Delete"), TEXT("Delete"), EFlags::None},
	{TEXT("Home"), TEXT("Home"), EFlags::None},
	{TEXT("End"), TEXT("End"), EFlags::None},
	{TEXT("PageUp"), TEXT("Page Up"), EFlags::None},
	{TEXT("PageDown"), TEXT("Page Down"), EFlags::None},
	{TEXT("Tilde"), TEXT("`"), EFlags::None},
	{TEXT("Semicolon"), TEXT(";"), EFlags::None},
	{TEXT("Equals"), TEXT("="), EFlags::None},
	{TEXT("Comma"), TEXT(","), EFlags::None},
	{TEXT("Hyphen"), TEXT("-"), EFlags::None},
	{TEXT("Period"), TEXT("."), EFlags::None},
	{TEXT("Slash"), TEXT("/"), EFlags::None},
	{TEXT("LeftBracket"), TEXT("["), EFlags::None},
	{TEXT("Backslash"), TEXT("\\"), EFlags::None},
	{TEXT("RightBracket"), TEXT("]"), EFlags::None},
	{TEXT("Apostrophe"), TEXT("'"), EFlags::None},
	{TEXT("NumPadZero"), TEXT("Num 0"), EFlags::None},
	{TEXT("NumPadOne"), TEXT("Num 1"), EFlags::None},
	{TEXT("NumPadTwo"), TEXT("Num 2"), EFlags::None},
	{TEXT("NumPadThree"), TEXT("Num 3"), EFlags::None},
	{TEXT("NumPadFour"), TEXT("Num 4"), EFlags::None},
	{TEXT("NumPadFive"), TEXT("Num 5"), EFlags::None},
	{TEXT("NumPadSix"), TEXT("Num 6"), EFlags::None},
	{TEXT("NumPadSeven"), TEXT("Num 7"), EFlags::None},
	{TEXT("NumPadEight"), TEXT("Num 8"), EFlags::None},
	{TEXT("NumPadNine"), TEXT("Num 9"), EFlags::None},
	{TEXT("Multiply"), TEXT("Num *"), EFlags::None},
	{TEXT("Add"), TEXT("Num +"), EFlags::None},
	{TEXT("Subtract"), TEXT("Num -"), EFlags::None},
	{TEXT("Decimal"), TEXT("Num ."), EFlags::None},
	{TEXT("Divide"), TEXT("Num /"), EFlags::None},

	{TEXT("LeftMouseButton"), TEXT("Left Mouse Button"), EFlags::MouseButton},
	{TEXT("RightMouseButton"), TEXT("Right Mouse Button"), EFlags::MouseButton},
	{TEXT("MiddleMouseButton"), TEXT("Middle Mouse Button"), EFlags::MouseButton},
	{TEXT("ThumbMouseButton"), TEXT("Thumb Mouse Button"), EFlags::MouseButton},
	{TEXT("ThumbMouseButton2"), TEXT("Thumb Mouse Button 2"), EFlags::MouseButton},
	{TEXT("MouseScrollUp"), TEXT("Mouse Wheel Up"), EFlags::MouseButton},
	{TEXT("MouseScrollDown"), TEXT("Mouse Wheel Down"), EFlags::MouseButton},
	{TEXT("MouseX"), TEXT("Mouse X"), EFlags::Axis1D},
	{TEXT("MouseY"), TEXT("Mouse Y"), EFlags::Axis1D},
	{TEXT("MouseWheelAxis"), TEXT("Mouse Wheel Axis"), EFlags::Axis1D},
	{TEXT("Mouse2D"), TEXT("Mouse XY 2D-Axis"), EFlags::Axis2D},

	{TEXT("Gamepad_LeftX"), TEXT("Gamepad Left Thumbstick X-Axis"), GamepadAxis1D},
	{TEXT("Gamepad_LeftY"), TEXT("Gamepad Left Thumbstick Y-Axis"), GamepadAxis1D},
	{TEXT("Gamepad_RightX"), TEXT("Gamepad Right Thumbstick X-Axis"), GamepadAxis1D},
	{TEXT("Gamepad_RightY"), TEXT("Gamepad Right Thumbstick Y-Axis"), GamepadAxis1D},
	{TEXT("Gamepad_LeftTriggerAxis"), TEXT("Gamepad Left Trigger Axis"), GamepadAxis1D},
	{TEXT("Gamepad_RightTriggerAxis"), TEXT("Gamepad Right Trigger Axis"), GamepadAxis1D},
	{TEXT("Gamepad_Left2D"), TEXT("Gamepad Left Thumbstick 2D-Axis"), GamepadAxis2D},
	{TEXT("Gamepad_Right2D"), TEXT("Gamepad Right Thumbstick 2D-Axis"), GamepadAxis2D},
	{TEXT("Gamepad_FaceButton_Bottom"), TEXT("Gamepad Face Button Bottom"), EFlags::GamepadKey},
	{TEXT("Gamepad_FaceButton_Right"), TEXT("Gamepad Face Button Right"), EFlags::GamepadKey},
	{TEXT("Gamepad_FaceButton_Left"), TEXT("Gamepad Face Button Left"), EFlags::GamepadKey},
	{TEXT("Gamepad_FaceButton_Top"), TEXT("Gamepad Face Button Top"), EFlags::GamepadKey},
	{TEXT("Gamepad_LeftShoulder"), TEXT("Gamepad Left Shoulder"), EFlags::GamepadKey},
	{TEXT("Gamepad_RightShoulder"), TEXT("Gamepad Right Shoulder"), EFlags::GamepadKey},
	{TEXT("Gamepad_LeftTrigger"), TEXT("Gamepad Left Trigger"), EFlags::GamepadKey},
	{TEXT("Gamepad_RightTrigger"), TEXT("Gamepad Right Trigger"), EFlags::GamepadKey},
	{TEXT("Gamepad_Special_Left"), TEXT("Gamepad Special Left"), EFlags::GamepadKey},
	{TEXT("Gamepad_Special_Right"), TEXT("Gamepad Special Right"), EFlags::GamepadKey},
	{TEXT("Gamepad_LeftThumbstick"), TEXT("Gamepad Left Thumbstick Button"), EFlags::GamepadKey},
	{TEXT("Gamepad_RightThumbstick"), TEXT("Gamepad Right Thumbstick Button"), EFlags::GamepadKey},
	{TEXT("Gamepad_DPad_Up"), TEXT("Gamepad D-pad Up"), EFlags::GamepadKey},
	{TEXT("Gamepad_DPad_Down"), TEXT("Gamepad D-pad Down"), EFlags::GamepadKey},
	{TEXT("Gamepad_DPad_Left"), TEXT("Gamepad D-pad Left"), EFlags::GamepadKey},
	{TEXT("Gamepad_DPad_Right"), TEXT("Gamepad D-pad Right"), EFlags::GamepadKey},

	{TEXT("Tilt"), TEXT("Tilt"), EFlags::Axis3D},
	{TEXT("RotationRate"), TEXT("Rotation Rate"), EFlags::Axis3D},
	{TEXT("Gravity"), TEXT("Gravity"), EFlags::Axis3D},
	{TEXT("Acceleration"), TEXT("Acceleration"), EFlags::Axis3D},

	{TEXT("Touch1"), TEXT("Touch 1"), EFlags::Touch},
	{TEXT("Touch2"), TEXT("Touch 2"), EFlags::Touch},
	{TEXT("Touch3"), TEXT("Touch 3"), EFlags::Touch},
	{TEXT("Touch4"), TEXT("Touch 4"), EFlags::Touch},
	{TEXT("Touch5"), TEXT("Touch 5"), EFlags::Touch},
	{TEXT("Touch6"), TEXT("Touch 6"), EFlags::Touch},
	{TEXT("Touch7"), TEXT("Touch 7"), EFlags::Touch},
	{TEXT("Touch8"), TEXT("Touch 8"), EFlags::Touch},
	{TEXT("Touch9"), TEXT("Touch 9"), EFlags::Touch},
	{TEXT("Touch10"), TEXT("Touch 10"), EFlags::Touch},
};

// The table built from the rows. Built once (thread-safe static) before any key made from text takes its
// name, so the interned spelling of every key name is the table's.
class FKeyTable
{
public:
	// Building on first call rather than as a global lets static initializers in other source
	// files make keys from text, whatever order the files are initialized in.
	static const FKeyTable& Get()
	{
		static const FKeyTable Table;
		return Table;
	}

	// The result points into Details. It stays good because the table is const once built, so the
	// array never grows or moves afterwards.
	const FKeyDetails* Find(FName Name) const
	{
		const int32* Index = IndexByName.Find(Name);
		return Index != nullptr ? &Details[*Index] : nullptr;
	}

	// In row order, so AnyKey is at index 0 and A at index 1. IndexByName holds these positions,
	// so the order must not change after construction.
	TArray<FKeyDetails> Details;

private:
	// Runs inside the initialization of the static in Get, so nothing here may call Get again.
	// Making a key from text would do that.
	FKeyTable()
	{
		for (const FKeyRow& Row : KeyRows)
		{
			// Made directly from the row text; this is the step that registers the table's
			// spelling of the name.
			const FName Name(Row.Name);
			// Num is read before the entry is appended, so it equals the index the entry is about
			// to get: 0 for the first row, 1 for the second.
			IndexByName.Add(Name, Details.Num());
			// The reference is used only until the next pass, as a further append may move the
			// array.
			FKeyDetails& Entry = Details.AddDefaulted_GetRef();
			// Takes the FName constructor, which does not touch the table.
			Entry.Key = FKey(Name);
			Entry.LongDisplayName = FString(Row.LongDisplayName);
			Entry.Flags = Row.Flags;
		}
	}

	// Maps a name to its position in Details. Positions are stored instead of pointers, since
	// Details may reallocate while the rows are being added.
	TMap<FName, int32> IndexByName;
};

// Shared by the kind tests. The unnamed key and names outside the table have no row and so no
// kind. For Gamepad_LeftX, with flags 17, testing Axis1D (16) gives 16 and so true, while testing
// MouseButton (4) gives 0 and so false.
bool HasFlag(const FKey& Key, uint32 Flag)
{
	const FKeyDetails* Details = Key.GetDetails();
	return Details != nullptr && (Details->Flags & Flag) != 0;
}
} // namespace

// Accepts any name without checking it; IsValid tells later whether the table knows it.
FKey::FKey(FName InName)
	: KeyName(InName)
{
}

FKey::FKey(const TCHAR* InName)
{
	// Called only for its side effect of registering the table's names. Otherwise a key made early
	// from "spacebar" could fix that spelling in place of "SpaceBar". The name is assigned in the
	// body because a member initializer would run before this call.
	FKeyTable::Get();
	KeyName = FName(InName);
}

bool FKey::IsValid() const
{
	return GetDetails() != nullptr;
}

bool FKey::IsGamepadKey() const
{
	return HasFlag(*this, EFlags::GamepadKey);
}

bool FKey::IsTouch() const
{
	return HasFlag(*this, EFlags::Touch);
}

// True for MouseScrollUp and MouseScrollDown, but not for MouseWheelAxis, MouseX or MouseY, which
// are axes.
bool FKey::IsMouseButton() const
{
	return HasFlag(*this, EFlags::MouseButton);
}

bool FKey::IsModifierKey() const
{
	return HasFlag(*this, EFlags::ModifierKey);
}

// Gamepad_LeftTriggerAxis passes, but Gamepad_LeftTrigger does not: the table lists the trigger's
// value and its press as separate keys.
bool FKey::IsAxis1D() const
{
	return HasFlag(*this, EFlags::Axis1D);
}

bool FKey::IsAxis2D() const
{
	return HasFlag(*this, EFlags::Axis2D);
}

bool FKey::IsAxis3D() const
{
	return HasFlag(*this, EFlags::Axis3D);
}

FString FKey::GetDisplayName() const
{
	// Tested first so the unnamed key gives empty text instead of the text form of its name.
	if (KeyName.IsNone())
	{
		return FString();
	}
	const FKeyDetails* Details = GetDetails();
	// The key One gives "1" from its row, while an unknown name such as "Foo" comes back as "Foo".
	return Details != nullptr ? Details->LongDisplayName : KeyName.ToString();
}

const FKeyDetails* FKey::GetDetails() const
{
	// The unnamed key is answered without a search, and so without building the table.
	return KeyName.IsNone() ? nullptr : FKeyTable::Get().Find(KeyName);
}

uint32 GetTypeHash(const FKey& Key)
{
	// Hashes the same name that operator== compares, so equal keys get equal hashes, as hashed
	// containers need.
	return GetTypeHash(Key.GetFName());
}

const TArray<FKeyDetails>& EKeys::GetAllKeyDetails()
{
	// A reference to the table itself, not a copy; it can be kept, since the table is not changed
	// after it is built.
	return FKeyTable::Get().Details;
}

const FKeyDetails* EKeys::FindKeyDetails(FName KeyName)
{
	// The same search as FKey::GetDetails, for callers that hold a bare name.
	return KeyName.IsNone() ? nullptr : FKeyTable::Get().Find(KeyName);
}

// Uses one word as both the member and its text: DEFINE_KEY(One) becomes const FKey
// EKeys::One(TEXT("One")), so the two cannot drift apart. These constants are set during static
// initialization, in the order written here; static initializers of other source files cannot rely
// on them being set yet.
#define DEFINE_KEY(KeyName) const FKey EKeys::KeyName(TEXT(#KeyName))

// Default constructed on purpose: DEFINE_KEY would give it the name "Invalid" instead of leaving
// it unnamed.
const FKey EKeys::Invalid;
DEFINE_KEY(AnyKey);
DEFINE_KEY(A);
DEFINE_KEY(B);
DEFINE_KEY(C);
DEFINE_KEY(D);
DEFINE_KEY(E);
DEFINE_KEY(F);
DEFINE_KEY(G);
DEFINE_KEY(H);
DEFINE_KEY(I);
DEFINE_KEY(J);
DEFINE_KEY(K);
DEFINE_KEY(L);
DEFINE_KEY(M);
DEFINE_KEY(N);
DEFINE_KEY(O);
DEFINE_KEY(P);
DEFINE_KEY(Q);
DEFINE_KEY(R);
DEFINE_KEY(S);
DEFINE_KEY(T);
DEFINE_KEY(U);
DEFINE_KEY(V);
DEFINE_KEY(W);
DEFINE_KEY(X);
DEFINE_KEY(Y);
DEFINE_KEY(Z);
// Digits are spelled as words because a C++ identifier cannot start with a digit; players see "0"
// to "9" from the rows.
DEFINE_KEY(Zero);
DEFINE_KEY(One);
DEFINE_KEY(Two);
DEFINE_KEY(Three);
DEFINE_KEY(Four);
DEFINE_KEY(Five);
DEFINE_KEY(Six);
DEFINE_KEY(Seven);
DEFINE_KEY(Eight);
DEFINE_KEY(Nine);
DEFINE_KEY(F1);
DEFINE_KEY(F2);
DEFINE_KEY(F3);
DEFINE_KEY(F4);
DEFINE_KEY(F5);
DEFINE_KEY(F6);
DEFINE_KEY(F7);
DEFINE_KEY(F8);
DEFINE_KEY(F9);
DEFINE_KEY(F10);
DEFINE_KEY(F11);
DEFINE_KEY(F12);
DEFINE_KEY(SpaceBar);
DEFINE_KEY(Enter);
DEFINE_KEY(Escape);
DEFINE_KEY(Tab);
DEFINE_KEY(BackSpace);
DEFINE_KEY(CapsLock);
DEFINE_KEY(Pause);
DEFINE_KEY(ScrollLock);
DEFINE_KEY(NumLock);
DEFINE_KEY(LeftShift);
DEFINE_KEY(RightShift);
DEFINE_KEY(LeftControl);
DEFINE_KEY(RightControl);
DEFINE_KEY(LeftAlt);
DEFINE_KEY(RightAlt);
DEFINE_KEY(LeftCommand);
DEFINE_KEY(RightCommand);
DEFINE_KEY(Up);
DEFINE_KEY(Down);
DEFINE_KEY(Left);
DEFINE_KEY(Right);
DEFINE_KEY(Insert);
DEFINE_KEY(Delete);
DEFINE_KEY(Home);
DEFINE_KEY(End);
DEFINE_KEY(PageUp);
DEFINE_KEY(PageDown);
DEFINE_KEY(Tilde);
DEFINE_KEY(Semicolon);
DEFINE_KEY(Equals);
DEFINE_KEY(Comma);
DEFINE_KEY(Hyphen);
DEFINE_KEY(Period);
DEFINE_KEY(Slash);
DEFINE_KEY(LeftBracket);
DEFINE_KEY(Backslash);
DEFINE_KEY(RightBracket);
DEFINE_KEY(Apostrophe);
// Separate keys from Zero to Nine, shown as "Num 0" to "Num 9"; a binding to one does not match
// the other.
DEFINE_KEY(NumPadZero);
DEFINE_KEY(NumPadOne);
DEFINE_KEY(NumPadTwo);
DEFINE_KEY(NumPadThree);
DEFINE_KEY(NumPadFour);
DEFINE_KEY(NumPadFive);
DEFINE_KEY(NumPadSix);
DEFINE_KEY(NumPadSeven);
DEFINE_KEY(NumPadEight);
DEFINE_KEY(NumPadNine);
// This and the next four are numeric pad keys despite their plain names; Subtract is shown as "Num
// -", while Hyphen is "-".
DEFINE_KEY(Multiply);
DEFINE_KEY(Add);
DEFINE_KEY(Subtract);
DEFINE_KEY(Decimal);
DEFINE_KEY(Divide);
DEFINE_KEY(LeftMouseButton);
DEFINE_KEY(RightMouseButton);
DEFINE_KEY(MiddleMouseButton);
DEFINE_KEY(ThumbMouseButton);
DEFINE_KEY(ThumbMouseButton2);
DEFINE_KEY(MouseScrollUp);
DEFINE_KEY(MouseScrollDown);
DEFINE_KEY(MouseX);
DEFINE_KEY(MouseY);
DEFINE_KEY(MouseWheelAxis);
DEFINE_KEY(Mouse2D);
DEFINE_KEY(Gamepad_LeftX);
DEFINE_KEY(Gamepad_LeftY);
DEFINE_KEY(Gamepad_RightX);
DEFINE_KEY(Gamepad_RightY);
DEFINE_KEY(Gamepad_LeftTriggerAxis);
DEFINE_KEY(Gamepad_RightTriggerAxis);
DEFINE_KEY(Gamepad_Left2D);
DEFINE_KEY(Gamepad_Right2D);
DEFINE_KEY(Gamepad_FaceButton_Bottom);
DEFINE_KEY(Gamepad_FaceButton_Right);
DEFINE_KEY(Gamepad_FaceButton_Left);
DEFINE_KEY(Gamepad_FaceButton_Top);
DEFINE_KEY(Gamepad_LeftShoulder);
DEFINE_KEY(Gamepad_RightShoulder);
DEFINE_KEY(Gamepad_LeftTrigger);
DEFINE_KEY(Gamepad_RightTrigger);
DEFINE_KEY(Gamepad_Special_Left);
DEFINE_KEY(Gamepad_Special_Right);
// The press of the stick, a digital key; its movement is reported by Gamepad_LeftX, Gamepad_LeftY
// and Gamepad_Left2D.
DEFINE_KEY(Gamepad_LeftThumbstick);
DEFINE_KEY(Gamepad_RightThumbstick);
DEFINE_KEY(Gamepad_DPad_Up);
DEFINE_KEY(Gamepad_DPad_Down);
DEFINE_KEY(Gamepad_DPad_Left);
DEFINE_KEY(Gamepad_DPad_Right);
// The motion keys carry only the Axis3D flag, so IsGamepadKey is false for them.
DEFINE_KEY(Tilt);
DEFINE_KEY(RotationRate);
DEFINE_KEY(Gravity);
DEFINE_KEY(Acceleration);
DEFINE_KEY(Touch1);
DEFINE_KEY(Touch2);
DEFINE_KEY(Touch3);
DEFINE_KEY(Touch4);
DEFINE_KEY(Touch5);
DEFINE_KEY(Touch6);
DEFINE_KEY(Touch7);
DEFINE_KEY(Touch8);
DEFINE_KEY(Touch9);
DEFINE_KEY(Touch10);

#undef DEFINE_KEY
