#pragma once

// FKVMutationCase: one named single-field corruption of a profile copy, and the state-validation check's table
// of them. A mutation changes the profile handed to it in place; one whose record is missing changes nothing
// (FindMissingRecord names the record, so the check can say why its case failed).

#include "Core/Array.h"
#include "Core/Function.h"
#include "Core/String.h"

class UKVProfile;

struct FKVMutationCase
{
	FString Name;                        // the recorded case is "state_reject_" + Name
	TFunction<void(UKVProfile&)> Mutate; // a plain function, or a closure over one float NaN or one double +inf
};

// The 35 cases in table order, built anew on every call: the player's state, the first objective, enemy, prop
// and shot, the loot prop (the run's last prop), the run's timers and indices, the second sector, and an order
// whose end lies at +infinity.
TArray<FKVMutationCase> BuildStateMutationCases();

// The record a case of that name works on when Profile lacks it ("first objective", "second sector", ...), else
// empty.
FString FindMissingRecord(const FString& CaseName, const UKVProfile& Profile);
