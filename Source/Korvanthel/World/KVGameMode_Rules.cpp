#include "Korvanthel/World/KVGameMode.h"

void AKVGameMode::Interact() {}

bool AKVGameMode::DropCargo(bool bForced)
{
	return false;
}
