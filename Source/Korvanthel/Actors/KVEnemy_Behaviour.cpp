#include "Korvanthel/Actors/KVEnemy.h"

#include "Core/MathUtility.h"
#include "Engine/CapsuleComponent.h"
#include "Engine/World.h"

#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/World/KVGameMode.h"

bool AKVEnemy::ApplyDamage(float Amount, int32 AttackerElement, int32 Behavior, bool bMelee, const FVector* HitPoint)
{
	(void)Behavior;
	(void)bMelee;
	(void)HitPoint;
	const UWorld* World = GetWorld();
	if (State.Dead || IsHidden() || World == nullptr || Cast<AKVGameMode>(World->GetAuthGameMode()) == nullptr)
	{
		return false;
	}
	const float Damage = ElementMultiplier(AttackerElement, GetEnemyElement(State.Kind)) * Amount;
	State.Health = FMath::Max(State.Health - Damage, 0.0f);
	State.Dead = State.Health <= 0.0f;
	return State.Dead;
}

FVector AKVEnemy::GetEdgePointTowards(const FVector& Point) const
{
	const FVector Center = GetActorLocation();
	FVector Toward = Point - Center;
	Toward.Z = 0.0;
	const double Radius = GetCapsuleComponent()->GetScaledCapsuleRadius();
	return Center + Toward.GetSafeNormal() * Radius;
}

bool AKVEnemy::IsCoreHit(const FVector& Point) const
{
	return false;
}
