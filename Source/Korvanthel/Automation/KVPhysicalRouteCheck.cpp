// The physical-route check of one route index: an expedition on a known seed and scale, probed with a capsule of
// the mech's size on the visibility channel (enemies, props and the mech ignored): every ramp's centre line is
// open, every flat sector's grid reaches its four ports from the centre and comes near each objective prop, and
// every sector link has walkable floor under it and open space along it.

#include "Korvanthel/World/KVGameMode.h"

#include <cmath>
#include <iterator>

#include "Core/Quat.h"
#include "Engine/CollisionQueryParams.h"
#include "Engine/CollisionShape.h"
#include "Engine/HitResult.h"
#include "Engine/World.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/Automation/KVCheckFixture.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/World/KVRoute.h"

namespace
{
constexpr int32 GridSide = 31;
constexpr int32 GridCells = GridSide * GridSide;
constexpr int32 CentreCell = 480;
constexpr int32 PortCells[] = {15, 465, 495, 945};
constexpr int32 ForcedFallbackAfter = 35;
constexpr int32 SeedStep = 7919;
constexpr int32 FirstSeed = 1009;
constexpr double ProxyRaiseCm = 8.0;
constexpr double LinkSpacingUnits = 16.0;
constexpr double WalkableNormalZ = 0.66;

double PlanarDistance(const FVector& A, const FVector& B)
{
	return std::hypot(A.X - B.X, A.Y - B.Y);
}

// The sweeps and traces of one route: the proxy capsule and query parameters that ignore every dynamic actor.
class FRouteProbe
{
public:
	FRouteProbe(AKVGameMode& InGameMode, double InH, double InW)
		: GameMode(InGameMode)
		, World(*InGameMode.GetWorld())
		, H(InH)
		, Proxy(FCollisionShape::MakeCapsule(0.5 * InW, 0.5 * InH - 2.0))
	{
		Params.AddIgnoredActor(GameMode.Robot);
		for (AKVEnemy* Enemy : GameMode.Enemies)
		{
			Params.AddIgnoredActor(Enemy);
		}
		for (AKVProp* Prop : GameMode.Props)
		{
			Params.AddIgnoredActor(Prop);
		}
	}

	// Floor points raised to the proxy's centre; true when nothing blocks the sweep between them.
	bool IsOpen(const FVector& FromFloor, const FVector& ToFloor) const
	{
		const FVector Raise(0.0, 0.0, 0.5 * H + ProxyRaiseCm);
		FHitResult Hit;
		return !World.SweepSingleByChannel(Hit, FromFloor + Raise, ToFloor + Raise, FQuat::Identity, ECC_Visibility,
			Proxy, Params);
	}

	// Walkable floor between 0.2 H above and 0.3 H below the point.
	bool HasFloorUnder(const FVector& Point) const
	{
		FHitResult Hit;
		return World.LineTraceSingleByChannel(Hit, Point + FVector(0.0, 0.0, 0.2 * H),
				   Point - FVector(0.0, 0.0, 0.3 * H), ECC_Visibility, Params)
			&& Hit.ImpactNormal.Z > WalkableNormalZ;
	}

	FVector GridPoint(int32 Sector, int32 Cell) const
	{
		const int32 Row = Cell / GridSide;
		const int32 Column = Cell % GridSide;
		return GameMode.GetSectorPoint(Sector, FVector((Column - 15) * 0.5 * H, (Row - 15) * 0.5 * H, 0.0));
	}

	AKVGameMode& GameMode;
	UWorld& World;
	double H;
	FCollisionShape Proxy;
	FCollisionQueryParams Params;
};

// Breadth-first over the flat grid from the centre cell; the reached cells in visiting order.
TArray<int32> ReachFlatGrid(const FRouteProbe& Probe, int32 Sector)
{
	TArray<uint8> Reached;
	Reached.Init(0, GridCells);
	TArray<int32> Order;
	Reached[CentreCell] = 1;
	Order.Add(CentreCell);
	for (int32 Head = 0; Head < Order.Num(); ++Head)
	{
		const int32 Cell = Order[Head];
		const FVector From = Probe.GridPoint(Sector, Cell);
		for (const int32 Candidate : {Cell - 1, Cell + 1, Cell - GridSide, Cell + GridSide})
		{
			if (Candidate < 0 || Candidate >= GridCells || Reached[Candidate] != 0)
			{
				continue;
			}
			const int32 Steps =
				std::abs(Candidate % GridSide - Cell % GridSide) + std::abs(Candidate / GridSide - Cell / GridSide);
			if (Steps != 1 || !Probe.IsOpen(From, Probe.GridPoint(Sector, Candidate)))
			{
				continue;
			}
			Reached[Candidate] = 1;
			Order.Add(Candidate);
		}
	}
	return Order;
}

// The sector a link into Sector starts from: the previous main sector, or for a side sector the main sector
// 16 H away on the same level; INDEX_NONE when there is none.
int32 LinkSource(const TArray<FKVChunk>& Chunks, int32 Sector, double H)
{
	if (!Chunks[Sector].Optional)
	{
		return Sector - 1;
	}
	for (int32 Main = 0; Main <= 9 && Main < Chunks.Num(); ++Main)
	{
		const double Spacing = PlanarDistance(Chunks[Main].Center, Chunks[Sector].Center);
		if (std::fabs(Spacing - LinkSpacingUnits * H) <= 0.1
			&& std::fabs(Chunks[Main].Center.Z - Chunks[Sector].Center.Z) < 1.0)
		{
			return Main;
		}
	}
	return INDEX_NONE;
}
} // namespace

bool AKVGameMode::RunPhysicalRouteChecks(int32 Index)
{
	UKVGameInstance* const Running = GetRunningGameInstance();
	if (Running == nullptr || Running->Profile.Get() == nullptr || Robot == nullptr || Index < 0)
	{
		return false;
	}
	UKVProfile& Profile = *Running->Profile;
	const KVCheckFixture::FBodyScale& Scale = KVCheckFixture::BodyScales[Index % std::size(KVCheckFixture::BodyScales)];
	Profile.Loadout.ReferenceHeight = Scale.ReferenceHeight;
	Profile.Loadout.ReferenceWidth = Scale.ReferenceWidth;
	KVCheckFixture::SettleAndBuildBase(*this);
	Running->PriorityObjectiveCycle = (Index / 3) % 6;
	ContractSeed = (Index / 3) * SeedStep + FirstSeed;
	if (!StartExpedition(false, -1))
	{
		return false;
	}
	FKVRun& Run = Profile.Run;
	const double H = Robot->Stats.HeightUnit;
	const double W = Robot->Stats.WidthUnit;
	if (Index > ForcedFallbackAfter)
	{
		Run.Chunks = GenerateRoute(Run.Seed, static_cast<float>(H), Run.Fallback, 0);
		Run.Spawned = 0;
		Run.NextId = 1;
		BuildExpedition(false);
	}

	const FRouteProbe Probe(*this, H, W);
	bool bOk = true;
	int32 Reached = 0;
	for (int32 Sector = 0; Sector < Run.Chunks.Num(); ++Sector)
	{
		if (Run.Chunks[Sector].Slope != 0.0f)
		{
			for (int32 Step = -15; Step < 15; ++Step)
			{
				bOk = bOk
					&& Probe.IsOpen(GetSectorPoint(Sector, FVector(Step * 0.5 * H, 0.0, 0.0)),
						GetSectorPoint(Sector, FVector((Step + 1) * 0.5 * H, 0.0, 0.0)));
			}
			continue;
		}
		const TArray<int32> Cells = ReachFlatGrid(Probe, Sector);
		Reached += Cells.Num();
		for (const int32 Port : PortCells)
		{
			bOk = bOk && Cells.Contains(Port);
		}
		if (Sector == 2 || Sector == 4 || Sector == 6)
		{
			for (const AKVProp* Prop : Props)
			{
				if (Prop == nullptr || Prop->State.Objective != (Sector - 2) / 2)
				{
					continue;
				}
				bool bNear = false;
				for (const int32 Cell : Cells)
				{
					bNear = bNear || PlanarDistance(Probe.GridPoint(Sector, Cell), Prop->GetActorLocation()) < 1.1 * H;
				}
				bOk = bOk && bNear;
			}
		}
	}

	for (int32 Sector = 1; Sector < Run.Chunks.Num(); ++Sector)
	{
		const int32 Source = LinkSource(Run.Chunks, Sector, H);
		if (Source == INDEX_NONE)
		{
			bOk = false;
			continue;
		}
		const FVector From = Run.Chunks[Source].Center;
		FVector Along = Run.Chunks[Sector].Center - From;
		Along.Z = 0.0;
		Along = Along.SizeSquared() < 1e-8 ? FVector() : Along.GetSafeNormal();
		FVector Previous;
		for (int32 Sample = 0; Sample <= 8; ++Sample)
		{
			const FVector Point = From + Along * ((7.0 + 0.25 * Sample) * H);
			const int32 Floor = Sample < 5 ? Source : Sector;
			const FKVChunk& Chunk = Run.Chunks[Floor];
			const double Yaw = -static_cast<double>(Chunk.Yaw) * 3.14159265358979323846 / 180.0;
			const double DX = Point.X - Chunk.Center.X;
			const double DY = Point.Y - Chunk.Center.Y;
			const FVector Local(DX * std::cos(Yaw) - DY * std::sin(Yaw), DX * std::sin(Yaw) + DY * std::cos(Yaw), 0.0);
			const FVector OnFloor = GetSectorPoint(Floor, Local);
			bOk = bOk && Probe.HasFloorUnder(OnFloor);
			if (Sample >= 1)
			{
				bOk = bOk && Probe.IsOpen(Previous, OnFloor);
			}
			Previous = OnFloor;
		}
	}

	RecordCase(FString::Printf(TEXT("physical_route_%02d"), Index), bOk,
		FString::Printf(TEXT("seed %d, NPC proxy %.0f x %.0f, %d reachable flat-grid cells: ports, ramps, optional "
							 "links and objective approach; dynamic props/NPC excluded, not a human playtest"),
			ContractSeed, static_cast<double>(Profile.Loadout.ReferenceHeight),
			static_cast<double>(Profile.Loadout.ReferenceWidth), Reached));
	return bOk;
}
