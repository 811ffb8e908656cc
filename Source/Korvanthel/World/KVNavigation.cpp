#include "Korvanthel/World/KVNavigation.h"

#include "Core/Box.h"
#include "Core/CommandLine.h"
#include "Core/Logging.h"
#include "Core/MathUtility.h"
#include "Core/Parse.h"
#include "Core/Quat.h"
#include "Core/String.h"
#include "Engine/CapsuleComponent.h"
#include "Engine/CollisionQueryParams.h"
#include "Engine/CollisionShape.h"
#include "Engine/HitResult.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/StaticMeshComponent.h"
#include "Engine/World.h"
#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/World/KVGameMode.h"

#include <cmath>
#include <limits>

namespace
{
constexpr int32 MaxNavNodes = 50;
constexpr int32 MaxSegmentSamples = 40;
constexpr float ReplanIntervalSeconds = 0.75f;
constexpr double FloorProbeUpHeightUnits = 1.0;   // the floor probe starts H above the point
constexpr double FloorProbeDownHeightUnits = 2.0; // and ends 2 H below it
constexpr double MinFloorNormalZ = 0.67;          // steeper surfaces are not a floor
constexpr double StandingGapCm = 4.0;             // a standing centre is hh + 4 above its floor
constexpr double WalkingCapsuleRadiusScale = 0.98;
constexpr double WalkingCapsuleTopClearanceCm = 3.0; // the walking capsule's half height is hh - 3 (at least r)
constexpr double StepAllowanceHeightUnits = 0.12;    // a segment may rise 0.12 H + 1.05 d
constexpr double StepSlopeAllowance = 1.05;
constexpr double SampleSpacingHeightUnits = 0.6;
constexpr double FloorMismatchHeightUnits = 0.2;
constexpr double LeashHeightUnits = 7.0;          // candidates within 7 H - r of the mech
constexpr int32 LeashExemptRoom = 8;              // the guardian arena
constexpr double ObstacleReachHeightUnits = 10.0; // ramps and obstacles within 10 H
constexpr double ObstacleBandHeightUnits = 0.08;  // a box must reach 0.08 H above the feet
constexpr double CornerGapHeightUnits = 0.1;      // corners stand 0.1 H + r off the box
constexpr double MinRampPitchDeg = 0.1;
constexpr double MaxRampPitchDeg = 48.0;
constexpr double WaypointReachedHeightUnits = 0.18;
constexpr double HorizontalTolerance = 1.e-8;
// Along a pitched basic cube's top face, from just beyond one end to just beyond the other (local units).
constexpr FVector RampLocalPoints[] = {
	FVector(-55.0, 0.0, 50.0),
	FVector(-49.5, 0.0, 50.0),
	FVector(0.0, 0.0, 50.0),
	FVector(49.5, 0.0, 50.0),
	FVector(55.0, 0.0, 50.0),
};

FString NameOrNone(const UObject* Object)
{
	return Object != nullptr ? Object->GetName() : FString(TEXT("None"));
}

// The values of one call, shared by its steps.
class FNavQuery
{
public:
	FNavQuery(AKVEnemy& InEnemy, const AKVGameMode& InMode, KVSpatial::EPawnFilter Filter)
		: Enemy(InEnemy)
		, Mode(InMode)
		, World(*InEnemy.GetWorld())
	{
		H = static_cast<double>(Mode.Robot->Stats.HeightUnit);
		const UCapsuleComponent* Capsule = Enemy.GetCapsuleComponent();
		R = Capsule != nullptr ? static_cast<double>(Capsule->GetScaledCapsuleRadius()) : 0.0;
		HH = Capsule != nullptr ? static_cast<double>(Capsule->GetScaledCapsuleHalfHeight()) : 0.0;
		WalkingCapsule = FCollisionShape::MakeCapsule(WalkingCapsuleRadiusScale * R,
			FMath::Max(HH - WalkingCapsuleTopClearanceCm, R));
		Start = Enemy.GetActorLocation();
		MechLocation = Mode.Robot->GetActorLocation();
		const UKVGameInstance* Instance = Mode.GI;
		bTracing =
			Instance != nullptr && Instance->bAutomation && FParse::Param(FCommandLine::Get(), TEXT("KRVLNavTrace"));
		const bool bTrialScene = Instance != nullptr && Instance->Profile != nullptr && Instance->Profile->Run.Lab
			&& Instance->Profile->Run.TrialScene >= 0;
		bLeashExempt = bTrialScene || Enemy.State.Room == LeashExemptRoom;
		if (Filter == KVSpatial::EPawnFilter::Flag)
		{
			// The mech and the enemies are the game's only pawns, so skipping every pawn's shape ignores exactly
			// the actors listed below, without a list checked per shape.
			Params.bIgnorePawns = true;
		}
		else
		{
			Params.AddIgnoredActor(&Enemy);
			Params.AddIgnoredActor(Mode.Robot);
			for (const AKVEnemy* Other : Mode.Enemies)
			{
				if (IsValid(Other))
				{
					Params.AddIgnoredActor(Other);
				}
			}
		}
	}

	// Moves Point onto the floor under it (its centre height standing there); false, Point untouched, without one.
	bool ProbeFloor(FVector& Point) const
	{
		FHitResult Hit;
		const FVector From(Point.X, Point.Y, Point.Z + FloorProbeUpHeightUnits * H);
		const FVector To(Point.X, Point.Y, Point.Z - FloorProbeDownHeightUnits * H);
		if (!World.LineTraceSingleByChannel(Hit, From, To, ECC_Visibility, Params)
			|| Hit.ImpactNormal.Z < MinFloorNormalZ)
		{
			return false;
		}
		Point.Z = Hit.ImpactPoint.Z + HH + StandingGapCm;
		return true;
	}

	// Whether the enemy can walk straight From -> To; when tracing, Reason says why not.
	bool IsSegmentTraversable(const FVector& From, const FVector& To)
	{
		if (bTracing)
		{
			Reason = TEXT("clear");
		}
		const double Horizontal = FVector::Dist2D(From, To);
		if (FMath::Abs(To.Z - From.Z) > StepAllowanceHeightUnits * H + StepSlopeAllowance * Horizontal)
		{
			return false;
		}
		FHitResult Hit;
		if (World.SweepSingleByChannel(Hit, From, To, FQuat::Identity, ECC_Pawn, WalkingCapsule, Params))
		{
			if (bTracing)
			{
				Reason =
					FString::Printf(TEXT("sweep %s at %s"), *NameOrNone(Hit.GetActor()), *Hit.ImpactPoint.ToString());
			}
			return false;
		}
		const int32 Samples = FMath::Clamp(static_cast<int32>(std::ceil(Horizontal / (SampleSpacingHeightUnits * H))),
			1, MaxSegmentSamples);
		for (int32 Index = 1; Index < Samples; ++Index)
		{
			const FVector Sample = From + (To - From) * (static_cast<double>(Index) / static_cast<double>(Samples));
			FVector Floor = Sample;
			const bool bFloor = ProbeFloor(Floor);
			if (!bFloor || FMath::Abs(Floor.Z - Sample.Z) > FloorMismatchHeightUnits * H)
			{
				if (bTracing)
				{
					Reason = TEXT("floor mismatch ") + FVector(Sample.X, Sample.Y, Floor.Z).ToString();
				}
				return false;
			}
		}
		return true;
	}

	// Admits a candidate onto its floor when the graph has room, the leash allows it and the capsule fits there.
	void AddNavNode(FVector Point)
	{
		if (Nodes.Num() >= MaxNavNodes || !ProbeFloor(Point))
		{
			return;
		}
		if (!bLeashExempt && FVector::Dist2D(Point, MechLocation) > LeashHeightUnits * H - R)
		{
			return;
		}
		if (World.OverlapBlockingTestByChannel(Point, FQuat::Identity, ECC_Pawn, WalkingCapsule, Params))
		{
			return;
		}
		Nodes.Add(Point);
	}

	// Offers the four corners around an obstacle that stands in the enemy's height band nearby.
	void AddObstacleCorners(const AActor* Actor)
	{
		if (!IsValid(Actor) || !Actor->GetActorEnableCollision() || Nodes.Num() >= MaxNavNodes)
		{
			return;
		}
		const FBox Box = Actor->GetComponentsBoundingBox();
		if (!Box.IsValid())
		{
			return;
		}
		if (Box.Max.Z < Start.Z - HH + ObstacleBandHeightUnits * H || Box.Min.Z > Start.Z + HH)
		{
			return;
		}
		if (FVector::Dist2D(Box.GetCenter(), Start) > ObstacleReachHeightUnits * H)
		{
			return;
		}
		const double Gap = CornerGapHeightUnits * H + R;
		AddNavNode(FVector(Box.Min.X - Gap, Box.Min.Y - Gap, Start.Z));
		AddNavNode(FVector(Box.Min.X - Gap, Box.Max.Y + Gap, Start.Z));
		AddNavNode(FVector(Box.Max.X + Gap, Box.Min.Y - Gap, Start.Z));
		AddNavNode(FVector(Box.Max.X + Gap, Box.Max.Y + Gap, Start.Z));
	}

	void AddRampPoints(const AActor* Actor)
	{
		const AStaticMeshActor* Block = Cast<AStaticMeshActor>(Actor);
		if (!IsValid(Block) || !Block->GetActorEnableCollision() || Block->GetStaticMeshComponent() == nullptr)
		{
			return;
		}
		const double Pitch = FMath::Abs(Block->GetActorRotation().Pitch);
		if (Pitch < MinRampPitchDeg || Pitch >= MaxRampPitchDeg
			|| FVector::Dist2D(Block->GetActorLocation(), Start) > ObstacleReachHeightUnits * H)
		{
			return;
		}
		const FTransform& MeshToWorld = Block->GetStaticMeshComponent()->GetComponentTransform();
		for (const FVector& Local : RampLocalPoints)
		{
			AddNavNode(MeshToWorld.TransformPosition(Local) + FVector(0.0, 0.0, HH + StandingGapCm));
		}
	}

	// The one-time trace of a plan: each node's reach from the start and, from index 2, to the target.
	void LogGraph()
	{
		for (int32 Index = 0; Index < Nodes.Num(); ++Index)
		{
			const bool bStartReach = IsSegmentTraversable(Start, Nodes[Index]);
			UE_LOG(LogTemp, Display, TEXT("KV_NAV_NODE enemy=%d index=%d pos=%s startReach=%d reason=%s"),
				Enemy.State.Id, Index, *Nodes[Index].ToString(), bStartReach ? 1 : 0, *Reason);
			if (Index > 1)
			{
				const bool bReach = IsSegmentTraversable(Nodes[Index], Nodes[1]);
				UE_LOG(LogTemp, Display, TEXT("KV_NAV_END index=%d reach=%d reason=%s"), Index, bReach ? 1 : 0,
					*Reason);
			}
		}
	}

	// Dijkstra from node 0 to node 1; the path (without the start) into OutPath, empty when unreachable.
	void Search(TArray<FVector>& OutPath)
	{
		constexpr float Infinite = std::numeric_limits<float>::max();
		const int32 Count = Nodes.Num();
		TArray<float> Cost;
		TArray<int32> Previous;
		TArray<uint8> Done;
		Cost.Init(Infinite, Count);
		Previous.Init(-1, Count);
		Done.Init(0, Count);
		Cost[0] = 0.0f;
		for (int32 Round = 0; Round < Count; ++Round)
		{
			int32 Picked = -1;
			for (int32 Index = 0; Index < Count; ++Index)
			{
				if (Done[Index] == 0 && (Picked < 0 || Cost[Index] < Cost[Picked]))
				{
					Picked = Index;
				}
			}
			if (Picked < 0 || Cost[Picked] == Infinite || Picked == 1)
			{
				break;
			}
			Done[Picked] = 1;
			for (int32 Next = 1; Next < Count; ++Next)
			{
				if (Done[Next] != 0)
				{
					continue;
				}
				const float Candidate = Cost[Picked] + static_cast<float>(FVector::Dist(Nodes[Picked], Nodes[Next]));
				if (Candidate < Cost[Next] && IsSegmentTraversable(Nodes[Picked], Nodes[Next]))
				{
					Cost[Next] = Candidate;
					Previous[Next] = Picked;
				}
			}
		}
		for (int32 Index = 1; Previous[Index] >= 0; Index = Previous[Index])
		{
			OutPath.Insert(Nodes[Index], 0);
		}
	}

	AKVEnemy& Enemy;
	const AKVGameMode& Mode;
	const UWorld& World;
	double H = 0.0;
	double R = 0.0;
	double HH = 0.0;
	FCollisionShape WalkingCapsule;
	FCollisionQueryParams Params;
	FVector Start;
	FVector MechLocation;
	bool bTracing = false;
	bool bLeashExempt = false;
	FString Reason;
	TArray<FVector> Nodes;
};
} // namespace

namespace KVNavigation
{
FVector ComputeNavigationDirectionFiltered(KVSpatial::EPawnFilter Filter, AKVEnemy* Enemy, const FVector& Target,
	float DeltaSeconds)
{
	if (!IsValid(Enemy) || Enemy->GetWorld() == nullptr || Target.ContainsNaN())
	{
		return FVector::ZeroVector;
	}
	const AKVGameMode* Mode = Enemy->GetWorld()->GetAuthGameMode<AKVGameMode>();
	if (Mode == nullptr || !IsValid(Mode->Robot))
	{
		return FVector::ZeroVector;
	}
	FNavQuery Query(*Enemy, *Mode, Filter);
	FVector Goal = Target;
	if (!Query.ProbeFloor(Goal))
	{
		return FVector::ZeroVector;
	}
	const FVector& Start = Query.Start;
	if (Query.IsSegmentTraversable(Start, Goal))
	{
		Enemy->NavPath.Empty();
		return (Goal - Start).GetSafeNormal2D(HorizontalTolerance);
	}

	Enemy->ReplanSeconds = FMath::Max(Enemy->ReplanSeconds - DeltaSeconds, 0.0f);
	if (Enemy->ReplanSeconds <= 0.0f || FVector::Dist2D(Goal, Enemy->NavGoal) > Query.H)
	{
		Enemy->ReplanSeconds = ReplanIntervalSeconds;
		Enemy->NavGoal = Goal;
		Enemy->NavPath.Empty();
		Query.Nodes.Add(Start);
		Query.Nodes.Add(Goal);
		for (const AActor* Actor : Mode->Scenery)
		{
			Query.AddRampPoints(Actor);
		}
		for (const AActor* Actor : Mode->Scenery)
		{
			Query.AddObstacleCorners(Actor);
		}
		for (const AKVProp* Prop : Mode->Props)
		{
			Query.AddObstacleCorners(Prop);
		}
		if (Query.bTracing && !Enemy->bNavTraceLogged)
		{
			Enemy->bNavTraceLogged = true;
			Query.LogGraph();
		}
		Query.Search(Enemy->NavPath);
	}

	TArray<FVector>& Path = Enemy->NavPath;
	while (!Path.IsEmpty())
	{
		const bool bReached = FVector::Dist2D(Path[0], Start) < WaypointReachedHeightUnits * Query.H;
		if (!bReached || (Path.Num() > 1 && !Query.IsSegmentTraversable(Start, Path[1])))
		{
			break;
		}
		Path.RemoveAt(0);
	}
	if (Path.IsEmpty())
	{
		return FVector::ZeroVector;
	}
	if (Query.IsSegmentTraversable(Start, Path[0]))
	{
		return (Path[0] - Start).GetSafeNormal2D(HorizontalTolerance);
	}
	Enemy->ReplanSeconds = 0.0f;
	return FVector::ZeroVector;
}
} // namespace KVNavigation

FVector ComputeNavigationDirection(AKVEnemy* Enemy, const FVector& Target, float DeltaSeconds)
{
	return KVNavigation::ComputeNavigationDirectionFiltered(KVSpatial::EPawnFilter::Flag, Enemy, Target, DeltaSeconds);
}
