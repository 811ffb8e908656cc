/*
 * Builds the mesh actor around one component, made as a default subobject, marked movable and set
 * as the root that places the actor.
 */
#include "Engine/StaticMeshActor.h"

#include "CoreUObject/Reflection.h"
#include "Engine/StaticMeshComponent.h"

BEGIN_CLASS(AStaticMeshActor, "/Script/Engine")
FIELD_NOSAVE(StaticMeshComponent)
END_CLASS()

AStaticMeshActor::AStaticMeshActor()
{
	StaticMeshComponent = CreateDefaultSubobject<UStaticMeshComponent>(FName(TEXT("StaticMeshComponent0")));
	StaticMeshComponent->SetMobility(EComponentMobility::Movable);
	SetRootComponent(StaticMeshComponent);
}
