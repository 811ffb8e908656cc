#include "Engine/PawnMovementComponent.h"

#include "CoreUObject/Reflection.h"
#include "Engine/Pawn.h"

KV_BEGIN_CLASS(UPawnMovementComponent, "/Script/Engine")
KV_END_CLASS()

APawn* UPawnMovementComponent::GetPawnOwner() const
{
	return Cast<APawn>(GetOwner());
}
