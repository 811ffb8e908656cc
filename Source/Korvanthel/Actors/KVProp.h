#pragma once

// AKVProp: an objective, loot or cover prop of an expedition.
// Registered in "/Script/Korvanthel" at module start-up.

#include "Engine/Actor.h"

class AKVProp : public AActor
{
	DECLARE_CLASS(AKVProp, AActor)

public:
	AKVProp() = default;
};
