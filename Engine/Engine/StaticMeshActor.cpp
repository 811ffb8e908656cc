#include "Engine/StaticMeshActor.h"

#include "CoreUObject/Reflection.h"
#include "Engine/StaticMeshComponent.h"

KV_BEGIN_CLASS(AStaticMeshActor, "/Script/Engine")
KV_FIELD_NOSAVE(StaticMeshComponent)
KV_END_CLASS()

AStaticMeshActor::AStaticMeshActor()
{
	StaticMeshComponent = CreateDefaultSubobject<UStaticMeshComponent>(FName(TEXT("StaticMeshComponent0")));
	StaticMeshComponent->SetMobility(EComponentMobility::Movable);
	SetRootComponent(StaticMeshComponent);
}
