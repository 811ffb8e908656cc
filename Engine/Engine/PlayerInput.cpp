/*
 * Queues key and axis events, then once per frame turns them into key states, action calls and
 * axis values. ProcessInputStack applies events one by one, dispatching actions as it goes, then
 * settles the mouse axes, computes every mapped axis name and calls the axis bindings. Two lookup
 * maps derived from the mapping arrays serve this work; edits to the arrays mark them stale and
 * they are rebuilt before use. Handlers may rebind keys, queue events, flush or destroy components
 * while this runs, so the loops work on copies or indices and check again after calls.
 */
#include "Engine/PlayerInput.h"

#include "CoreUObject/Reflection.h"
#include "Engine/EngineLog.h"
#include "Engine/InputComponent.h"

#include <cmath>
#include <utility>

BEGIN_CLASS(UPlayerInput, "/Script/Engine")
END_CLASS()

namespace
{
bool IsAxisKey(const FKey& Key)
{
	return Key.IsAxis1D() || Key.IsAxis2D() || Key.IsAxis3D();
}
} // namespace

UPlayerInput::UPlayerInput() {}

void UPlayerInput::AddActionMapping(const FInputActionKeyMapping& Mapping)
{
	if (Mapping.ActionName.IsNone() || !Mapping.Key.IsValid())
	{
		UE_LOG(LogEngine, Warning, TEXT("Action mapping '%s' on key '%s' refused: no name or not a valid key"),
			*Mapping.ActionName.ToString(), *Mapping.Key.ToString());
		return;
	}
	if (!ActionMappings.Contains(Mapping))
	{
		ActionMappings.Add(Mapping);
		bKeyMapsStale = true;
	}
}

void UPlayerInput::AddAxisMapping(const FInputAxisKeyMapping& Mapping)
{
	// An infinite scale would turn even a resting key into a value that is not a number (0 x
	// infinity) and spoil the whole axis sum.
	if (Mapping.AxisName.IsNone() || !Mapping.Key.IsValid() || !std::isfinite(Mapping.Scale))
	{
		UE_LOG(LogEngine, Warning,
			TEXT("Axis mapping '%s' on key '%s' refused: no name, not a valid key or a scale that is not finite"),
			*Mapping.AxisName.ToString(), *Mapping.Key.ToString());
		return;
	}
	// Equality includes the scale. The same key and name with another scale is therefore a second
	// mapping, and both are summed: scales 1 and 0.5 on a held key give 1.5.
	if (!AxisMappings.Contains(Mapping))
	{
		AxisMappings.Add(Mapping);
		bKeyMapsStale = true;
	}
}

void UPlayerInput::RemoveActionMapping(const FInputActionKeyMapping& Mapping)
{
	if (ActionMappings.Remove(Mapping) > 0)
	{
		bKeyMapsStale = true;
	}
}

void UPlayerInput::RemoveAxisMapping(const FInputAxisKeyMapping& Mapping)
{
	if (AxisMappings.Remove(Mapping) > 0)
	{
		bKeyMapsStale = true;
	}
}

void UPlayerInput::RemoveAllMappings()
{
	ActionMappings.Empty();
	AxisMappings.Empty();
	bKeyMapsStale = true;
}

TArray<FKey> UPlayerInput::GetKeysForAction(FName ActionName) const
{
	TArray<FKey> Keys;
	for (const FInputActionKeyMapping& Mapping : ActionMappings)
	{
		if (Mapping.ActionName == ActionName)
		{
			Keys.Add(Mapping.Key);
		}
	}
	return Keys;
}

TArray<FInputAxisKeyMapping> UPlayerInput::GetKeysForAxis(FName AxisName) const
{
	TArray<FInputAxisKeyMapping> Mappings;
	for (const FInputAxisKeyMapping& Mapping : AxisMappings)
	{
		if (Mapping.AxisName == AxisName)
		{
			Mappings.Add(Mapping);
		}
	}
	return Mappings;
}

void UPlayerInput::ForceRebuildingKeyMaps(bool bRestoreDefaults)
{
	if (bRestoreDefaults)
	{
		ActionMappings.Empty();
		AxisMappings.Empty();
	}
	bKeyMapsStale = true;
	RebuildKeyMapsIfStale();
}

void UPlayerInput::RebuildKeyMapsIfStale()
{
	if (!bKeyMapsStale)
	{
		return;
	}
	ActionNamesByKey.Empty();
	AxisMappingsByName.Empty();
	for (const FInputActionKeyMapping& Mapping : ActionMappings)
	{
		// A name is listed once per key, while the axis lists below keep every mapping because
		// each one adds to the sum.
		ActionNamesByKey.FindOrAdd(Mapping.Key).AddUnique(Mapping.ActionName);
	}
	for (const FInputAxisKeyMapping& Mapping : AxisMappings)
	{
		AxisMappingsByName.FindOrAdd(Mapping.AxisName).Add(Mapping);
	}
	bKeyMapsStale = false;
}

bool UPlayerInput::InputKey(FKey Key, EInputEvent Event, float AmountDepressed)
{
	// One-dimensional axis keys have to come through InputAxis; here they would be treated as
	// buttons and get a down state.
	if (!Key.IsValid() || IsAxisKey(Key) || Event == IE_Axis || !std::isfinite(AmountDepressed))
	{
		return false;
	}
	QueuedEvents.Add(FQueuedEvent{Key, Event, AmountDepressed});
	return true;
}

bool UPlayerInput::InputAxis(FKey Key, float Value)
{
	if (!Key.IsAxis1D() || !std::isfinite(Value))
	{
		return false;
	}
	QueuedEvents.Add(FQueuedEvent{Key, IE_Axis, Value});
	return true;
}

void UPlayerInput::ProcessInputStack(const TArray<UInputComponent*>& InputComponentStack, float DeltaTime,
	bool bGamePaused)
{
	if (bProcessing)
	{
		// A handler asked for another processing; its events wait for the next frame like any other.
		return;
	}
	bProcessing = true;
	bFlushedDuringProcessing = false;
	RebuildKeyMapsIfStale();

	// The queue is taken over before any handler runs, so events queued by handlers go into the
	// emptied member and not into the array being walked.
	const TArray<FQueuedEvent> Events = std::move(QueuedEvents);
	QueuedEvents.Reset();
	for (const FQueuedEvent& Event : Events)
	{
		if (bFlushedDuringProcessing)
		{
			break;
		}
		ApplyAndDispatch(Event, InputComponentStack, bGamePaused);
		// A handler may have rebound keys; the next event already sees the new mappings.
		RebuildKeyMapsIfStale();
	}

	for (TPair<FKey, FKeyState>& Pair : KeyStates)
	{
		// Publishes the mouse deltas of this frame and restarts the sum. Deltas of 0.07 and 0.14
		// give 0.21 now, and 0 in the next frame if the mouse rests. Gamepad axes are skipped
		// because they keep their last position until a new one arrives.
		if (Pair.Key.IsAxis1D() && !Pair.Key.IsGamepadKey())
		{
			Pair.Value.AxisValue = Pair.Value.AxisAccumulator;
			Pair.Value.AxisAccumulator = 0.0f;
		}
	}

	// Axis names are computed before any axis handler runs, so all bindings of one name start from
	// the same value. A handler that flushes zeroes these values for the bindings after it.
	for (TPair<FName, TArray<FInputAxisKeyMapping>>& Pair : AxisMappingsByName)
	{
		LastAxisValues.Add(Pair.Key, ComputeAxisValue(Pair.Key));
	}
	for (UInputComponent* Component : InputComponentStack)
	{
		if (!IsValid(Component))
		{
			continue;
		}
		// Indices, not references: a handler may add bindings (growing the array) while we walk it.
		for (int32 Index = 0; Index < Component->GetAxisBindings().Num(); ++Index)
		{
			const FInputAxisBinding& Binding = Component->GetAxisBindings()[Index];
			const float* Known = LastAxisValues.Find(Binding.AxisName);
			const float Value = Known != nullptr ? *Known : 0.0f;
			// Stored before the pause test, so the binding's value stays current even when its
			// handler is held back.
			Component->SetAxisBindingValue(Index, Value);
			if (bGamePaused && !Binding.bExecuteWhenPaused)
			{
				continue;
			}
			// The handler may add bindings and move the array, which would leave the Binding
			// reference dangling during its own call.
			const FInputAxisBinding Call = Binding;
			Call.Execute(Value);
			if (!IsValid(Component))
			{
				break;
			}
		}
	}

	// Cleared only after the axis values were computed, otherwise a key pressed and released
	// within one frame would count as 0.
	for (TPair<FKey, FKeyState>& Pair : KeyStates)
	{
		Pair.Value.bPressedThisFrame = false;
	}
	bProcessing = false;
	bFlushedDuringProcessing = false;
}

// Updates the key's state first and dispatches afterwards, so a handler that asks IsPressed sees
// the state after its event. Events that do not fit the state, such as a release of a key that is
// not down, return early and reach no handler.
void UPlayerInput::ApplyAndDispatch(const FQueuedEvent& Event, const TArray<UInputComponent*>& Stack, bool bGamePaused)
{
	{
		// The reference is dropped before any handler runs: handlers may add key states.
		FKeyState& State = KeyStates.FindOrAdd(Event.Key);
		switch (Event.Event)
		{
			case IE_Axis:
				if (Event.Key.IsGamepadKey())
				{
					State.AxisValue = Event.Amount;
				}
				else
				{
					State.AxisAccumulator += Event.Amount;
				}
				// Axis events end here; bindings see them later, as the value of an axis name.
				return;
			case IE_Pressed:
			case IE_DoubleClick:
				if (State.bDown)
				{
					// A key cannot go down twice; a second press without a release is noise.
					if (Event.Event == IE_Pressed)
					{
						return;
					}
					// A double click on a held key leaves the state alone but still goes to the
					// double click bindings. On a key that is up it counts as the press, yet
					// bindings for IE_Pressed are not called for it.
					break;
				}
				State.bDown = true;
				State.bPressedThisFrame = true;
				State.PressedAmount = Event.Amount;
				break;
			case IE_Released:
				if (!State.bDown)
				{
					// Released after a flush (or never pressed): handlers already saw the key end.
					return;
				}
				// PressedAmount and bPressedThisFrame stay set, which lets ComputeKeyValue still
				// count a quick tap.
				State.bDown = false;
				break;
			case IE_Repeat:
				if (!State.bDown)
				{
					return;
				}
				break;
		}
	}

	const TArray<FName>* MappedNames = ActionNamesByKey.Find(Event.Key);
	if (MappedNames == nullptr)
	{
		return;
	}
	// Names and bindings are both copied before the first call, since a handler may rebuild the
	// maps or change the binding arrays. The set of calls for this event is thus fixed in advance.
	// No component consumes the event: matching bindings of every valid component in the stack are
	// collected.
	const TArray<FName> Names = *MappedNames;
	TArray<FInputActionBinding> Calls;
	for (UInputComponent* Component : Stack)
	{
		if (!IsValid(Component))
		{
			continue;
		}
		for (const FInputActionBinding& Binding : Component->GetActionBindings())
		{
			if (Binding.KeyEvent == Event.Event && Names.Contains(Binding.ActionName)
				&& (!bGamePaused || Binding.bExecuteWhenPaused))
			{
				Calls.Add(Binding);
			}
		}
	}
	for (const FInputActionBinding& Call : Calls)
	{
		Call.Execute();
	}
}

float UPlayerInput::ComputeKeyValue(const FKey& Key, const FKeyState& State) const
{
	if (Key.IsAxis1D())
	{
		return State.AxisValue;
	}
	return State.bDown || State.bPressedThisFrame ? State.PressedAmount : 0.0f;
}

float UPlayerInput::ComputeAxisValue(FName AxisName) const
{
	const TArray<FInputAxisKeyMapping>* Mappings = AxisMappingsByName.Find(AxisName);
	if (Mappings == nullptr)
	{
		return 0.0f;
	}
	float Value = 0.0f;
	// Opposite keys cancel out: with scales 1 and -1, both held at amount 1, the sum is 0. Keys
	// that never had an event have no state and add nothing.
	for (const FInputAxisKeyMapping& Mapping : *Mappings)
	{
		if (const FKeyState* State = KeyStates.Find(Mapping.Key))
		{
			Value += ComputeKeyValue(Mapping.Key, *State) * Mapping.Scale;
		}
	}
	return Value;
}

// After a flush, the later release of a key that is physically still held finds bDown false and is
// ignored. Events a handler queues after flushing are kept for the next processing.
void UPlayerInput::FlushPressedKeys()
{
	for (TPair<FKey, FKeyState>& Pair : KeyStates)
	{
		Pair.Value = FKeyState();
	}
	for (TPair<FName, float>& Pair : LastAxisValues)
	{
		Pair.Value = 0.0f;
	}
	QueuedEvents.Reset();
	if (bProcessing)
	{
		bFlushedDuringProcessing = true;
	}
}

bool UPlayerInput::IsPressed(FKey Key) const
{
	const FKeyState* State = KeyStates.Find(Key);
	return State != nullptr && State->bDown;
}

float UPlayerInput::GetKeyValue(FKey Key) const
{
	const FKeyState* State = KeyStates.Find(Key);
	if (State == nullptr)
	{
		return 0.0f;
	}
	// Unlike ComputeKeyValue this ignores bPressedThisFrame, so an axis handler can see 0 here for
	// a tapped key whose axis value is not 0.
	return Key.IsAxis1D() ? State->AxisValue : (State->bDown ? State->PressedAmount : 0.0f);
}

float UPlayerInput::GetAxisValue(FName AxisName) const
{
	const float* Value = LastAxisValues.Find(AxisName);
	return Value != nullptr ? *Value : 0.0f;
}
