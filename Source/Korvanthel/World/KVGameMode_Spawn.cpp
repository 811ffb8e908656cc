/*
 * Turns a state record into a live prop or projectile and lists it in Props or Shots; without a
 * world or a spawned actor it logs the record's id and returns null, leaving the list as it was.
 */
#include "Korvanthel/World/KVGameMode.h"

#include "Core/Logging.h"
#include "Engine/World.h"

#include "Korvanthel/Actors/KVProjectile.h"
#include "Korvanthel/Actors/KVProp.h"

AKVProp* AKVGameMode::SpawnProp(const FKVPropState& Record)
{
	UWorld* World = GetWorld();
	AKVProp* Prop = World != nullptr ? World->SpawnActor<AKVProp>() : nullptr;
	if (Prop == nullptr)
	{
		UE_LOG(LogTemp, Error, TEXT("The game mode could not spawn prop %d"), Record.Id);
		return nullptr;
	}
	// Restoring comes first, so a prop joins Props already holding its record's state.
	Prop->RestoreState(Record);
	Props.Add(Prop);
	return Prop;
}

AKVProjectile* AKVGameMode::SpawnProjectile(const FKVShotState& Record)
{
	UWorld* World = GetWorld();
	AKVProjectile* Shot = World != nullptr ? World->SpawnActor<AKVProjectile>() : nullptr;
	if (Shot == nullptr)
	{
		UE_LOG(LogTemp, Error, TEXT("The game mode could not spawn projectile %d"), Record.Id);
		return nullptr;
	}
	Shot->RestoreState(Record);
	Shots.Add(Shot);
	return Shot;
}
