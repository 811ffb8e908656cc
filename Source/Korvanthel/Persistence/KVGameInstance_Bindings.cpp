#include "Korvanthel/Persistence/KVGameInstance.h"

#include "Engine/PlayerController.h"
#include "Engine/PlayerInput.h"

// The sixteen key bindings as the player changes them, and their translation into the engine's named input
// mappings. Four mappings are fixed and never stored: "Turn", "Look", "Pause" and the second wheel direction of
// "NextTarget" while it holds the default up step.

namespace
{
constexpr const TCHAR* RefusedKeyNotice = TEXT("Tecla no admitida: ESC, consola y atajos del sistema estan "
											   "reservados. La rueda no sirve para acciones que requieren mantener.");
constexpr const TCHAR* ConflictNoticePrefix = TEXT("Conflicto con: ");
constexpr const TCHAR* ConflictNoticeSuffix = TEXT(". Cambia primero esa accion.");
constexpr const TCHAR* KeySavedNoticePrefix = TEXT("Tecla guardada: ");
constexpr const TCHAR* DefaultsRestoredNotice = TEXT("Teclas predeterminadas restauradas.");
constexpr const TCHAR* UnboundKeyLabel = TEXT("ESC");

struct FAxisBindingRow
{
	const TCHAR* AxisName;
	float Scale;
};

// Bindings 0..3 in binding order: forward, back, left, right.
constexpr FAxisBindingRow AxisBindingRows[KVKeyBindings::AxisActionCount] = {
	{TEXT("Forward"), 1.0f},
	{TEXT("Forward"), -1.0f},
	{TEXT("Right"), -1.0f},
	{TEXT("Right"), 1.0f},
};

// The first other action whose binding clashes with Key on ActionIndex, or INDEX_NONE. Besides an equal key, the
// default wheel pair counts: NextTarget on the up step also owns the down step.
int32 FindConflictingAction(const TArray<FKey>& Keys, int32 ActionIndex, const FKey& Key)
{
	const int32 NextTarget = KVKeyBindings::NextTargetIndex;
	for (int32 Other = 0; Other < Keys.Num(); ++Other)
	{
		if (Other == ActionIndex)
		{
			continue;
		}
		const bool bSameKey = Keys[Other] == Key;
		const bool bTakesNextTargetAlias =
			Key == EKeys::MouseScrollDown && Other == NextTarget && Keys[NextTarget] == EKeys::MouseScrollUp;
		const bool bAliasAlreadyTaken =
			ActionIndex == NextTarget && Key == EKeys::MouseScrollUp && Keys[Other] == EKeys::MouseScrollDown;
		if (bSameKey || bTakesNextTargetAlias || bAliasAlreadyTaken)
		{
			return Other;
		}
	}
	return INDEX_NONE;
}
} // namespace

void UKVGameInstance::ApplyBindings(APlayerController* Controller)
{
	if (!IsValid(Controller) || Controller->PlayerInput == nullptr)
	{
		return;
	}
	Controller->FlushPressedKeys();
	UPlayerInput& Input = *Controller->PlayerInput;
	Input.RemoveAllMappings();

	const TArray<FName>& Actions = GetBindableActions();
	const TArray<FKey>& Keys = Preferences.Keys;
	for (int32 Index = 0; Index < Keys.Num() && Index < Actions.Num(); ++Index)
	{
		if (Index < KVKeyBindings::AxisActionCount)
		{
			const FAxisBindingRow& Row = AxisBindingRows[Index];
			Input.AddAxisMapping(FInputAxisKeyMapping(FName(Row.AxisName), Keys[Index], Row.Scale));
		}
		else
		{
			Input.AddActionMapping(FInputActionKeyMapping(Actions[Index], Keys[Index]));
		}
	}

	Input.AddAxisMapping(FInputAxisKeyMapping(FName(TEXT("Turn")), EKeys::MouseX, 1.0f));
	Input.AddAxisMapping(FInputAxisKeyMapping(FName(TEXT("Look")), EKeys::MouseY, -1.0f));
	Input.AddActionMapping(FInputActionKeyMapping(FName(TEXT("Pause")), EKeys::Escape));
	const int32 NextTarget = KVKeyBindings::NextTargetIndex;
	if (Keys.IsValidIndex(NextTarget) && Keys[NextTarget] == EKeys::MouseScrollUp)
	{
		Input.AddActionMapping(FInputActionKeyMapping(Actions[NextTarget], EKeys::MouseScrollDown));
	}
	Input.ForceRebuildingKeyMaps(false);
}

bool UKVGameInstance::RebindAction(int32 ActionIndex, const FKey& Key)
{
	if (!Preferences.Keys.IsValidIndex(ActionIndex) || !IsKeyAllowedForAction(ActionIndex, Key))
	{
		Notice = RefusedKeyNotice;
		return false;
	}
	const int32 Conflict = FindConflictingAction(Preferences.Keys, ActionIndex, Key);
	if (Conflict != INDEX_NONE)
	{
		Notice = FString(ConflictNoticePrefix) + GetActionLabels()[Conflict] + ConflictNoticeSuffix;
		return false;
	}

	const FKey PreviousKey = Preferences.Keys[ActionIndex];
	Preferences.Keys[ActionIndex] = Key;
	if (!SavePreferences())
	{
		// The failed save put the confirmed copy back; the action keeps the key it held before the attempt.
		if (Preferences.Keys.IsValidIndex(ActionIndex))
		{
			Preferences.Keys[ActionIndex] = PreviousKey;
		}
		return false;
	}
	ApplyBindings(GetFirstLocalPlayerController());
	Notice = FString(KeySavedNoticePrefix) + GetActionLabels()[ActionIndex];
	return true;
}

void UKVGameInstance::RestoreDefaultKeys()
{
	const TArray<FKey> PreviousKeys = Preferences.Keys;
	Preferences.Keys = GetDefaultKeys();
	if (SavePreferences())
	{
		Notice = DefaultsRestoredNotice;
	}
	else
	{
		Preferences.Keys = PreviousKeys;
	}
	ApplyBindings(GetFirstLocalPlayerController());
}

FString UKVGameInstance::GetKeyLabel(FName ActionName) const
{
	const int32 Index = GetBindableActions().Find(ActionName);
	if (Index == INDEX_NONE || !Preferences.Keys.IsValidIndex(Index))
	{
		return UnboundKeyLabel;
	}
	return Preferences.Keys[Index].GetDisplayName();
}
