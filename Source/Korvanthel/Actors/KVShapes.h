#pragma once

// The shared look of every visible block: an engine basic shape tinted through one material's vector parameter
// "Tint", and the choice between the prototype assets and the technical samples ("Consolidation").

#include "Core/CoreTypes.h"
#include "Core/LinearColor.h"
#include "Core/String.h"
#include "Core/Vector.h"

class UObject;
class UStaticMeshComponent;
class UWorld;

// Sets Component's mesh to "/Engine/BasicShapes/<Shape>.<Shape>" (with technical samples, a component named
// "Part_..." takes the armour sample mesh when it loads), its relative scale to Scale, and a dynamic instance of
// the prototype material (else the basic-shape material) with "Tint" = Color into slot 0. Nothing for a null
// component; when neither material loads the block keeps its mesh's default material.
void ConfigureShapeMesh(UStaticMeshComponent* Component, const FString& Shape, const FLinearColor& Color,
	const FVector& Scale);

// False without the game's game instance or profile; the run's TechnicalSamples while the run is active, else the
// preference.
bool UseTechnicalSamples(const UObject* Context);

// The world an actor, a component or an object inside an actor belongs to; nullptr when there is none.
UWorld* FindWorldOfContext(const UObject* Context);

// The linear colour of an element (clamped to 0..5): Tierra brown, Aire mint, Agua blue, Fuego red, Luz yellow,
// Sombra violet.
FLinearColor ElementColor(int32 Element);
