#include "Korvanthel/World/KVGameMode.h"

void AKVGameMode::Interact() {}
