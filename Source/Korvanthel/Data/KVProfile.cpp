/*
 * Registers the profile's fields for reflection, and creates or copies profiles through the
 * engine's object functions.
 */
#include "Korvanthel/Data/KVProfile.h"

#include "CoreUObject/ObjectDuplication.h"
#include "CoreUObject/Reflection.h"

// A member without a FIELD line here stays out of saves and duplicates, as the two name-cache
// members do.
BEGIN_CLASS(UKVProfile, "/Script/Korvanthel")
FIELD(Format)
FIELD(BalanceVersion)
FIELD(Sequence)
FIELD(CriticalEpoch)
FIELD(InitialGranted)
FIELD(Loadout)
FIELD(Pieces)
FIELD(Mods)
FIELD(Resources)
FIELD(Recipes)
FIELD(Families)
FIELD(Orders)
FIELD(ResolvedRuns)
FIELD(Run)
FIELD(QaClockOffset)
FIELD(MaxObservedUtc)
FIELD(Sensitivity)
FIELD(InvertY)
FIELD(ReducedMotion)
END_CLASS()

UKVProfile* NewProfileObject(UObject* Outer)
{
	return NewObject<UKVProfile>(Outer);
}

UKVProfile* DuplicateProfile(const UKVProfile* Profile, UObject* Outer)
{
	if (Profile == nullptr)
	{
		return nullptr;
	}
	return DuplicateObject<UKVProfile>(Profile, Outer);
}

UKVProfile* DuplicateProfileRef(const TObjectPtr<UKVProfile>& ProfileRef, UObject* Outer)
{
	// An empty reference yields null here, which DuplicateProfile's own check handles.
	return DuplicateProfile(ProfileRef.Get(), Outer);
}
