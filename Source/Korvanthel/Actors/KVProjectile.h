#pragma once

// AKVProjectile: a projectile of the mech or of an enemy.
// Registered in "/Script/Korvanthel" at module start-up.

#include "Engine/Actor.h"

class AKVProjectile : public AActor
{
	DECLARE_CLASS(AKVProjectile, AActor)

public:
	AKVProjectile() = default;
};
