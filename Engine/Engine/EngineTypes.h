#pragma once

// Small enumerations shared by actors, components and the collision and render modules.
// Collision channels and enabled states keep the engine's numbering because the game stores and compares them.

#include "Core/CoreTypes.h"

// Why an actor's play ends; EndPlay receives it.
enum class EEndPlayReason : uint8
{
	Destroyed,        // Destroy was called
	LevelTransition,  // the world is torn down for another level
	RemovedFromWorld, // the world ends without a quit (tests tearing a world down)
	Quit,             // the process is quitting
};

// Whether a primitive takes part in collision queries and physics.
namespace ECollisionEnabled
{
enum Type : uint8
{
	NoCollision = 0,
	QueryOnly = 1,
	PhysicsOnly = 2,
	QueryAndPhysics = 3,
};
} // namespace ECollisionEnabled

// Trace and object channels, numbered as the game expects; it queries Pawn (2) and Visibility (3). The
// collision scene keeps one bit per channel, so there are at most eight.
enum ECollisionChannel : int32
{
	ECC_WorldStatic = 0,
	ECC_WorldDynamic = 1,
	ECC_Pawn = 2,
	ECC_Visibility = 3,
	ECC_Camera = 4,
	ECC_PhysicsBody = 5,
	ECC_MAX = 8,
};

enum ECollisionResponse : uint8
{
	ECR_Ignore = 0,
	ECR_Overlap = 1,
	ECR_Block = 2,
};

// Whether a scene component may move after the level starts; render hint only here.
namespace EComponentMobility
{
enum Type : uint8
{
	Static = 0,
	Stationary = 1,
	Movable = 2,
};
} // namespace EComponentMobility
