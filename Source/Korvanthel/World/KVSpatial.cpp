/*
 * Answers questions of sight and reach with cheap tests first and a single visibility trace last.
 * The range and same-floor predicates check their numbers and distances, then hand the line to
 * HasClearLineFiltered, which checks the source and both line ends and owns the trace. The global
 * functions pass their arguments on with the Flag filter, so both filters share all code except
 * the step that leaves pawns out. The command-line switch adds log lines and does not change an
 * answer.
 */
#include "Korvanthel/World/KVSpatial.h"

#include "Core/Box.h"
#include "Core/CommandLine.h"
#include "Core/Logging.h"
#include "Core/MathUtility.h"
#include "Core/Parse.h"
#include "Core/String.h"
#include "Engine/Actor.h"
#include "Engine/ActorIterator.h"
#include "Engine/CollisionQueryParams.h"
#include "Engine/HitResult.h"
#include "Engine/Pawn.h"
#include "Engine/PrimitiveComponent.h"
#include "Engine/World.h"

namespace
{
constexpr float SameFloorBandHeightUnits = 0.8f; // how far above or below the source a point may lie

bool IsLiveActor(const AActor* Actor)
{
	return IsValid(Actor) && Actor->GetWorld() != nullptr;
}

FString NameOrNone(const UObject* Object)
{
	return Object != nullptr ? Object->GetName() : FString(TEXT("None"));
}

// The two lines of a blocked trace; the second only when the hit names a component.
void LogBlockedLine(const AActor* Source, const AActor* Target, const FVector& From, const FVector& To,
	const FHitResult& Hit)
{
	const AActor* HitActor = Hit.GetActor();
	const UPrimitiveComponent* HitComponent = Hit.GetComponent();
	UE_LOG(LogTemp, Display, TEXT("KV_SPATIAL_BLOCK Source=%s Target=%s Hit=%s Component=%s From=%s To=%s Impact=%s"),
		*NameOrNone(Source), *NameOrNone(Target), *NameOrNone(HitActor), *NameOrNone(HitComponent), *From.ToString(),
		*To.ToString(), *Hit.ImpactPoint.ToString());
	if (HitComponent == nullptr)
	{
		return;
	}
	const FBox& Bounds = HitComponent->GetBounds();
	// Invalid bounds are logged as zero vectors. The "Bounds=" field carries the box centre, not
	// its corners.
	const FVector Origin = Bounds.IsValid() ? Bounds.GetCenter() : FVector::ZeroVector;
	const FVector Extent = Bounds.IsValid() ? Bounds.GetExtent() : FVector::ZeroVector;
	const FString Path = HitActor != nullptr ? HitActor->GetPathName() : FString(TEXT("None"));
	// A hit without an actor also logs 0 for both flags; "Path=None" tells it apart from an actor
	// whose collision is off.
	const int32 ActorCollision = HitActor != nullptr && HitActor->GetActorEnableCollision() ? 1 : 0;
	const int32 Destroying = HitActor != nullptr && HitActor->IsActorBeingDestroyed() ? 1 : 0;
	UE_LOG(LogTemp, Display,
		TEXT("KV_SPATIAL_SHAPE Path=%s Collision=%d ActorCollision=%d Bounds=%s Extent=%s Destroying=%d"), *Path,
		static_cast<int32>(HitComponent->GetCollisionEnabled()), ActorCollision, *Origin.ToString(), *Extent.ToString(),
		Destroying);
}
} // namespace

namespace KVSpatial
{
bool HasClearLineFiltered(EPawnFilter Filter, const AActor* Source, const FVector& From, const FVector& To,
	const AActor* Target, bool bIgnorePawns)
{
	if (!IsLiveActor(Source) || From.ContainsNaN() || To.ContainsNaN())
	{
		return false;
	}
	const UWorld* World = Source->GetWorld();
	FCollisionQueryParams Params;
	Params.AddIgnoredActor(Source);
	// The range predicate ends its line at the target's own location, so the target's shapes would
	// otherwise count as obstacles.
	Params.AddIgnoredActor(Target);
	if (bIgnorePawns)
	{
		if (Filter == EPawnFilter::Flag)
		{
			// Every shape of an APawn actor is flagged a pawn's, so the flag skips exactly the shapes the walk
			// below would list, without checking a list per shape.
			Params.bIgnorePawns = true;
		}
		else
		{
			for (TActorIterator<APawn> It(World); It; ++It)
			{
				Params.AddIgnoredActor(*It);
			}
		}
	}
	FHitResult Hit;
	const bool bBlocked = World->LineTraceSingleByChannel(Hit, From, To, ECC_Visibility, Params);
	if (bBlocked && FParse::Param(FCommandLine::Get(), TEXT("KRVLSpatialTest")))
	{
		LogBlockedLine(Source, Target, From, To, Hit);
	}
	return !bBlocked;
}

bool IsWithinRangeAndVisibleFiltered(EPawnFilter Filter, const AActor* Source, const FVector& Point,
	const AActor* Target, float Range)
{
	if (!IsLiveActor(Target) || !FMath::IsFinite(Range) || !(Range > 0.0f))
	{
		return false;
	}
	const FVector TargetLocation = Target->GetActorLocation();
	const float RangeSquared = Range * Range;
	// Comparing squares avoids a root, and >= keeps the limit itself out: with Range 500, a target
	// exactly 500 away gives 250000 >= 250000 and is refused. A NaN in Point makes this comparison
	// false and is refused by the line check instead, as is a dead Source.
	if (FVector::DistSquared(Point, TargetLocation) >= RangeSquared)
	{
		return false;
	}
	return HasClearLineFiltered(Filter, Source, Point, TargetLocation, Target, true);
}

bool IsReachableSameFloorFiltered(EPawnFilter Filter, const AActor* Source, const FVector& Point, float HeightUnit,
	float Factor, const AActor* Target)
{
	if (!IsLiveActor(Source) || !FMath::IsFinite(HeightUnit) || !(HeightUnit > 0.0f) || !FMath::IsFinite(Factor)
		|| !(Factor > 0.0f))
	{
		return false;
	}
	const FVector Location = Source->GetActorLocation();
	const FVector Delta = Point - Location;
	// A NaN in either location carries over into Delta. Both distance tests below refuse only when
	// their comparison is true, which it never is for NaN, so it has to be caught here.
	if (Delta.ContainsNaN())
	{
		return false;
	}
	const float Reach = HeightUnit * Factor;
	if (Delta.Size2D() >= Reach)
	{
		return false;
	}
	const float Band = SameFloorBandHeightUnits * HeightUnit;
	// The height limit is inclusive while the horizontal one is not. With HeightUnit 100 and
	// Factor 2, Reach is 200 and Band 80: a point 199 away and 80 up goes on to the trace, one 200
	// away or 81 up is refused.
	if (FMath::Abs(Delta.Z) > Band)
	{
		return false;
	}
	return HasClearLineFiltered(Filter, Source, Location, Point, Target, true);
}
} // namespace KVSpatial

bool HasClearLine(const AActor* Source, const FVector& From, const FVector& To, const AActor* Target, bool bIgnorePawns)
{
	return KVSpatial::HasClearLineFiltered(KVSpatial::EPawnFilter::Flag, Source, From, To, Target, bIgnorePawns);
}

bool IsWithinRangeAndVisible(const AActor* Source, const FVector& Point, const AActor* Target, float Range)
{
	return KVSpatial::IsWithinRangeAndVisibleFiltered(KVSpatial::EPawnFilter::Flag, Source, Point, Target, Range);
}

bool IsReachableSameFloor(const AActor* Source, const FVector& Point, float HeightUnit, float Factor,
	const AActor* Target)
{
	return KVSpatial::IsReachableSameFloorFiltered(KVSpatial::EPawnFilter::Flag, Source, Point, HeightUnit, Factor,
		Target);
}
