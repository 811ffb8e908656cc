/*
 * Checks how UKVGameInstance rebinds, saves, restores and labels keys, and how it turns them into
 * a controller's input mappings. The keys sit in Preferences.Keys by action index, and
 * ConfirmedPreferences holds the last saved state. A table of rebind attempts compares the notice,
 * both copies of the preferences, the saved file and the mappings after an accepted or refused
 * key. Further tests call ApplyBindings directly, look up labels and restore the defaults with
 * saving blocked and then allowed.
 */
#include "Korvanthel/Persistence/KVGameInstance.h"

#include "Engine/PlayerController.h"
#include "Engine/PlayerInput.h"
#include "Engine/World.h"

#include "Game/Support/KVPreferencesTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace KVPreferencesTestSupport;

constexpr const char* RefusedNotice = "Tecla no admitida: ESC, consola y atajos del sistema estan reservados. "
									  "La rueda no sirve para acciones que requieren mantener.";
constexpr const char* NotAppliedSuffix = " No se aplicaron los cambios; se conservan los últimos ajustes confirmados.";
constexpr const char* EarlierNotice = "Aviso anterior";

// Positions in Preferences.Keys, so they must follow its order. Indices 0 to 3 feed the movement
// axes and 4 to 15 the rebindable actions, which makes 16 the first index the table expects to be
// refused.
constexpr int32 Forward = 0;
constexpr int32 Jump = 4;
constexpr int32 Sprint = 5;
constexpr int32 Fire = 7;
constexpr int32 Dash = 8;
constexpr int32 Melee = 9;
constexpr int32 Utility = 14;
constexpr int32 NextTarget = 15;

std::string Conflict(const char* Label)
{
	return std::string("Conflicto con: ") + Label + ". Cambia primero esa accion.";
}

std::string Saved(const char* Label)
{
	return std::string("Tecla guardada: ") + Label;
}

// Gives Instance a world with one player controller, since RebindAction and RestoreDefaultKeys
// take no controller and have to find it through the world.
class FKVBindingsTest : public FPreferencesTest
{
protected:
	void SetUp() override
	{
		FPreferencesTest::SetUp();
		World = NewObject<UWorld>();
		World->AddToRoot();
		Controller = World->SpawnActor<APlayerController>();
		ASSERT_NE(Controller, nullptr);
		ASSERT_NE(Controller->PlayerInput, nullptr);
		Instance->SetWorld(World);
		// Mappings that no rebuild may keep.
		Controller->PlayerInput->AddActionMapping(FInputActionKeyMapping(FName(TEXT("Stale")), EKeys::K));
		Controller->PlayerInput->AddAxisMapping(FInputAxisKeyMapping(FName(TEXT("StaleAxis")), EKeys::L, 2.0f));
	}

	void TearDown() override
	{
		// Detaches the world before it leaves the root set, so Instance does not keep pointing at
		// an object that may be collected.
		Instance->SetWorld(nullptr);
		World->RemoveFromRoot();
		FPreferencesTest::TearDown();
	}

	// The controller's mappings as "Name Key" and "Name Key Scale" lines, in mapping order.
	std::vector<std::string> ActionLines() const
	{
		std::vector<std::string> Lines;
		for (const FInputActionKeyMapping& Mapping : Controller->PlayerInput->GetActionMappings())
		{
			Lines.push_back(Mapping.ActionName.ToString().ToUtf8() + " " + Mapping.Key.ToString().ToUtf8());
		}
		return Lines;
	}

	std::vector<std::string> AxisLines() const
	{
		std::vector<std::string> Lines;
		for (const FInputAxisKeyMapping& Mapping : Controller->PlayerInput->GetAxisMappings())
		{
			Lines.push_back(Mapping.AxisName.ToString().ToUtf8() + " " + Mapping.Key.ToString().ToUtf8() + " "
				+ std::to_string(static_cast<int>(Mapping.Scale)));
		}
		return Lines;
	}

	UWorld* World = nullptr;
	APlayerController* Controller = nullptr;
};

struct FRebindCase
{
	const char* Name;
	std::function<void(TArray<FKey>&)> Setup; // keys before the attempt (confirmed), defaults when empty
	bool bBlocked;
	int32 ActionIndex;
	FKey Key;
	bool bAccepted;
	std::string Notice;
	std::function<void(TArray<FKey>&)> Expected; // keys afterwards from the keys before; unchanged when empty
};

std::vector<FRebindCase> MakeRebindCases()
{
	// Captures by value, because the returned function outlives this call inside the case list.
	const auto Set = [](int32 Index, FKey Key) { return [Index, Key](TArray<FKey>& Keys) { Keys[Index] = Key; }; };
	// Frees the wheel from NextTarget and gives its down step to Jump. NextTarget on the up step
	// needs both steps, so with this setup its request for MouseScrollUp fails on Jump's down step
	// although no action holds the up step.
	const auto WheelSwap = [](TArray<FKey>& Keys)
	{
		Keys[NextTarget] = EKeys::G;
		Keys[Jump] = EKeys::MouseScrollDown;
	};
	// Jump (4) takes the down step, Dash (8) holds the up step itself: the lower index is reported.
	const auto WheelSwapWithDashUp = [WheelSwap](TArray<FKey>& Keys)
	{
		WheelSwap(Keys);
		Keys[Dash] = EKeys::MouseScrollUp;
	};
	// Accepted rows come first, then keys refused by rule, conflicts and a blocked save. Melee and
	// Utility are refused the down step under the defaults, because NextTarget, stored as
	// MouseScrollUp, owns it as well. Once NextTarget is stored as MouseScrollDown it owns that
	// step alone, and Jump may take the up step. An action's present key is not a conflict with
	// itself.
	return {
		{"NewKey", nullptr, false, Melee, EKeys::V, true, Saved("Cuerpo a cuerpo"), Set(Melee, EKeys::V)},
		{"MovementAxisKey", nullptr, false, Forward, EKeys::Up, true, Saved("Avanzar"), Set(Forward, EKeys::Up)},
		{"KeyItAlreadyHolds", nullptr, false, Jump, EKeys::SpaceBar, true, Saved("Saltar"), nullptr},
		{"NextTargetToDownStep", nullptr, false, NextTarget, EKeys::MouseScrollDown, true, Saved("Siguiente objetivo"),
			Set(NextTarget, EKeys::MouseScrollDown)},
		{"UpStepOnceNextTargetLeftIt", Set(NextTarget, EKeys::MouseScrollDown), false, Jump, EKeys::MouseScrollUp, true,
			Saved("Saltar"), Set(Jump, EKeys::MouseScrollUp)},

		{"Escape", nullptr, false, Melee, EKeys::Escape, false, RefusedNotice, nullptr},
		{"Tilde", nullptr, false, Melee, EKeys::Tilde, false, RefusedNotice, nullptr},
		{"F11", nullptr, false, Melee, EKeys::F11, false, RefusedNotice, nullptr},
		{"LeftAlt", nullptr, false, Melee, EKeys::LeftAlt, false, RefusedNotice, nullptr},
		{"UnnamedKey", nullptr, false, Melee, EKeys::Invalid, false, RefusedNotice, nullptr},
		{"MouseAxis", nullptr, false, Melee, EKeys::MouseX, false, RefusedNotice, nullptr},
		{"GamepadButton", nullptr, false, Melee, EKeys::Gamepad_FaceButton_Bottom, false, RefusedNotice, nullptr},
		{"Touch", nullptr, false, Melee, EKeys::Touch1, false, RefusedNotice, nullptr},
		{"WheelOnFire", nullptr, false, Fire, EKeys::MouseScrollUp, false, RefusedNotice, nullptr},
		{"WheelOnSprint", nullptr, false, Sprint, EKeys::MouseScrollDown, false, RefusedNotice, nullptr},
		{"WheelOnForward", nullptr, false, Forward, EKeys::MouseScrollUp, false, RefusedNotice, nullptr},
		{"IndexOutsideBindings", nullptr, false, 16, EKeys::V, false, RefusedNotice, nullptr},

		{"KeyOfAnotherAction", nullptr, false, Melee, EKeys::E, false, Conflict("Interactuar"), nullptr},
		{"FirstConflictInIndexOrder", WheelSwapWithDashUp, false, NextTarget, EKeys::MouseScrollUp, false,
			Conflict("Saltar"), nullptr},
		{"DownStepOwnedByNextTarget", nullptr, false, Melee, EKeys::MouseScrollDown, false,
			Conflict("Siguiente objetivo"), nullptr},
		{"DownStepForUtility", nullptr, false, Utility, EKeys::MouseScrollDown, false, Conflict("Siguiente objetivo"),
			nullptr},
		{"UpStepForNextTargetWhileDownIsTaken", WheelSwap, false, NextTarget, EKeys::MouseScrollUp, false,
			Conflict("Saltar"), nullptr},

		{"SaveRefused", nullptr, true, Melee, EKeys::V, false,
			std::string("El perfil está protegido contra escritura.") + NotAppliedSuffix, nullptr},
	};
}

class FKVRebindTest : public FKVBindingsTest, public testing::WithParamInterface<FRebindCase>
{
};

TEST_P(FKVRebindTest, StoresTheKeyOrRefusesWithItsNotice)
{
	const FRebindCase& Case = GetParam();
	if (Case.Setup)
	{
		// Saving makes the prepared keys the confirmed ones. Left unsaved, they would fail the
		// comparison of the two copies below whenever a rebind is refused.
		Case.Setup(Instance->Preferences.Keys);
		ASSERT_TRUE(Instance->SavePreferences()) << Instance->Notice.ToUtf8();
	}
	const TArray<FKey> KeysBefore = Instance->Preferences.Keys;
	TArray<FKey> ExpectedKeys = KeysBefore;
	if (Case.Expected)
	{
		Case.Expected(ExpectedKeys);
	}
	const std::string FileBefore = ReadBytes(At(CurrentFile));
	// Blocked after the setup save, which would otherwise fail too.
	Instance->bSaveBlocked = Case.bBlocked;
	Instance->Notice = FString::FromUtf8(EarlierNotice);

	EXPECT_EQ(Instance->RebindAction(Case.ActionIndex, Case.Key), Case.bAccepted);
	EXPECT_EQ(Instance->Notice.ToUtf8(), Case.Notice);
	EXPECT_EQ(Instance->Preferences.Keys, ExpectedKeys);
	// Holds for the blocked save as well: the new key is taken back in memory when it cannot be
	// stored.
	EXPECT_EQ(Instance->ConfirmedPreferences, Instance->Preferences);
	EXPECT_EQ(Instance->Profile->Sequence, ProfileSequence);
	if (Case.bAccepted)
	{
		// Saved, and the first local player's mappings were rebuilt from the new keys.
		EXPECT_EQ(ReadBytes(At(CurrentFile)), FileTextOf(Instance->Preferences));
		EXPECT_TRUE(Controller->PlayerInput->GetKeysForAction(FName(TEXT("Stale"))).IsEmpty());
	}
	else
	{
		EXPECT_EQ(ReadBytes(At(CurrentFile)), FileBefore);
		// The planted mapping survives a refusal, which shows that no rebuild ran.
		EXPECT_EQ(Controller->PlayerInput->GetKeysForAction(FName(TEXT("Stale"))).Num(), 1);
	}
}

INSTANTIATE_TEST_SUITE_P(Table, FKVRebindTest, testing::ValuesIn(MakeRebindCases()),
	[](const testing::TestParamInfo<FRebindCase>& Info) { return std::string(Info.param.Name); });

TEST_F(FKVBindingsTest, ApplyBindingsRebuildsEveryMappingFromTheDefaults)
{
	Controller->PlayerInput->InputKey(EKeys::F, IE_Pressed);
	ASSERT_EQ(Controller->PlayerInput->GetNumQueuedEvents(), 1);

	Instance->ApplyBindings(Controller);

	EXPECT_EQ(Controller->PlayerInput->GetNumQueuedEvents(), 0); // held and queued keys were flushed first
	// Keys 0 to 3 become opposite scales on two axes, W and S on Forward, A and D on Right. The
	// mouse axes follow and are not taken from the key array.
	EXPECT_EQ(AxisLines(),
		(std::vector<std::string>{"Forward W 1", "Forward S -1", "Right A -1", "Right D 1", "Turn MouseX 1",
			"Look MouseY -1"}));
	// Twelve entries come from keys 4 to 15, then the fixed Pause. The second wheel step for
	// NextTarget comes last, added because its key is the default MouseScrollUp.
	EXPECT_EQ(ActionLines(),
		(std::vector<std::string>{"Jump SpaceBar", "Sprint LeftShift", "Aim RightMouseButton", "Fire LeftMouseButton",
			"Dash LeftControl", "Melee F", "Interact E", "Lock Q", "Revive R", "Defense One", "Utility Two",
			"NextTarget MouseScrollUp", "Pause Escape", "NextTarget MouseScrollDown"}));
}

TEST_F(FKVBindingsTest, ApplyBindingsAddsNoSecondWheelStepWhenNextTargetLeftTheDefault)
{
	// Written straight into Preferences without a save, since ApplyBindings works from the keys in
	// memory.
	Instance->Preferences.Keys[NextTarget] = EKeys::MouseScrollDown;
	Instance->Preferences.Keys[Jump] = EKeys::MouseScrollUp;
	Instance->ApplyBindings(Controller);
	const std::vector<std::string> Actions = ActionLines();
	EXPECT_EQ(Actions.front(), "Jump MouseScrollUp");
	// An added step would stand after Pause, as in the default list, so Pause being last rules it
	// out.
	EXPECT_EQ(std::vector<std::string>(Actions.end() - 2, Actions.end()),
		(std::vector<std::string>{"NextTarget MouseScrollDown", "Pause Escape"}));
	EXPECT_EQ(Controller->PlayerInput->GetKeysForAction(FName(TEXT("NextTarget"))).Num(), 1);
}

TEST_F(FKVBindingsTest, ApplyBindingsWithoutAControllerDoesNothing)
{
	// The instance has a world with a controller, yet a null argument does not fall back to it.
	Instance->ApplyBindings(nullptr);
	EXPECT_EQ(Controller->PlayerInput->GetKeysForAction(FName(TEXT("Stale"))).Num(), 1);
}

TEST_F(FKVBindingsTest, LabelsFollowARebindAndNameEscapeOtherwise)
{
	EXPECT_EQ(Instance->GetKeyLabel(FName(TEXT("Melee"))).ToUtf8(), "F");
	EXPECT_EQ(Instance->GetKeyLabel(FName(TEXT("Jump"))).ToUtf8(), "Space Bar");
	EXPECT_EQ(Instance->GetKeyLabel(FName(TEXT("Fire"))).ToUtf8(), "Left Mouse Button");
	EXPECT_EQ(Instance->GetKeyLabel(FName(TEXT("Pause"))).ToUtf8(), "ESC");
	EXPECT_EQ(Instance->GetKeyLabel(FName(TEXT("Crouch"))).ToUtf8(), "ESC");

	ASSERT_TRUE(Instance->RebindAction(Melee, EKeys::V));
	EXPECT_EQ(Instance->GetKeyLabel(FName(TEXT("melee"))), EKeys::V.GetDisplayName());
	EXPECT_EQ(Controller->PlayerInput->GetKeysForAction(FName(TEXT("Melee"))), (TArray<FKey>{EKeys::V}));
	ASSERT_TRUE(Instance->RebindAction(Forward, EKeys::Up));
	// Forward has two keys, one per direction; the sign in the name picks the positive one.
	EXPECT_EQ(Instance->GetKeyLabel(FName(TEXT("Forward+"))).ToUtf8(), EKeys::Up.GetDisplayName().ToUtf8());
	const TArray<FInputAxisKeyMapping> Forwards = Controller->PlayerInput->GetKeysForAxis(FName(TEXT("Forward")));
	ASSERT_EQ(Forwards.Num(), 2);
	EXPECT_EQ(Forwards[0].Key, EKeys::Up);
	// The new key takes over the direction of its index, so Up replaces W with scale 1 while the
	// opposite key stays as the second mapping.
	EXPECT_EQ(Forwards[0].Scale, 1.0f);
}

TEST_F(FKVBindingsTest, RestoresTheDefaultKeysOrPutsThePreviousOnesBack)
{
	ASSERT_TRUE(Instance->RebindAction(Melee, EKeys::V));
	ASSERT_TRUE(Instance->RebindAction(Forward, EKeys::Up));

	// With saving blocked the defaults cannot be stored, so the rebound V and Up must come back in
	// memory and the mappings must still hold V.
	Instance->bSaveBlocked = true;
	Instance->RestoreDefaultKeys();
	EXPECT_EQ(Instance->Notice.ToUtf8(), std::string("El perfil está protegido contra escritura.") + NotAppliedSuffix);
	EXPECT_EQ(Instance->Preferences.Keys[Melee], EKeys::V);
	EXPECT_EQ(Instance->Preferences.Keys[Forward], EKeys::Up);
	EXPECT_EQ(Controller->PlayerInput->GetKeysForAction(FName(TEXT("Melee"))), (TArray<FKey>{EKeys::V}));

	Instance->bSaveBlocked = false;
	// The rebinds above already cleared the planted mapping; a new one is needed to show that the
	// restore rebuilds too.
	Controller->PlayerInput->AddActionMapping(FInputActionKeyMapping(FName(TEXT("Stale")), EKeys::K));
	Instance->RestoreDefaultKeys();
	EXPECT_EQ(Instance->Notice.ToUtf8(), "Teclas predeterminadas restauradas.");
	EXPECT_EQ(Instance->Preferences.Keys, GetDefaultKeys());
	EXPECT_EQ(Instance->ConfirmedPreferences.Keys, GetDefaultKeys());
	EXPECT_EQ(Controller->PlayerInput->GetKeysForAction(FName(TEXT("Melee"))), (TArray<FKey>{EKeys::F}));
	EXPECT_TRUE(Controller->PlayerInput->GetKeysForAction(FName(TEXT("Stale"))).IsEmpty());
	EXPECT_EQ(Instance->Profile->Sequence, ProfileSequence);
}
} // namespace
