#pragma once

// Small helpers the page builders and their handlers share: a button action bound weakly to the controller, the
// name of a fixed table's entry with the catalogue's fallback, and a preference change saved at once with the
// old value put back when the save fails.

#include "Core/Function.h"
#include "Core/String.h"
#include "CoreUObject/WeakObjectPtr.h"

#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/UI/KVController.h"

namespace KVUI
{
// A button action that runs Action on the controller while it still exists (the tree may outlive it).
template <typename FunctionType>
TFunction<void()> OnController(AKVController& Controller, FunctionType Action)
{
	const TWeakObjectPtr<AKVController> Weak(&Controller);
	return [Weak, Action]()
	{
		if (AKVController* Live = Weak.Get())
		{
			Action(*Live);
		}
	};
}

// Names[Index], or "sin datos" for an index outside the table (a damaged stored value never indexes out).
template <int32 Count>
FString FixedName(const TCHAR* const (&Names)[Count], int32 Index)
{
	return Index >= 0 && Index < Count ? FString(Names[Index]) : FString(TEXT("sin datos"));
}

// Field of the working preferences = Value, then SavePreferences; a failed save puts the old value back (the
// save has already restored the confirmed copy; this only repeats it). Returns the save's result.
template <typename ValueType>
bool SetPreferenceOrPutBack(UKVGameInstance& GameInstance, ValueType FKVPreferences::*Field, ValueType Value)
{
	const ValueType Previous = GameInstance.Preferences.*Field;
	GameInstance.Preferences.*Field = Value;
	if (GameInstance.SavePreferences())
	{
		return true;
	}
	GameInstance.Preferences.*Field = Previous;
	return false;
}
} // namespace KVUI
