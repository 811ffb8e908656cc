#include "Korvanthel/World/KVGameMode.h"

#include "Core/Logging.h"
#include "Engine/World.h"

#include "Korvanthel/Actors/KVEnemy.h"

AKVEnemy* AKVGameMode::SpawnEnemy(const FKVEnemyState& Record)
{
	UWorld* World = GetWorld();
	// The world always spawns, whatever the new actor overlaps; the record's place is kept as it is.
	AKVEnemy* Enemy = World != nullptr ? World->SpawnActor<AKVEnemy>(Record.Location, Record.Rotation) : nullptr;
	if (Enemy == nullptr)
	{
		UE_LOG(LogTemp, Error, TEXT("The game mode could not spawn enemy %d"), Record.Id);
		return nullptr;
	}
	Enemy->ApplyEnemyState(Record);
	Enemies.Add(Enemy);
	return Enemy;
}
