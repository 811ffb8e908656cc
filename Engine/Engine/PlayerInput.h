#pragma once

// UPlayerInput: the local player's key state and named mappings, owned by its player controller.
// Key events (InputKey, InputAxis) are queued in arrival order and take effect only when the controller next
// processes input (ProcessInputStack, once per frame before the ticks): there each event changes the key's
// state and dispatches the action bindings of every mapping on that key, then every axis binding gets the
// frame's value of its axis. Real and simulated keys take the same path.
// Axis value of a name: the sum over its mappings of key value x scale, where a digital key counts its
// pressed amount while held (also in the frame it was pressed and released again), a mouse axis the sum of
// its deltas since the last processing, and a gamepad axis its last position.

#include "Core/Array.h"
#include "Core/Map.h"
#include "Core/Name.h"
#include "CoreUObject/Object.h"
#include "Engine/InputCoreTypes.h"

class UInputComponent;

// An action name on one key (no modifier keys).
struct FInputActionKeyMapping
{
	FName ActionName;
	FKey Key;

	FInputActionKeyMapping() = default;
	FInputActionKeyMapping(FName InActionName, FKey InKey)
		: ActionName(InActionName)
		, Key(InKey)
	{
	}

	friend bool operator==(const FInputActionKeyMapping& A, const FInputActionKeyMapping& B)
	{
		return A.ActionName == B.ActionName && A.Key == B.Key;
	}
};

// An axis name on one key with the factor the key's value is multiplied by.
struct FInputAxisKeyMapping
{
	FName AxisName;
	FKey Key;
	float Scale = 1.0f;

	FInputAxisKeyMapping() = default;
	FInputAxisKeyMapping(FName InAxisName, FKey InKey, float InScale = 1.0f)
		: AxisName(InAxisName)
		, Key(InKey)
		, Scale(InScale)
	{
	}

	friend bool operator==(const FInputAxisKeyMapping& A, const FInputAxisKeyMapping& B)
	{
		return A.AxisName == B.AxisName && A.Key == B.Key && A.Scale == B.Scale;
	}
};

class UPlayerInput : public UObject
{
	DECLARE_CLASS(UPlayerInput, UObject)

public:
	UPlayerInput();

	// Mappings --------------------------------------------------------------------------------------------
	// Several keys may share a name and one key may carry several names. An identical mapping is kept once;
	// a mapping without a name or with an invalid key is refused (logged). Changes take effect at the next
	// processing (or at once with ForceRebuildingKeyMaps).
	void AddActionMapping(const FInputActionKeyMapping& Mapping);
	void AddAxisMapping(const FInputAxisKeyMapping& Mapping);
	// Removes every mapping equal to the given one; nothing when there is none.
	void RemoveActionMapping(const FInputActionKeyMapping& Mapping);
	void RemoveAxisMapping(const FInputAxisKeyMapping& Mapping);
	// Removes every action and axis mapping.
	void RemoveAllMappings();
	const TArray<FInputActionKeyMapping>& GetActionMappings() const { return ActionMappings; }
	const TArray<FInputAxisKeyMapping>& GetAxisMappings() const { return AxisMappings; }
	// The keys mapped to a name, in mapping order (empty when none).
	TArray<FKey> GetKeysForAction(FName ActionName) const;
	TArray<FInputAxisKeyMapping> GetKeysForAxis(FName AxisName) const;
	// Rebuilds the lookup from keys to names now. bRestoreDefaults first replaces the mappings with the
	// engine's defaults; the engine has no input configuration, so its defaults are no mappings at all.
	void ForceRebuildingKeyMaps(bool bRestoreDefaults = false);

	// Events ----------------------------------------------------------------------------------------------
	// Queues a digital key event (pressed, released, repeat, double click) with its pressed amount (a press
	// of a button is 1). False, with nothing queued, for an invalid key, an IE_Axis event or an amount that
	// is not finite; callers may ignore the result, a refused event simply has no effect.
	bool InputKey(FKey Key, EInputEvent Event, float AmountDepressed = 1.0f);
	// Queues an axis value: a delta for the mouse axes (summed within a frame), a position for gamepad axes.
	// False for a key that is not a one-dimensional axis or a value that is not finite.
	bool InputAxis(FKey Key, float Value);
	// Applies the queued events and dispatches bindings of the components, first component first. While the
	// game is paused only bindings marked bExecuteWhenPaused run; key states still change. A handler that
	// queues events makes them wait for the next processing.
	void ProcessInputStack(const TArray<UInputComponent*>& InputComponentStack, float DeltaTime, bool bGamePaused);
	// Every held key becomes released and every axis value zero, without dispatching releases (the owner's
	// flush hook clears what its handlers hold); events queued and not yet processed are dropped. Called
	// during processing, the rest of that frame's events are dropped too.
	void FlushPressedKeys();

	// Queries ---------------------------------------------------------------------------------------------
	// True while the key is held (after the processing that applied its press).
	bool IsPressed(FKey Key) const;
	// The key's value now: a digital key its pressed amount while held, else 0; a mouse axis the deltas of the
	// last processing; a gamepad axis its position.
	float GetKeyValue(FKey Key) const;
	// The axis name's value as the last processing computed it (0 before any).
	float GetAxisValue(FName AxisName) const;
	int32 GetNumQueuedEvents() const { return QueuedEvents.Num(); }

private:
	struct FQueuedEvent
	{
		FKey Key;
		EInputEvent Event = IE_Pressed;
		float Amount = 0.0f;
	};

	struct FKeyState
	{
		bool bDown = false;             // held now
		bool bPressedThisFrame = false; // a press was applied in the processing under way
		float PressedAmount = 0.0f;     // digital keys: amount of the last press
		float AxisValue = 0.0f;         // axes: the value the bindings read this frame
		float AxisAccumulator = 0.0f;   // mouse axes: deltas received since the last processing
	};

	void RebuildKeyMapsIfStale();
	void ApplyAndDispatch(const FQueuedEvent& Event, const TArray<UInputComponent*>& Stack, bool bGamePaused);
	float ComputeKeyValue(const FKey& Key, const FKeyState& State) const;
	float ComputeAxisValue(FName AxisName) const;

	TArray<FInputActionKeyMapping> ActionMappings;
	TArray<FInputAxisKeyMapping> AxisMappings;
	TMap<FKey, TArray<FName>> ActionNamesByKey;
	TMap<FName, TArray<FInputAxisKeyMapping>> AxisMappingsByName;
	TMap<FKey, FKeyState> KeyStates;
	TMap<FName, float> LastAxisValues;
	TArray<FQueuedEvent> QueuedEvents;
	bool bKeyMapsStale = true;
	bool bProcessing = false;
	bool bFlushedDuringProcessing = false;
};
