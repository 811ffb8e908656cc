#include "Korvanthel/Actors/KVPawn.h"

#include "Core/MathUtility.h"
#include "Engine/World.h"

#include "Korvanthel/Persistence/KVGameInstance.h"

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

void AKVPawn::ReceiveDamage(float Amount, int32 Element, const FVector& DirectionToAttacker)
{
	(void)Element;
	(void)DirectionToAttacker;
	State.Health = FMath::Max(State.Health - Amount, 0.0f);
	const UWorld* World = GetWorld();
	UKVGameInstance* Instance = World != nullptr ? Cast<UKVGameInstance>(World->GetGameInstance()) : nullptr;
	if (Instance != nullptr && Instance->Profile != nullptr)
	{
		Instance->Profile->Run.DamageTaken += Amount;
	}
}
