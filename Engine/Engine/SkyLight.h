#pragma once

// ASkyLight: an actor that is one sky light component ("SkyLightComponent0", its root).

#include "Engine/Actor.h"

class USkyLightComponent;

class ASkyLight : public AActor
{
	DECLARE_CLASS(ASkyLight, AActor)

public:
	ASkyLight();

	USkyLightComponent* GetLightComponent() const { return LightComponent; }

private:
	USkyLightComponent* LightComponent = nullptr;
};
