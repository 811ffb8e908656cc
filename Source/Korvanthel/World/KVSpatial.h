#pragma once

// The spatial predicates behind every question of reach and sight: a line of sight is one line trace on the
// visibility channel, and pawns never block it. Stateless, game thread only; points are world centimetres,
// distances are handed in as multiples of H (the mech's height unit). Every refusal answers false without a trace.

#include "Core/Vector.h"

class AActor;

// True when nothing blocks the line From -> To on the visibility channel. Source and Target (may be null) are
// never obstacles; with bIgnorePawns no pawn is. False for a missing, destroyed or world-less source and for
// non-finite points. Under -KRVLSpatialTest a blocked line logs "KV_SPATIAL_BLOCK" and "KV_SPATIAL_SHAPE".
bool HasClearLine(const AActor* Source, const FVector& From, const FVector& To, const AActor* Target,
	bool bIgnorePawns);

// True when Target's location lies strictly closer than Range to Point (3-D) and the line from Point to it is
// clear (pawns ignored). False for a missing or destroyed target and for a range that is not a positive finite
// number; Source only owns the line.
bool IsWithinRangeAndVisible(const AActor* Source, const FVector& Point, const AActor* Target, float Range);

// True when Point lies horizontally strictly closer than HeightUnit x Factor to Source's location, at most
// 0.8 x HeightUnit above or below it, and the line from Source's location to Point is clear (pawns ignored).
// False for a missing or destroyed source and for HeightUnit or Factor that is not a positive finite number.
bool IsReachableSameFloor(const AActor* Source, const FVector& Point, float HeightUnit, float Factor,
	const AActor* Target);

namespace KVSpatial
{
// How a line of sight leaves the pawns out. The predicates use Flag; ExplicitList walks every pawn of the world
// into the ignore list on each call, and stays for the tests and the benchmark that prove both agree.
enum class EPawnFilter : uint8
{
	Flag,
	ExplicitList,
};

// The predicates above with a chosen pawn filter.
bool HasClearLineFiltered(EPawnFilter Filter, const AActor* Source, const FVector& From, const FVector& To,
	const AActor* Target, bool bIgnorePawns);
bool IsWithinRangeAndVisibleFiltered(EPawnFilter Filter, const AActor* Source, const FVector& Point,
	const AActor* Target, float Range);
bool IsReachableSameFloorFiltered(EPawnFilter Filter, const AActor* Source, const FVector& Point, float HeightUnit,
	float Factor, const AActor* Target);
} // namespace KVSpatial
