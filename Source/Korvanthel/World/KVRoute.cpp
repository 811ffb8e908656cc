#include "Korvanthel/World/KVRoute.h"

#include "Core/MathUtility.h"
#include "Core/Crc.h"
#include "Core/RandomStream.h"

#include <utility>

namespace
{
constexpr float QuarterTurnDeg = 90.0f;
constexpr int32 QuarterTurnsPerCircle = 4;
constexpr int32 StyleCount = 3;        // layout styles 0..2
constexpr int32 SideSectorChoices = 3; // 0, 1 or 2 side sectors
constexpr int32 TurnChoices = 2;       // a quarter turn toward negative or positive yaw
constexpr int32 SideBaseSectors[KVRoute::MaxSideSectorCount] = {2, 6};

// Sectors 3, 5 and 7 may turn; sectors 1, 3 and 5 are ramps between their neighbours' heights.
bool IsTurnSector(int32 Index)
{
	return Index == 3 || Index == 5 || Index == 7;
}

bool IsRampSector(int32 Index)
{
	return Index == 1 || Index == 3 || Index == 5;
}

// True when Point is at least the spacing away (squared, in the X/Y plane) from every sector centre in Chunks.
bool IsClearOfSectors(const TArray<FKVChunk>& Chunks, const FVector& Point, double MinSpacingSquared)
{
	for (const FKVChunk& Chunk : Chunks)
	{
		if (FVector::DistSquared2D(Chunk.Center, Point) < MinSpacingSquared)
		{
			return false;
		}
	}
	return true;
}

// The pitch of ramp sector Index: the rise between its two neighbours over one sector length, in float.
float ComputeRampSlopeDeg(int32 Index, float HeightUnit, float SectorLength)
{
	const float Rise = (KVRoute::MainSectorLevelsInH[Index + 1] - KVRoute::MainSectorLevelsInH[Index - 1]) * HeightUnit;
	return FMath::RadiansToDegrees(FMath::Atan(Rise / SectorLength));
}

struct FRouteAttempt
{
	TArray<FKVChunk> Chunks; // the ten main sectors in order
	bool bSound = true;      // no two centres closer than the spacing
};

// One attempt from a fresh stream. The spacing test never stops the loop, so the draws of a failed attempt stay
// in the same order as those of a sound one. The stream is left after the last main-sector draw.
FRouteAttempt RunAttempt(FRandomStream& Stream, bool bMayTurn, float HeightUnit, float SectorLength,
	double MinSpacingSquared)
{
	FRouteAttempt Attempt;
	Attempt.Chunks.Reserve(KVRoute::MainSectorCount + KVRoute::MaxSideSectorCount);
	double X = 0.0;
	double Y = 0.0;
	int32 QuarterTurns = 0;
	for (int32 Index = 0; Index < KVRoute::MainSectorCount; ++Index)
	{
		if (bMayTurn && IsTurnSector(Index))
		{
			const bool bTurnPositive = Stream.RandHelper(TurnChoices) != 0;
			QuarterTurns = (QuarterTurns + (bTurnPositive ? 1 : QuarterTurnsPerCircle - 1)) % QuarterTurnsPerCircle;
		}
		const float YawDeg = QuarterTurnDeg * static_cast<float>(QuarterTurns);
		if (Index > 0)
		{
			const FVector Heading = GetRouteHeading(YawDeg);
			X += static_cast<double>(SectorLength) * Heading.X;
			Y += static_cast<double>(SectorLength) * Heading.Y;
		}
		const float Z = KVRoute::MainSectorLevelsInH[Index] * HeightUnit;
		const FVector Center(X, Y, static_cast<double>(Z));
		if (!IsClearOfSectors(Attempt.Chunks, Center, MinSpacingSquared))
		{
			Attempt.bSound = false;
		}

		FKVChunk& Chunk = Attempt.Chunks.AddDefaulted_GetRef();
		Chunk.Style = Stream.RandHelper(StyleCount);
		Chunk.Slope = IsRampSector(Index) ? ComputeRampSlopeDeg(Index, HeightUnit, SectorLength) : 0.0f;
		Chunk.Center = Center;
		Chunk.Yaw = YawDeg;
		Chunk.Optional = false;
	}
	return Attempt;
}

// Side sectors beside main sectors 2 and 6: one sector length along the base's Yaw + 90, at the base's height.
// Each candidate draws its style even when the spacing test rejects it.
void AddSideSectors(TArray<FKVChunk>& Chunks, FRandomStream& Stream, float SectorLength, double MinSpacingSquared)
{
	const int32 SideCount = Stream.RandHelper(SideSectorChoices);
	for (int32 SideIndex = 0; SideIndex < SideCount; ++SideIndex)
	{
		const FKVChunk Base = Chunks[SideBaseSectors[SideIndex]];
		const FVector Heading = GetRouteHeading(Base.Yaw + QuarterTurnDeg);
		const FVector Candidate(Base.Center.X + static_cast<double>(SectorLength) * Heading.X,
			Base.Center.Y + static_cast<double>(SectorLength) * Heading.Y, Base.Center.Z);
		const int32 Style = Stream.RandHelper(StyleCount);
		if (!IsClearOfSectors(Chunks, Candidate, MinSpacingSquared))
		{
			continue;
		}
		FKVChunk& Side = Chunks.AddDefaulted_GetRef();
		Side.Center = Candidate;
		Side.Yaw = Base.Yaw;
		Side.Slope = 0.0f;
		Side.Style = Style;
		Side.Optional = true;
	}
}
} // namespace

TArray<FKVChunk> GenerateRoute(int32 Seed, float HeightUnit, bool& bOutFallback, int32 AttemptBudget)
{
	bOutFallback = false;
	if (!FMath::IsFinite(HeightUnit) || HeightUnit <= 0.0f || AttemptBudget < 0
		|| AttemptBudget > KVRoute::MaxAttemptBudget)
	{
		return TArray<FKVChunk>();
	}
	const float SectorLength = KVRoute::SectorLengthInH * HeightUnit;
	const float MinSpacingSquared = KVRoute::MinSpacingSquaredInH2 * HeightUnit * HeightUnit;
	// Past about 1.6e18 the spacing overflows and the straight layout would fail its own test or hold
	// infinite centres; such a scale has no route.
	if (!FMath::IsFinite(MinSpacingSquared))
	{
		return TArray<FKVChunk>();
	}

	for (int32 AttemptIndex = 0; AttemptIndex <= AttemptBudget; ++AttemptIndex)
	{
		const uint32 AttemptSeed =
			static_cast<uint32>(Seed) + KVRoute::AttemptSeedStep * static_cast<uint32>(AttemptIndex);
		FRandomStream Stream(static_cast<int32>(AttemptSeed));
		const bool bStraight = AttemptIndex == AttemptBudget;
		FRouteAttempt Attempt = RunAttempt(Stream, !bStraight, HeightUnit, SectorLength, MinSpacingSquared);
		if (!Attempt.bSound)
		{
			continue;
		}
		if (bStraight)
		{
			bOutFallback = true;
			return std::move(Attempt.Chunks);
		}
		AddSideSectors(Attempt.Chunks, Stream, SectorLength, MinSpacingSquared);
		return std::move(Attempt.Chunks);
	}
	return TArray<FKVChunk>();
}

int32 GetRouteSeed(int32 RunSeed, int32 RouteVariant)
{
	switch (RouteVariant)
	{
		case 1:
			return RunSeed ^ KVRoute::Variant1SeedMask;
		case 2:
			return RunSeed ^ KVRoute::Variant2SeedMask;
		default:
			return RunSeed;
	}
}

FString FormatRouteFingerprintText(const TArray<FKVChunk>& Chunks)
{
	FString Text;
	for (const FKVChunk& Chunk : Chunks)
	{
		Text += FString::Printf(TEXT("%.1f,%.1f,%.1f:%.1f:%.2f:%d:%d;"), Chunk.Center.X, Chunk.Center.Y, Chunk.Center.Z,
			static_cast<double>(Chunk.Yaw), static_cast<double>(Chunk.Slope), Chunk.Style, Chunk.Optional ? 1 : 0);
	}
	return Text;
}

FString RouteFingerprint(const TArray<FKVChunk>& Chunks)
{
	const uint32 Crc = FCrc::StrCrc32(*FormatRouteFingerprintText(Chunks));
	return FString::Printf(TEXT("%08x"), Crc);
}

FVector GetRouteHeading(double YawDeg)
{
	double SinYaw = 0.0;
	double CosYaw = 0.0;
	FMath::SinCos(&SinYaw, &CosYaw, FMath::DegreesToRadians(YawDeg));
	return FVector(CosYaw, SinYaw, 0.0);
}

FVector GetChunkFloorPoint(const FKVChunk& Chunk, double OffsetX, double OffsetY)
{
	const double OffsetZ = OffsetX * FMath::Tan(FMath::DegreesToRadians(static_cast<double>(Chunk.Slope)));
	const FVector Heading = GetRouteHeading(Chunk.Yaw);
	return Chunk.Center
		+ FVector(OffsetX * Heading.X - OffsetY * Heading.Y, OffsetX * Heading.Y + OffsetY * Heading.X, OffsetZ);
}
