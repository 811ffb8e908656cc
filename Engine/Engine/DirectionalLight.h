#pragma once

// ADirectionalLight: an actor that is one directional light component ("LightComponent0", its root); the
// light shines along the actor's forward vector.

#include "Engine/Actor.h"

class UDirectionalLightComponent;

class ADirectionalLight : public AActor
{
	DECLARE_CLASS(ADirectionalLight, AActor)

public:
	ADirectionalLight();

	UDirectionalLightComponent* GetComponent() const { return LightComponent; }
	UDirectionalLightComponent* GetLightComponent() const { return LightComponent; }

private:
	UDirectionalLightComponent* LightComponent = nullptr;
};
