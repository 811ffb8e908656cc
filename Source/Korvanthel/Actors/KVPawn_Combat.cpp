#include "Korvanthel/Actors/KVPawn.h"

void AKVPawn::OnMelee() {}

void AKVPawn::OnLock() {}

void AKVPawn::OnNextTarget() {}

void AKVPawn::OnDefense() {}

void AKVPawn::OnUtility() {}

void AKVPawn::OnRevivePressed() {}

void AKVPawn::TickWeapon(float DeltaSeconds) {}

void AKVPawn::DrawGuardMarker() {}

void AKVPawn::TickDowned(float DeltaSeconds) {}

void AKVPawn::TickLock(float DeltaSeconds) {}
