#pragma once

// Enemy steering without a navigation mesh: plans over the live collision of the level (its blocks and props)
// with a small visibility graph of ramp points and obstacle corners. Game thread only; centimetres, seconds.
// Every distance is a multiple of H, the player's mech's height unit, read on each call.

#include "Core/Vector.h"
#include "Korvanthel/World/KVSpatial.h"

class AKVEnemy;

// The horizontal unit vector (Z = 0) the enemy should walk along this frame toward Target (straight when the
// segment is walkable, else toward the first waypoint of its path), or zero when it should stand still: no game
// mode of the game or no mech, a non-finite target, no floor under the target, or no walkable route. Updates
// the enemy's NavGoal, NavPath, ReplanSeconds and bNavTraceLogged; a target without a floor changes nothing.
FVector ComputeNavigationDirection(AKVEnemy* Enemy, const FVector& Target, float DeltaSeconds);

namespace KVNavigation
{
// The same with a chosen way of leaving characters out of the queries: Flag (what the game uses) skips every
// pawn; ExplicitList puts the enemy, the mech and every live enemy of the game mode on the ignore list.
FVector ComputeNavigationDirectionFiltered(KVSpatial::EPawnFilter Filter, AKVEnemy* Enemy, const FVector& Target,
	float DeltaSeconds);
} // namespace KVNavigation
