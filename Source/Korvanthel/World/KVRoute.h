#pragma once

// The expedition route: ten main sectors 16 H apart (indices 0..9) followed by up to two side sectors, drawn from
// the run random stream. Distances in centimetres, H is the build's height unit, angles in degrees. Every constant
// and draw order here decides saved layouts: a resumed run or a check that regenerates a route must get the same
// bits, so every heading goes through GetRouteHeading (double precision, degrees to radians).

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/String.h"
#include "Core/Vector.h"

#include "Korvanthel/Data/KVChunk.h"

namespace KVRoute
{
constexpr int32 MainSectorCount = 10;           // main sectors, always at indices 0..9
constexpr int32 MaxSideSectorCount = 2;         // side sectors after the main ones
constexpr int32 MaxAttemptBudget = 20;          // largest accepted attempt budget; also the one deployments use
constexpr uint32 AttemptSeedStep = 7919u;       // attempt d starts its stream at Seed + 7919 d (32-bit wrap-around)
constexpr float SectorLengthInH = 16.0f;        // distance between consecutive main centres, in H
constexpr float MinSpacingSquaredInH2 = 128.0f; // smallest squared centre distance, in H squared (about 11.3 H)
constexpr int32 Variant1SeedMask = 203382;      // route variant 1: run seed XOR this
constexpr int32 Variant2SeedMask = 404297;      // route variant 2: run seed XOR this

// Floor height of each main sector, in H: a climb to 3 H over sectors 0..4, back to 0 by sector 6.
constexpr float MainSectorLevelsInH[MainSectorCount] = {0.0f, 0.75f, 1.5f, 2.25f, 3.0f, 1.5f, 0.0f, 0.0f, 0.0f, 0.0f};
} // namespace KVRoute

// The seeded route. bOutFallback is always written: false, then true only when the straight layout (the attempt
// numbered AttemptBudget, which never turns) was returned; it then holds exactly the ten main sectors. Returns an
// empty array with bOutFallback false when HeightUnit is not finite, not above 0 or so large that the squared
// spacing 128 H^2 overflows a float, or when AttemptBudget is outside 0..20. Otherwise 10 to 12 sectors.
TArray<FKVChunk> GenerateRoute(int32 Seed, float HeightUnit, bool& bOutFallback, int32 AttemptBudget);

// The seed GenerateRoute receives for a run: RunSeed for variant 0, RunSeed XOR 203382 for variant 1,
// RunSeed XOR 404297 for variant 2; any other variant leaves RunSeed unchanged.
int32 GetRouteSeed(int32 RunSeed, int32 RouteVariant);

// Eight lower-case hex digits: the CRC-32 (over UTF-16 units widened to 32-bit little-endian words) of
// "%.1f,%.1f,%.1f:%.1f:%.2f:%d:%d;" per sector (centre x, y, z, Yaw, Slope, Style, Optional). "00000000" when empty.
FString RouteFingerprint(const TArray<FKVChunk>& Chunks);

// The fingerprint's text before the CRC; exposed so tools can show what two differing layouts disagree on.
FString FormatRouteFingerprintText(const TArray<FKVChunk>& Chunks);

// The horizontal unit direction of a heading: (cos Yaw, sin Yaw, 0), computed in double from degrees.
FVector GetRouteHeading(double YawDeg);

// The world point of a local floor offset of a sector: z = OffsetX tan(Slope), then (OffsetX, OffsetY, z) turned
// by the sector's Yaw about +Z and added to its Center. Uses the same heading as the generator.
FVector GetChunkFloorPoint(const FKVChunk& Chunk, double OffsetX, double OffsetY);
