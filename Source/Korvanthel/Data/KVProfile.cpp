#include "Korvanthel/Data/KVProfile.h"

#include "CoreUObject/ObjectDuplication.h"
#include "CoreUObject/Reflection.h"

KV_BEGIN_CLASS(UKVProfile, "/Script/Korvanthel")
KV_FIELD(Format)
KV_FIELD(BalanceVersion)
KV_FIELD(Sequence)
KV_FIELD(CriticalEpoch)
KV_FIELD(InitialGranted)
KV_FIELD(Loadout)
KV_FIELD(Pieces)
KV_FIELD(Mods)
KV_FIELD(Resources)
KV_FIELD(Recipes)
KV_FIELD(Families)
KV_FIELD(Orders)
KV_FIELD(ResolvedRuns)
KV_FIELD(Run)
KV_FIELD(QaClockOffset)
KV_FIELD(MaxObservedUtc)
KV_FIELD(Sensitivity)
KV_FIELD(InvertY)
KV_FIELD(ReducedMotion)
KV_END_CLASS()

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
	return DuplicateProfile(ProfileRef.Get(), Outer);
}
