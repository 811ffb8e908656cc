#include "Collision/CollisionScene.h"

#include "CollisionGeometry.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace
{
using KVCollision::FOrientedBox;
using KVCollision::FRayEntry;

constexpr double GridCellSizeCm = 512.0;
// A query whose bounds cover more cells than this scans every shape instead of walking the cells.
constexpr int64 MaxQueryCells = 4096;
// Depth a shape must reach into another before it counts as an overlap or a start penetration; exactly
// touching blocks (slab seams, a capsule resting on a floor) are not overlapping.
constexpr double ContactToleranceCm = 1.e-3;
// Above this cosine a box's up axis counts as the world's: the capsule paths treat it as upright.
constexpr double UprightCosine = 1.0 - 1.e-12;

enum class EShapeKind : uint8
{
	Box,
	Capsule,
};

struct FShape
{
	EShapeKind Kind = EShapeKind::Box;
	bool bAlive = false;
	bool bEnabled = true;
	uint8 BlockMask = BlockAllChannels;
	FCollisionOwner Owner;
	FOrientedBox Box;    // for boxes
	FVector Center;      // for capsules
	double Radius = 0.0; // for capsules
	double HalfHeight = 0.0;
	FBox Bounds;
	int64 CellMinX = 0;
	int64 CellMinY = 0;
	int64 CellMaxX = -1;
	int64 CellMaxY = -1;
	mutable uint32 QueryStamp = 0;
};

int64 CellOf(double Coordinate)
{
	return static_cast<int64>(std::floor(Coordinate / GridCellSizeCm));
}

uint64 CellKey(int64 X, int64 Y)
{
	return (static_cast<uint64>(static_cast<uint32>(X)) << 32) | static_cast<uint32>(Y);
}

FOrientedBox MakeBox(const FVector& Center, const FQuat& Rotation, const FVector& HalfExtent)
{
	FOrientedBox Box;
	const FQuat Unit = Rotation.GetNormalized();
	Box.Center = Center;
	Box.Axis[0] = Unit.RotateVector(FVector(1.0, 0.0, 0.0));
	Box.Axis[1] = Unit.RotateVector(FVector(0.0, 1.0, 0.0));
	Box.Axis[2] = Unit.RotateVector(FVector(0.0, 0.0, 1.0));
	Box.Half = HalfExtent.GetAbs();
	Box.bUpright = std::fabs(Box.Axis[2].Z) > UprightCosine;
	if (Box.bUpright)
	{
		// Snap the frame so the upright paths are exact.
		const double Sign = Box.Axis[2].Z > 0.0 ? 1.0 : -1.0;
		Box.Axis[2] = FVector(0.0, 0.0, Sign);
		Box.Axis[0].Z = 0.0;
		Box.Axis[0] = Box.Axis[0].GetSafeNormal(0.0);
		Box.Axis[1] = Box.Axis[2] ^ Box.Axis[0];
	}
	return Box;
}

FBox BoxBounds(const FOrientedBox& Box)
{
	FVector Extent;
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		Extent[Axis] = Box.Half.X * std::fabs(Box.Axis[0][Axis]) + Box.Half.Y * std::fabs(Box.Axis[1][Axis])
			+ Box.Half.Z * std::fabs(Box.Axis[2][Axis]);
	}
	return FBox(Box.Center - Extent, Box.Center + Extent);
}

FBox CapsuleBounds(const FVector& Center, double Radius, double HalfHeight)
{
	const FVector Extent(Radius, Radius, HalfHeight);
	return FBox(Center - Extent, Center + Extent);
}

bool BoundsOverlap(const FBox& A, const FBox& B)
{
	return A.Min.X <= B.Max.X && A.Max.X >= B.Min.X && A.Min.Y <= B.Max.Y && A.Max.Y >= B.Min.Y
		&& A.Min.Z <= B.Max.Z && A.Max.Z >= B.Min.Z;
}

// The face of the box whose outward normal best matches Direction (local), as a world normal.
FVector BestFaceNormal(const FOrientedBox& Box, const FVector& LocalPoint, const FVector& LocalDirection)
{
	int32 BestAxis = 2;
	double BestScore = -1.0;
	double BestSign = 1.0;
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		const bool bOnFace = std::fabs(std::fabs(LocalPoint[Axis]) - Box.Half[Axis]) <= 1.e-6 * (Box.Half[Axis] + 1.0);
		if (!bOnFace)
		{
			continue;
		}
		const double Sign = LocalPoint[Axis] >= 0.0 ? 1.0 : -1.0;
		const double Score = LocalDirection[Axis] * Sign;
		if (Score > BestScore)
		{
			BestScore = Score;
			BestAxis = Axis;
			BestSign = Sign;
		}
	}
	if (BestScore < 0.0)
	{
		return Box.DirectionToWorld(LocalDirection).GetSafeNormal(0.0);
	}
	return Box.Axis[BestAxis] * BestSign;
}

// Core of an upright capsule: the segment between its sphere centres.
void CapsuleCore(const FVector& Center, double Radius, double HalfHeight, FVector& OutBottom, FVector& OutTop)
{
	const double CoreHalf = HalfHeight > Radius ? HalfHeight - Radius : 0.0;
	OutBottom = Center - FVector(0.0, 0.0, CoreHalf);
	OutTop = Center + FVector(0.0, 0.0, CoreHalf);
}

// Distance between an upright capsule core (Bottom..Top, vertical) and a box, with the closest points in world.
double CoreBoxDistance(const FOrientedBox& Box, const FVector& Bottom, const FVector& Top, FVector& OutOnCore,
	FVector& OutOnBox)
{
	const FVector LocalBottom = Box.ToLocal(Bottom);
	const FVector LocalTop = Box.ToLocal(Top);
	if (Box.bUpright)
	{
		// The core stays vertical in the box frame: the horizontal and vertical gaps separate exactly.
		const double Low = LocalBottom.Z < LocalTop.Z ? LocalBottom.Z : LocalTop.Z;
		const double High = LocalBottom.Z < LocalTop.Z ? LocalTop.Z : LocalBottom.Z;
		const double ClampedX = LocalBottom.X < -Box.Half.X ? -Box.Half.X : (LocalBottom.X > Box.Half.X ? Box.Half.X : LocalBottom.X);
		const double ClampedY = LocalBottom.Y < -Box.Half.Y ? -Box.Half.Y : (LocalBottom.Y > Box.Half.Y ? Box.Half.Y : LocalBottom.Y);
		double CoreZ = 0.0;
		double BoxZ = 0.0;
		if (High < -Box.Half.Z)
		{
			CoreZ = High;
			BoxZ = -Box.Half.Z;
		}
		else if (Low > Box.Half.Z)
		{
			CoreZ = Low;
			BoxZ = Box.Half.Z;
		}
		else
		{
			// Overlapping heights: any shared height; take the middle of the shared range.
			const double SharedLow = Low > -Box.Half.Z ? Low : -Box.Half.Z;
			const double SharedHigh = High < Box.Half.Z ? High : Box.Half.Z;
			CoreZ = 0.5 * (SharedLow + SharedHigh);
			BoxZ = CoreZ;
		}
		const FVector LocalOnCore(LocalBottom.X, LocalBottom.Y, CoreZ);
		const FVector LocalOnBox(ClampedX, ClampedY, BoxZ);
		OutOnCore = Box.ToWorld(LocalOnCore);
		OutOnBox = Box.ToWorld(LocalOnBox);
		return (LocalOnCore - LocalOnBox).Size();
	}
	FVector LocalOnCore;
	FVector LocalOnBox;
	const double Distance = KVCollision::SegmentLocalBoxDistance(LocalBottom, LocalTop, Box.Half, LocalOnCore, LocalOnBox);
	OutOnCore = Box.ToWorld(LocalOnCore);
	OutOnBox = Box.ToWorld(LocalOnBox);
	return Distance;
}

// Minimum translation that frees a capsule core of radius Radius from a box it reaches into, given the core's
// distance to the box and the closest points (from CoreBoxDistance).
void CoreBoxPenetration(const FOrientedBox& Box, const FVector& Bottom, const FVector& Top, double Radius,
	double Distance, const FVector& OnCore, const FVector& OnBox, FVector& OutDirection, double& OutDepth)
{
	if (Distance > 1.e-9)
	{
		OutDirection = (OnCore - OnBox) / Distance;
		OutDepth = Radius - Distance;
		return;
	}
	// The core reaches into the box: push out through the face that needs the least travel.
	const FVector LocalBottom = Box.ToLocal(Bottom);
	const FVector LocalTop = Box.ToLocal(Top);
	double BestDepth = 0.0;
	FVector BestDirection;
	bool bFound = false;
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		const double Low = LocalBottom[Axis] < LocalTop[Axis] ? LocalBottom[Axis] : LocalTop[Axis];
		const double High = LocalBottom[Axis] < LocalTop[Axis] ? LocalTop[Axis] : LocalBottom[Axis];
		const double PositiveDepth = Box.Half[Axis] + Radius - Low;
		const double NegativeDepth = Box.Half[Axis] + Radius + High;
		if (!bFound || PositiveDepth < BestDepth)
		{
			BestDepth = PositiveDepth;
			BestDirection = Box.Axis[Axis];
			bFound = true;
		}
		if (NegativeDepth < BestDepth)
		{
			BestDepth = NegativeDepth;
			BestDirection = -Box.Axis[Axis];
		}
	}
	OutDirection = BestDirection;
	OutDepth = BestDepth;
}

double CoreCoreDistance(const FVector& BottomA, const FVector& TopA, const FVector& BottomB, const FVector& TopB,
	FVector& OutOnA, FVector& OutOnB)
{
	return KVCollision::SegmentSegmentDistance(BottomA, TopA, BottomB, TopB, OutOnA, OutOnB);
}
} // namespace

struct FCollisionScene::FImpl
{
	std::vector<FShape> Shapes;
	std::vector<FCollisionShapeId> FreeIds;
	std::unordered_map<uint64, std::vector<FCollisionShapeId>> Cells;
	int32 AliveCount = 0;
	mutable uint32 Stamp = 0;
	mutable std::vector<FCollisionShapeId> Candidates;

	FShape* Find(FCollisionShapeId Id)
	{
		return Id >= 0 && static_cast<size_t>(Id) < Shapes.size() && Shapes[static_cast<size_t>(Id)].bAlive
			? &Shapes[static_cast<size_t>(Id)]
			: nullptr;
	}
	const FShape* Find(FCollisionShapeId Id) const
	{
		return const_cast<FImpl*>(this)->Find(Id);
	}

	void Unlink(FCollisionShapeId Id, FShape& Shape)
	{
		for (int64 X = Shape.CellMinX; X <= Shape.CellMaxX; ++X)
		{
			for (int64 Y = Shape.CellMinY; Y <= Shape.CellMaxY; ++Y)
			{
				const auto It = Cells.find(CellKey(X, Y));
				if (It == Cells.end())
				{
					continue;
				}
				std::vector<FCollisionShapeId>& List = It->second;
				for (size_t Index = 0; Index < List.size(); ++Index)
				{
					if (List[Index] == Id)
					{
						List.erase(List.begin() + static_cast<std::ptrdiff_t>(Index));
						break;
					}
				}
				if (List.empty())
				{
					Cells.erase(It);
				}
			}
		}
		Shape.CellMaxX = Shape.CellMinX - 1;
	}

	void Link(FCollisionShapeId Id, FShape& Shape)
	{
		Shape.CellMinX = CellOf(Shape.Bounds.Min.X);
		Shape.CellMinY = CellOf(Shape.Bounds.Min.Y);
		Shape.CellMaxX = CellOf(Shape.Bounds.Max.X);
		Shape.CellMaxY = CellOf(Shape.Bounds.Max.Y);
		for (int64 X = Shape.CellMinX; X <= Shape.CellMaxX; ++X)
		{
			for (int64 Y = Shape.CellMinY; Y <= Shape.CellMaxY; ++Y)
			{
				std::vector<FCollisionShapeId>& List = Cells[CellKey(X, Y)];
				// Keep every cell sorted by id so candidates come out in a deterministic order.
				auto Position = List.begin();
				while (Position != List.end() && *Position < Id)
				{
					++Position;
				}
				List.insert(Position, Id);
			}
		}
	}

	FCollisionShapeId Allocate()
	{
		if (!FreeIds.empty())
		{
			const FCollisionShapeId Id = FreeIds.back();
			FreeIds.pop_back();
			return Id;
		}
		Shapes.emplace_back();
		return static_cast<FCollisionShapeId>(Shapes.size() - 1);
	}

	bool PassesFilter(const FShape& Shape, int32 Channel, const FCollisionQueryFilter& Filter) const
	{
		if (!Shape.bAlive || !Shape.bEnabled || (Shape.BlockMask & CollisionChannelBit(Channel)) == 0)
		{
			return false;
		}
		if (Filter.bIgnorePawns && Shape.Owner.bIsPawn)
		{
			return false;
		}
		for (const void* Ignored : Filter.IgnoredActors)
		{
			if (Ignored != nullptr && Ignored == Shape.Owner.Actor)
			{
				return false;
			}
		}
		return true;
	}

	// Fills Candidates with the ids of live shapes whose grid cells meet Bounds, in ascending id order.
	void Gather(const FBox& Bounds) const
	{
		Candidates.clear();
		++Stamp;
		const int64 MinX = CellOf(Bounds.Min.X);
		const int64 MinY = CellOf(Bounds.Min.Y);
		const int64 MaxX = CellOf(Bounds.Max.X);
		const int64 MaxY = CellOf(Bounds.Max.Y);
		const double CellCount = (static_cast<double>(MaxX - MinX) + 1.0) * (static_cast<double>(MaxY - MinY) + 1.0);
		if (!(CellCount <= static_cast<double>(MaxQueryCells)) || CellCount > static_cast<double>(Cells.size()) * 4.0)
		{
			for (size_t Id = 0; Id < Shapes.size(); ++Id)
			{
				if (Shapes[Id].bAlive && BoundsOverlap(Shapes[Id].Bounds, Bounds))
				{
					Candidates.push_back(static_cast<FCollisionShapeId>(Id));
				}
			}
			return;
		}
		for (int64 X = MinX; X <= MaxX; ++X)
		{
			for (int64 Y = MinY; Y <= MaxY; ++Y)
			{
				const auto It = Cells.find(CellKey(X, Y));
				if (It == Cells.end())
				{
					continue;
				}
				for (const FCollisionShapeId Id : It->second)
				{
					const FShape& Shape = Shapes[static_cast<size_t>(Id)];
					if (Shape.QueryStamp != Stamp)
					{
						Shape.QueryStamp = Stamp;
						if (BoundsOverlap(Shape.Bounds, Bounds))
						{
							Candidates.push_back(Id);
						}
					}
				}
			}
		}
		std::sort(Candidates.begin(), Candidates.end());
	}
};

FCollisionScene::FCollisionScene()
	: Impl(new FImpl())
{
}

FCollisionScene::~FCollisionScene()
{
	delete Impl;
}

FCollisionShapeId FCollisionScene::AddBox(const FCollisionOwner& Owner, const FVector& Center, const FQuat& Rotation,
	const FVector& HalfExtent, uint8 BlockMask)
{
	const FCollisionShapeId Id = Impl->Allocate();
	FShape& Shape = Impl->Shapes[static_cast<size_t>(Id)];
	Shape = FShape();
	Shape.Kind = EShapeKind::Box;
	Shape.bAlive = true;
	Shape.BlockMask = BlockMask;
	Shape.Owner = Owner;
	Shape.Box = MakeBox(Center, Rotation, HalfExtent);
	Shape.Bounds = BoxBounds(Shape.Box);
	Impl->Link(Id, Shape);
	++Impl->AliveCount;
	return Id;
}

FCollisionShapeId FCollisionScene::AddCapsule(const FCollisionOwner& Owner, const FVector& Center, double Radius,
	double HalfHeight, uint8 BlockMask)
{
	const FCollisionShapeId Id = Impl->Allocate();
	FShape& Shape = Impl->Shapes[static_cast<size_t>(Id)];
	Shape = FShape();
	Shape.Kind = EShapeKind::Capsule;
	Shape.bAlive = true;
	Shape.BlockMask = BlockMask;
	Shape.Owner = Owner;
	Shape.Center = Center;
	Shape.Radius = std::fabs(Radius);
	Shape.HalfHeight = HalfHeight > Shape.Radius ? HalfHeight : Shape.Radius;
	Shape.Bounds = CapsuleBounds(Shape.Center, Shape.Radius, Shape.HalfHeight);
	Impl->Link(Id, Shape);
	++Impl->AliveCount;
	return Id;
}

bool FCollisionScene::UpdateBox(FCollisionShapeId Id, const FVector& Center, const FQuat& Rotation,
	const FVector& HalfExtent)
{
	FShape* Shape = Impl->Find(Id);
	if (Shape == nullptr || Shape->Kind != EShapeKind::Box)
	{
		return false;
	}
	Impl->Unlink(Id, *Shape);
	Shape->Box = MakeBox(Center, Rotation, HalfExtent);
	Shape->Bounds = BoxBounds(Shape->Box);
	Impl->Link(Id, *Shape);
	return true;
}

bool FCollisionScene::UpdateCapsule(FCollisionShapeId Id, const FVector& Center, double Radius, double HalfHeight)
{
	FShape* Shape = Impl->Find(Id);
	if (Shape == nullptr || Shape->Kind != EShapeKind::Capsule)
	{
		return false;
	}
	const double NewRadius = std::fabs(Radius);
	const double NewHalfHeight = HalfHeight > NewRadius ? HalfHeight : NewRadius;
	const FBox NewBounds = CapsuleBounds(Center, NewRadius, NewHalfHeight);
	const bool bSameCells = CellOf(NewBounds.Min.X) == Shape->CellMinX && CellOf(NewBounds.Min.Y) == Shape->CellMinY
		&& CellOf(NewBounds.Max.X) == Shape->CellMaxX && CellOf(NewBounds.Max.Y) == Shape->CellMaxY;
	if (!bSameCells)
	{
		Impl->Unlink(Id, *Shape);
	}
	Shape->Center = Center;
	Shape->Radius = NewRadius;
	Shape->HalfHeight = NewHalfHeight;
	Shape->Bounds = NewBounds;
	if (!bSameCells)
	{
		Impl->Link(Id, *Shape);
	}
	return true;
}

bool FCollisionScene::SetBlockMask(FCollisionShapeId Id, uint8 BlockMask)
{
	FShape* Shape = Impl->Find(Id);
	if (Shape == nullptr)
	{
		return false;
	}
	Shape->BlockMask = BlockMask;
	return true;
}

bool FCollisionScene::SetEnabled(FCollisionShapeId Id, bool bEnabled)
{
	FShape* Shape = Impl->Find(Id);
	if (Shape == nullptr)
	{
		return false;
	}
	Shape->bEnabled = bEnabled;
	return true;
}

bool FCollisionScene::RemoveShape(FCollisionShapeId Id)
{
	FShape* Shape = Impl->Find(Id);
	if (Shape == nullptr)
	{
		return false;
	}
	Impl->Unlink(Id, *Shape);
	*Shape = FShape();
	Impl->FreeIds.push_back(Id);
	--Impl->AliveCount;
	return true;
}

bool FCollisionScene::IsValidShape(FCollisionShapeId Id) const
{
	return Impl->Find(Id) != nullptr;
}

bool FCollisionScene::IsShapeEnabled(FCollisionShapeId Id) const
{
	const FShape* Shape = Impl->Find(Id);
	return Shape != nullptr && Shape->bEnabled;
}

int32 FCollisionScene::NumShapes() const
{
	return Impl->AliveCount;
}

FBox FCollisionScene::GetShapeBounds(FCollisionShapeId Id) const
{
	const FShape* Shape = Impl->Find(Id);
	return Shape != nullptr ? Shape->Bounds : FBox();
}

bool FCollisionScene::LineTraceSingle(const FVector& Start, const FVector& End, int32 Channel,
	const FCollisionQueryFilter& Filter, FCollisionHit& OutHit) const
{
	OutHit = FCollisionHit();
	if (Start.ContainsNaN() || End.ContainsNaN())
	{
		return false;
	}
	FBox Bounds(Start, Start);
	Bounds += End;
	Impl->Gather(Bounds);
	const FVector Delta = End - Start;
	const double Length = Delta.Size();
	FRayEntry Best;
	FCollisionShapeId BestId = InvalidCollisionShape;
	for (const FCollisionShapeId Id : Impl->Candidates)
	{
		const FShape& Shape = Impl->Shapes[static_cast<size_t>(Id)];
		if (!Impl->PassesFilter(Shape, Channel, Filter))
		{
			continue;
		}
		FRayEntry Entry;
		if (Shape.Kind == EShapeKind::Box)
		{
			Entry = KVCollision::RayLocalBox(Shape.Box.ToLocal(Start), Shape.Box.DirectionToLocal(Delta), Shape.Box.Half);
		}
		else
		{
			FVector Bottom;
			FVector Top;
			CapsuleCore(Shape.Center, Shape.Radius, Shape.HalfHeight, Bottom, Top);
			Entry = KVCollision::RayCapsule(Start, Delta, Bottom, Top, Shape.Radius);
		}
		if (Entry.bHit && (!Best.bHit || Entry.Time < Best.Time))
		{
			Best = Entry;
			BestId = Id;
		}
	}
	if (!Best.bHit)
	{
		return false;
	}
	const FShape& Shape = Impl->Shapes[static_cast<size_t>(BestId)];
	OutHit.bBlockingHit = true;
	OutHit.bStartPenetrating = Best.bStartInside;
	OutHit.Time = Best.Time;
	OutHit.Distance = Best.Time * Length;
	OutHit.Location = Start + Delta * Best.Time;
	OutHit.ImpactPoint = OutHit.Location;
	OutHit.Shape = BestId;
	OutHit.Owner = Shape.Owner;
	FVector Normal;
	if (Best.bStartInside)
	{
		Normal = -Delta.GetSafeNormal(0.0);
	}
	else if (Shape.Kind == EShapeKind::Box)
	{
		Normal = Shape.Box.Axis[Best.Axis] * Best.Sign;
	}
	else
	{
		FVector Bottom;
		FVector Top;
		CapsuleCore(Shape.Center, Shape.Radius, Shape.HalfHeight, Bottom, Top);
		FVector OnCore;
		FVector OnPoint;
		KVCollision::SegmentSegmentDistance(Bottom, Top, OutHit.Location, OutHit.Location, OnCore, OnPoint);
		Normal = (OutHit.Location - OnCore).GetSafeNormal(0.0);
	}
	OutHit.Normal = Normal;
	OutHit.ImpactNormal = Normal;
	return true;
}

bool FCollisionScene::SweepCapsuleSingle(const FVector& Start, const FVector& End, double Radius, double HalfHeight,
	int32 Channel, const FCollisionQueryFilter& Filter, FCollisionHit& OutHit) const
{
	OutHit = FCollisionHit();
	if (Start.ContainsNaN() || End.ContainsNaN() || !std::isfinite(Radius) || !std::isfinite(HalfHeight))
	{
		return false;
	}
	const double R = std::fabs(Radius);
	const double Half = HalfHeight > R ? HalfHeight : R;
	const double CoreHalf = Half - R;
	FBox Bounds = CapsuleBounds(Start, R, Half);
	Bounds += CapsuleBounds(End, R, Half);
	Impl->Gather(Bounds);
	const FVector Delta = End - Start;
	FVector StartBottom;
	FVector StartTop;
	CapsuleCore(Start, R, Half, StartBottom, StartTop);
	const FBox StartBounds = CapsuleBounds(Start, R, Half);

	// A start penetration wins over any later hit; among several, the deepest one.
	bool bFound = false;
	double BestTime = 2.0;
	double BestPenetration = -1.0;
	FCollisionShapeId BestId = InvalidCollisionShape;
	FVector BestPenetrationDirection;
	for (const FCollisionShapeId Id : Impl->Candidates)
	{
		const FShape& Shape = Impl->Shapes[static_cast<size_t>(Id)];
		if (!Impl->PassesFilter(Shape, Channel, Filter))
		{
			continue;
		}
		FVector Direction;
		double Depth = 0.0;
		FRayEntry Entry;
		if (Shape.Kind == EShapeKind::Box)
		{
			FVector OnCore;
			FVector OnBox;
			const double StartDistance = BoundsOverlap(StartBounds, Shape.Bounds)
				? CoreBoxDistance(Shape.Box, StartBottom, StartTop, OnCore, OnBox)
				: R + 1.0;
			if (StartDistance < R - ContactToleranceCm)
			{
				CoreBoxPenetration(Shape.Box, StartBottom, StartTop, R, StartDistance, OnCore, OnBox, Direction, Depth);
				if (BestTime > 0.0 || Depth > BestPenetration)
				{
					bFound = true;
					BestTime = 0.0;
					BestPenetration = Depth;
					BestPenetrationDirection = Direction;
					BestId = Id;
				}
				continue;
			}
			const FVector LocalUp = Shape.Box.DirectionToLocal(FVector(0.0, 0.0, CoreHalf));
			Entry = KVCollision::SweepLocalSegmentBox(Shape.Box.ToLocal(Start), Shape.Box.DirectionToLocal(Delta),
				LocalUp, Shape.Box.Half, R);
		}
		else
		{
			FVector Bottom;
			FVector Top;
			CapsuleCore(Shape.Center, Shape.Radius, Shape.HalfHeight, Bottom, Top);
			FVector OnA;
			FVector OnB;
			const double StartDistance = CoreCoreDistance(StartBottom, StartTop, Bottom, Top, OnA, OnB);
			const double Reach = R + Shape.Radius;
			if (StartDistance < Reach - ContactToleranceCm)
			{
				Direction = (OnA - OnB).GetSafeNormal(0.0);
				if (Direction.IsZero())
				{
					Direction = FVector(1.0, 0.0, 0.0);
				}
				Depth = Reach - StartDistance;
				if (BestTime > 0.0 || Depth > BestPenetration)
				{
					bFound = true;
					BestTime = 0.0;
					BestPenetration = Depth;
					BestPenetrationDirection = Direction;
					BestId = Id;
				}
				continue;
			}
			const FVector Stretch(0.0, 0.0, CoreHalf);
			Entry = KVCollision::RayCapsule(Start, Delta, Bottom - Stretch, Top + Stretch, Reach);
		}
		if (!Entry.bHit || BestPenetration >= 0.0)
		{
			continue;
		}
		if (Entry.Time < BestTime)
		{
			bFound = true;
			BestTime = Entry.Time;
			BestId = Id;
		}
	}
	if (!bFound)
	{
		return false;
	}
	const FShape& Shape = Impl->Shapes[static_cast<size_t>(BestId)];
	OutHit.bBlockingHit = true;
	OutHit.Shape = BestId;
	OutHit.Owner = Shape.Owner;
	if (BestPenetration >= 0.0)
	{
		OutHit.bStartPenetrating = true;
		OutHit.Time = 0.0;
		OutHit.Distance = 0.0;
		OutHit.Location = Start;
		OutHit.Normal = BestPenetrationDirection;
		OutHit.ImpactNormal = BestPenetrationDirection;
		OutHit.ImpactPoint = Start - BestPenetrationDirection * R;
		OutHit.PenetrationDepth = BestPenetration;
		return true;
	}
	const FVector HitCenter = Start + Delta * BestTime;
	FVector Bottom;
	FVector Top;
	CapsuleCore(HitCenter, R, Half, Bottom, Top);
	FVector OnCore;
	FVector OnShape;
	if (Shape.Kind == EShapeKind::Box)
	{
		CoreBoxDistance(Shape.Box, Bottom, Top, OnCore, OnShape);
	}
	else
	{
		FVector OtherBottom;
		FVector OtherTop;
		CapsuleCore(Shape.Center, Shape.Radius, Shape.HalfHeight, OtherBottom, OtherTop);
		FVector OnOtherCore;
		CoreCoreDistance(Bottom, Top, OtherBottom, OtherTop, OnCore, OnOtherCore);
		OnShape = OnOtherCore + (OnCore - OnOtherCore).GetSafeNormal(0.0) * Shape.Radius;
	}
	FVector Normal = (OnCore - OnShape).GetSafeNormal(0.0);
	if (Normal.IsZero())
	{
		Normal = -Delta.GetSafeNormal(0.0);
	}
	// Touching at the start and moving away or along the surface is not a hit.
	if (BestTime <= 0.0 && (Delta | Normal) >= 0.0)
	{
		return false;
	}
	OutHit.Time = BestTime;
	OutHit.Distance = BestTime * Delta.Size();
	OutHit.Location = HitCenter;
	OutHit.ImpactPoint = OnShape;
	OutHit.Normal = Normal;
	OutHit.ImpactNormal = Shape.Kind == EShapeKind::Box
		? BestFaceNormal(Shape.Box, Shape.Box.ToLocal(OnShape), Shape.Box.DirectionToLocal(Normal))
		: Normal;
	return true;
}

bool FCollisionScene::OverlapBlockingBox(const FVector& Center, const FQuat& Rotation, const FVector& HalfExtent,
	int32 Channel, const FCollisionQueryFilter& Filter) const
{
	if (Center.ContainsNaN() || HalfExtent.ContainsNaN() || Rotation.ContainsNaN())
	{
		return false;
	}
	const FOrientedBox Query = MakeBox(Center, Rotation, HalfExtent);
	Impl->Gather(BoxBounds(Query));
	for (const FCollisionShapeId Id : Impl->Candidates)
	{
		const FShape& Shape = Impl->Shapes[static_cast<size_t>(Id)];
		if (!Impl->PassesFilter(Shape, Channel, Filter))
		{
			continue;
		}
		if (Shape.Kind == EShapeKind::Box)
		{
			if (KVCollision::BoxesOverlap(Query, Shape.Box, ContactToleranceCm))
			{
				return true;
			}
			continue;
		}
		FVector Bottom;
		FVector Top;
		CapsuleCore(Shape.Center, Shape.Radius, Shape.HalfHeight, Bottom, Top);
		FVector OnCore;
		FVector OnBox;
		if (CoreBoxDistance(Query, Bottom, Top, OnCore, OnBox) < Shape.Radius - ContactToleranceCm)
		{
			return true;
		}
	}
	return false;
}

bool FCollisionScene::OverlapBlockingCapsule(const FVector& Center, double Radius, double HalfHeight,
	int32 Channel, const FCollisionQueryFilter& Filter) const
{
	TArray<FCollisionOverlap> Overlaps;
	return ComputeCapsuleOverlaps(Center, Radius, HalfHeight, Channel, Filter, Overlaps) > 0;
}

int32 FCollisionScene::ComputeCapsuleOverlaps(const FVector& Center, double Radius, double HalfHeight,
	int32 Channel, const FCollisionQueryFilter& Filter, TArray<FCollisionOverlap>& OutOverlaps) const
{
	OutOverlaps.Reset();
	if (Center.ContainsNaN() || !std::isfinite(Radius) || !std::isfinite(HalfHeight))
	{
		return 0;
	}
	const double R = std::fabs(Radius);
	const double Half = HalfHeight > R ? HalfHeight : R;
	FVector Bottom;
	FVector Top;
	CapsuleCore(Center, R, Half, Bottom, Top);
	Impl->Gather(CapsuleBounds(Center, R, Half));
	for (const FCollisionShapeId Id : Impl->Candidates)
	{
		const FShape& Shape = Impl->Shapes[static_cast<size_t>(Id)];
		if (!Impl->PassesFilter(Shape, Channel, Filter))
		{
			continue;
		}
		FCollisionOverlap Overlap;
		Overlap.Shape = Id;
		Overlap.Owner = Shape.Owner;
		if (Shape.Kind == EShapeKind::Box)
		{
			FVector OnCore;
			FVector OnBox;
			const double Distance = CoreBoxDistance(Shape.Box, Bottom, Top, OnCore, OnBox);
			if (Distance >= R - ContactToleranceCm)
			{
				continue;
			}
			CoreBoxPenetration(Shape.Box, Bottom, Top, R, Distance, OnCore, OnBox, Overlap.Direction, Overlap.Depth);
		}
		else
		{
			FVector OtherBottom;
			FVector OtherTop;
			CapsuleCore(Shape.Center, Shape.Radius, Shape.HalfHeight, OtherBottom, OtherTop);
			FVector OnA;
			FVector OnB;
			const double Distance = CoreCoreDistance(Bottom, Top, OtherBottom, OtherTop, OnA, OnB);
			const double Reach = R + Shape.Radius;
			if (Distance >= Reach - ContactToleranceCm)
			{
				continue;
			}
			Overlap.Direction = (OnA - OnB).GetSafeNormal(0.0);
			Overlap.Depth = Reach - Distance;
		}
		OutOverlaps.Add(Overlap);
	}
	return OutOverlaps.Num();
}
