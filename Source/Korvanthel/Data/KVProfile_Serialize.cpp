/*
 * Saves with bNameWireActive set go through a name archive with a cache; everything else
 * serializes directly.
 */
#include "Korvanthel/Data/KVProfile.h"

#include "Korvanthel/Data/KVSaveNameArchive.h"

void UKVProfile::Serialize(FArchive& Ar)
{
	if (!Ar.IsSaving() || !bNameWireActive)
	{
		Super::Serialize(Ar);
		return;
	}
	FKVSaveNameArchive Names(Ar, &NameWireCache, FKVSaveNameArchive::UsesCacheFor(Ar));
	Super::Serialize(Names);
}
