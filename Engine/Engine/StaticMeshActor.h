#pragma once

// AStaticMeshActor: an actor that is one static mesh component ("StaticMeshComponent0", its root).
// The component starts without a mesh, movable, with the "BlockAll" profile.

#include "Engine/Actor.h"

class UStaticMeshComponent;

class AStaticMeshActor : public AActor
{
	DECLARE_CLASS(AStaticMeshActor, AActor)

public:
	AStaticMeshActor();

	UStaticMeshComponent* GetStaticMeshComponent() const { return StaticMeshComponent; }

private:
	UStaticMeshComponent* StaticMeshComponent = nullptr;
};
