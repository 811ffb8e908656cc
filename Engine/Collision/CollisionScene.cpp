#include "Collision/CollisionScene.h"

#include "CollisionGeometry.h"
#include "ShapeGrid.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace
{
using CollisionPrivate::FOrientedBox;
using CollisionPrivate::FRayEntry;

// Depth a shape must reach into another before it counts as an overlap or a start penetration; exactly
// touching blocks (slab seams, a capsule resting on a floor) are not overlapping.
constexpr double ContactToleranceCm = 1.e-3;
// Growth of the boxes a sweep's quick reject tests against: far above the rounding of the exact tests (about
// 1e-7 cm even at 10^9 cm from the origin), so the reject never drops a contact they would find.
constexpr double SweepRejectMarginCm = 1.e-2;
// Movement along a world axis below this counts as none in the quick reject (it stays inside the margin).
constexpr double ParallelRateCm = 1.e-9;
// Above this cosine a box's up axis counts as the world's: the capsule paths treat it as upright.
constexpr double UprightCosine = 1.0 - 1.e-12;

enum class EShapeKind : uint8
{
	Box,
	Capsule,
};

// Laid out for the queries: the filter's flags and the bounds share the first cache line.
struct alignas(64) FShape
{
	EShapeKind Kind = EShapeKind::Box;
	bool bAlive = false;
	bool bEnabled = true;
	uint8 BlockMask = BlockAllChannels;
	FBox Bounds;
	FCollisionOwner Owner;
	FOrientedBox Box;    // for boxes
	FVector Center;      // for capsules
	double Radius = 0.0; // for capsules
	double HalfHeight = 0.0;
};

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

// Touching counts. Without early exits: the outcome is hard to predict, and one branch on it costs less than six.
bool BoundsOverlap(const FBox& A, const FBox& B)
{
	return (A.Min.X <= B.Max.X) & (A.Max.X >= B.Min.X) & (A.Min.Y <= B.Max.Y) & (A.Max.Y >= B.Min.Y)
		& (A.Min.Z <= B.Max.Z) & (A.Max.Z >= B.Min.Z);
}

// The hit a query reports before it finds anything. Copied from a constant: building a fresh one in place
// compiles to a string store whose start-up alone costs as much as a quick query.
const FCollisionHit& EmptyHit()
{
	static const FCollisionHit Empty;
	return Empty;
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

// Distance between an upright capsule core and a box, the core's ends given in the box frame, with the closest
// points in world.
double CoreBoxDistanceLocal(const FOrientedBox& Box, const FVector& LocalBottom, const FVector& LocalTop,
	FVector& OutOnCore, FVector& OutOnBox)
{
	if (Box.bUpright)
	{
		// The core stays vertical in the box frame: the horizontal and vertical gaps separate exactly.
		const double Low = LocalBottom.Z < LocalTop.Z ? LocalBottom.Z : LocalTop.Z;
		const double High = LocalBottom.Z < LocalTop.Z ? LocalTop.Z : LocalBottom.Z;
		const double ClampedX =
			LocalBottom.X < -Box.Half.X ? -Box.Half.X : (LocalBottom.X > Box.Half.X ? Box.Half.X : LocalBottom.X);
		const double ClampedY =
			LocalBottom.Y < -Box.Half.Y ? -Box.Half.Y : (LocalBottom.Y > Box.Half.Y ? Box.Half.Y : LocalBottom.Y);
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
	const double Distance =
		CollisionPrivate::SegmentLocalBoxDistance(LocalBottom, LocalTop, Box.Half, LocalOnCore, LocalOnBox);
	OutOnCore = Box.ToWorld(LocalOnCore);
	OutOnBox = Box.ToWorld(LocalOnBox);
	return Distance;
}

// Distance between an upright capsule core (Bottom..Top, vertical) and a box, with the closest points in world.
double CoreBoxDistance(const FOrientedBox& Box, const FVector& Bottom, const FVector& Top, FVector& OutOnCore,
	FVector& OutOnBox)
{
	return CoreBoxDistanceLocal(Box, Box.ToLocal(Bottom), Box.ToLocal(Top), OutOnCore, OutOnBox);
}

// True when the core (ends in the box frame) lies at least Radius beyond one face plane of the box: then its
// distance to the box is at least Radius, so it neither overlaps nor starts inside, whatever the exact distance.
bool IsCoreBeyondFace(const FVector& LocalBottom, const FVector& LocalTop, const FVector& Half, double Radius)
{
	const auto IsBeyond = [Radius](double End0, double End1, double Extent)
	{
		const double Low = End0 < End1 ? End0 : End1;
		const double High = End0 < End1 ? End1 : End0;
		return (Low >= Extent + Radius) | (High <= -Extent - Radius);
	};
	return IsBeyond(LocalBottom.X, LocalTop.X, Half.X) | IsBeyond(LocalBottom.Y, LocalTop.Y, Half.Y)
		| IsBeyond(LocalBottom.Z, LocalTop.Z, Half.Z);
}

// Minimum translation that frees a capsule core of radius Radius from a box it reaches into, given the core's ends
// in the box frame, its distance to the box and the closest points in world (from CoreBoxDistanceLocal).
void CoreBoxPenetration(const FOrientedBox& Box, const FVector& LocalBottom, const FVector& LocalTop, double Radius,
	double Distance, const FVector& OnCore, const FVector& OnBox, FVector& OutDirection, double& OutDepth)
{
	if (Distance > 1.e-9)
	{
		OutDirection = (OnCore - OnBox) / Distance;
		OutDepth = Radius - Distance;
		return;
	}
	// The core reaches into the box: push out through the face that needs the least travel.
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
	return CollisionPrivate::SegmentSegmentDistance(BottomA, TopA, BottomB, TopB, OutOnA, OutOnB);
}
// Where a swept capsule centred at HitCenter touches a shape: the point on the shape and the normal from it
// toward the capsule's core (against the path when they coincide).
void SweepContact(const FShape& Shape, const FVector& HitCenter, double Radius, double HalfHeight, const FVector& Delta,
	FVector& OutOnShape, FVector& OutNormal)
{
	FVector Bottom;
	FVector Top;
	CapsuleCore(HitCenter, Radius, HalfHeight, Bottom, Top);
	FVector OnCore;
	if (Shape.Kind == EShapeKind::Box)
	{
		CoreBoxDistance(Shape.Box, Bottom, Top, OnCore, OutOnShape);
	}
	else
	{
		FVector OtherBottom;
		FVector OtherTop;
		CapsuleCore(Shape.Center, Shape.Radius, Shape.HalfHeight, OtherBottom, OtherTop);
		FVector OnOtherCore;
		CoreCoreDistance(Bottom, Top, OtherBottom, OtherTop, OnCore, OnOtherCore);
		OutOnShape = OnOtherCore + (OnCore - OnOtherCore).GetSafeNormal(0.0) * Shape.Radius;
	}
	OutNormal = (OnCore - OutOnShape).GetSafeNormal(0.0);
	if (OutNormal.IsZero())
	{
		OutNormal = -Delta.GetSafeNormal(0.0);
	}
}

// True for a contact at the start of a sweep that moves away from the shape or slides along it: that shape is
// no hit, though others further along still are.
bool IsLeftAtStart(const FShape& Shape, const FRayEntry& Entry, const FVector& Start, const FVector& Delta,
	double Radius, double HalfHeight)
{
	if (Entry.Time > 0.0)
	{
		return false;
	}
	FVector OnShape;
	FVector Normal;
	SweepContact(Shape, Start + Delta * Entry.Time, Radius, HalfHeight, Delta, OnShape, Normal);
	return (Delta | Normal) >= 0.0;
}

// A shape a sweep may meet, with the time its path enters the shape's grown bounds.
struct FSweepCandidate
{
	double EnterTime = 0.0;
	FCollisionShapeId Id = InvalidCollisionShape;
};

// By entry time (a sweep has a few candidates: insertion).
void SortByEntry(std::vector<FSweepCandidate>& Candidates)
{
	for (size_t Index = 1; Index < Candidates.size(); ++Index)
	{
		const FSweepCandidate Moved = Candidates[Index];
		size_t Slot = Index;
		while (Slot > 0 && Candidates[Slot - 1].EnterTime > Moved.EnterTime)
		{
			Candidates[Slot] = Candidates[Slot - 1];
			--Slot;
		}
		Candidates[Slot] = Moved;
	}
}
} // namespace

struct FCollisionScene::FImpl
{
	std::vector<FShape> Shapes;
	std::vector<FCollisionShapeId> FreeIds;
	CollisionPrivate::FShapeGrid Grid;
	int32 AliveCount = 0;
	mutable std::vector<FCollisionShapeId> Candidates; // gather buffer: only its front holds a query's ids
	mutable std::vector<FCollisionShapeId> Visible;    // candidates that pass a query's filter
	mutable std::vector<FSweepCandidate> SweepOrder;   // a sweep's candidates by entry time

	FShape* Find(FCollisionShapeId Id)
	{
		return Id >= 0 && static_cast<size_t>(Id) < Shapes.size() && Shapes[static_cast<size_t>(Id)].bAlive
			? &Shapes[static_cast<size_t>(Id)]
			: nullptr;
	}
	const FShape* Find(FCollisionShapeId Id) const { return const_cast<FImpl*>(this)->Find(Id); }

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

	// A capsule sweep's path and shape, worked out once for its two passes.
	struct FCapsuleSweep
	{
		FVector Start;
		FVector Delta;           // End - Start
		double Radius = 0.0;     // never negative
		double HalfHeight = 0.0; // at least the radius
		FBox StartBounds;        // the capsule's bounds at the start
		FVector StartBottom;     // the capsule's core segment at the start
		FVector StartTop;
	};

	// The first pass of a capsule sweep over Visible: a start penetration, the deepest one (the first of equals).
	// Only a shape whose bounds meet the capsule's at the start can hold it. False when the capsule starts clear.
	bool FindStartPenetration(const FCapsuleSweep& Sweep, FCollisionHit& OutHit) const;
	// The second pass: the earliest contact along the path, of equal times the shape with the smaller id. False
	// when the path is clear.
	bool FindFirstContact(const FCapsuleSweep& Sweep, FCollisionHit& OutHit) const;

	// The ids of live shapes whose bounds meet Bounds, in ascending id order; valid until the next gather.
	std::span<const FCollisionShapeId> Gather(const FBox& Bounds) const
	{
		const int32 Count = Grid.Gather(Bounds, Candidates);
		return std::span<const FCollisionShapeId>(Candidates.data(), static_cast<size_t>(Count));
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
	Impl->Grid.Insert(Id, Shape.Bounds);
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
	Impl->Grid.Insert(Id, Shape.Bounds);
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
	Shape->Box = MakeBox(Center, Rotation, HalfExtent);
	Shape->Bounds = BoxBounds(Shape->Box);
	Impl->Grid.Move(Id, Shape->Bounds);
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
	Shape->Center = Center;
	Shape->Radius = NewRadius;
	Shape->HalfHeight = NewHalfHeight;
	Shape->Bounds = CapsuleBounds(Center, NewRadius, NewHalfHeight);
	Impl->Grid.Move(Id, Shape->Bounds);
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
	Impl->Grid.Remove(Id);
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
	OutHit = EmptyHit();
	if (Start.ContainsNaN() || End.ContainsNaN())
	{
		return false;
	}
	FBox Bounds(Start, Start);
	Bounds += End;
	const std::span<const FCollisionShapeId> Candidates = Impl->Gather(Bounds);
	const FVector Delta = End - Start;
	const double Length = Delta.Size();
	FRayEntry Best;
	FCollisionShapeId BestId = InvalidCollisionShape;
	for (const FCollisionShapeId Id : Candidates)
	{
		const FShape& Shape = Impl->Shapes[static_cast<size_t>(Id)];
		if (!Impl->PassesFilter(Shape, Channel, Filter))
		{
			continue;
		}
		FRayEntry Entry;
		if (Shape.Kind == EShapeKind::Box)
		{
			Entry = CollisionPrivate::RayLocalBox(Shape.Box.ToLocal(Start), Shape.Box.DirectionToLocal(Delta),
				Shape.Box.Half);
		}
		else
		{
			FVector Bottom;
			FVector Top;
			CapsuleCore(Shape.Center, Shape.Radius, Shape.HalfHeight, Bottom, Top);
			Entry = CollisionPrivate::RayCapsule(Start, Delta, Bottom, Top, Shape.Radius);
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
		CollisionPrivate::SegmentSegmentDistance(Bottom, Top, OutHit.Location, OutHit.Location, OnCore, OnPoint);
		Normal = (OutHit.Location - OnCore).GetSafeNormal(0.0);
	}
	OutHit.Normal = Normal;
	OutHit.ImpactNormal = Normal;
	return true;
}

bool FCollisionScene::FImpl::FindStartPenetration(const FCapsuleSweep& Sweep, FCollisionHit& OutHit) const
{
	const FVector& Start = Sweep.Start;
	const double R = Sweep.Radius;
	const FBox& StartBounds = Sweep.StartBounds;
	const FVector& StartBottom = Sweep.StartBottom;
	const FVector& StartTop = Sweep.StartTop;
	double BestPenetration = -1.0;
	FCollisionShapeId BestId = InvalidCollisionShape;
	FVector BestPenetrationDirection;
	for (const FCollisionShapeId Id : Visible)
	{
		const FShape& Shape = Shapes[static_cast<size_t>(Id)];
		if (!BoundsOverlap(StartBounds, Shape.Bounds))
		{
			continue;
		}
		FVector Direction;
		double Depth = 0.0;
		if (Shape.Kind == EShapeKind::Box)
		{
			const FVector LocalBottom = Shape.Box.ToLocal(StartBottom);
			const FVector LocalTop = Shape.Box.ToLocal(StartTop);
			if (IsCoreBeyondFace(LocalBottom, LocalTop, Shape.Box.Half, R))
			{
				continue;
			}
			FVector OnCore;
			FVector OnBox;
			const double StartDistance = CoreBoxDistanceLocal(Shape.Box, LocalBottom, LocalTop, OnCore, OnBox);
			if (!(StartDistance < R - ContactToleranceCm))
			{
				continue;
			}
			CoreBoxPenetration(Shape.Box, LocalBottom, LocalTop, R, StartDistance, OnCore, OnBox, Direction, Depth);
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
			if (!(StartDistance < Reach - ContactToleranceCm))
			{
				continue;
			}
			Direction = (OnA - OnB).GetSafeNormal(0.0);
			if (Direction.IsZero())
			{
				Direction = FVector(1.0, 0.0, 0.0);
			}
			Depth = Reach - StartDistance;
		}
		if (BestPenetration < 0.0 || Depth > BestPenetration)
		{
			BestPenetration = Depth;
			BestPenetrationDirection = Direction;
			BestId = Id;
		}
	}

	if (BestPenetration >= 0.0)
	{
		const FShape& Shape = Shapes[static_cast<size_t>(BestId)];
		OutHit.bBlockingHit = true;
		OutHit.Shape = BestId;
		OutHit.Owner = Shape.Owner;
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
	return false;
}

bool FCollisionScene::FImpl::FindFirstContact(const FCapsuleSweep& Sweep, FCollisionHit& OutHit) const
{
	const FVector& Start = Sweep.Start;
	const FVector& Delta = Sweep.Delta;
	const double R = Sweep.Radius;
	const double Half = Sweep.HalfHeight;
	const double CoreHalf = Half - R;
	// Every contact lies in the shape's bounds
	// grown by the capsule's extent, and comes strictly after the path enters that box grown a little more: the
	// shapes are tried by that entry time, and the first one entered at or after the best contact ends the search.
	std::vector<FSweepCandidate>& Order = SweepOrder;
	Order.clear();
	const FVector Extent(R + SweepRejectMarginCm, R + SweepRejectMarginCm, Half + SweepRejectMarginCm);
	const CollisionPrivate::FRaySlabs Path(Start, Delta, ParallelRateCm);
	for (const FCollisionShapeId Id : Visible)
	{
		const FShape& Shape = Shapes[static_cast<size_t>(Id)];
		double Enter = 0.0;
		if (Path.Enters(Shape.Bounds.Min - Extent, Shape.Bounds.Max + Extent, Enter))
		{
			Order.push_back(FSweepCandidate{Enter, Id});
		}
	}
	SortByEntry(Order);
	FCollisionShapeId BestId = InvalidCollisionShape;
	double BestTime = 2.0;
	for (const FSweepCandidate& Candidate : Order)
	{
		if (Candidate.EnterTime >= BestTime)
		{
			break;
		}
		const FShape& Shape = Shapes[static_cast<size_t>(Candidate.Id)];
		FRayEntry Entry;
		if (Shape.Kind == EShapeKind::Box)
		{
			const FVector LocalStart = Shape.Box.ToLocal(Start);
			const FVector LocalDelta = Shape.Box.DirectionToLocal(Delta);
			if (Shape.Box.bUpright)
			{
				// The core stays vertical in the frame of an upright box: the contact set is the box made taller
				// by the core and rounded by the radius.
				const FVector Tall(Shape.Box.Half.X, Shape.Box.Half.Y, Shape.Box.Half.Z + CoreHalf);
				Entry = CollisionPrivate::RayRoundedLocalBox(LocalStart, LocalDelta, Tall, R);
			}
			else
			{
				const FVector LocalUp = Shape.Box.DirectionToLocal(FVector(0.0, 0.0, CoreHalf));
				Entry = CollisionPrivate::SweepLocalSegmentBox(LocalStart, LocalDelta, LocalUp, Shape.Box.Half, R);
			}
		}
		else
		{
			FVector Bottom;
			FVector Top;
			CapsuleCore(Shape.Center, Shape.Radius, Shape.HalfHeight, Bottom, Top);
			const FVector Stretch(0.0, 0.0, CoreHalf);
			Entry = CollisionPrivate::RayCapsule(Start, Delta, Bottom - Stretch, Top + Stretch, R + Shape.Radius);
		}
		// Tried out of id order, so a tie goes to the smaller id explicitly.
		const bool bEarlier = Entry.Time < BestTime || (Entry.Time == BestTime && Candidate.Id < BestId);
		if (!Entry.bHit || !bEarlier || IsLeftAtStart(Shape, Entry, Start, Delta, R, Half))
		{
			continue;
		}
		BestTime = Entry.Time;
		BestId = Candidate.Id;
	}
	if (BestId == InvalidCollisionShape)
	{
		return false;
	}
	const FShape& Shape = Shapes[static_cast<size_t>(BestId)];
	const FVector HitCenter = Start + Delta * BestTime;
	FVector OnShape;
	FVector Normal;
	SweepContact(Shape, HitCenter, R, Half, Delta, OnShape, Normal);
	OutHit.bBlockingHit = true;
	OutHit.Shape = BestId;
	OutHit.Owner = Shape.Owner;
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

bool FCollisionScene::SweepCapsuleSingle(const FVector& Start, const FVector& End, double Radius, double HalfHeight,
	int32 Channel, const FCollisionQueryFilter& Filter, FCollisionHit& OutHit) const
{
	OutHit = EmptyHit();
	if (Start.ContainsNaN() || End.ContainsNaN() || !std::isfinite(Radius) || !std::isfinite(HalfHeight))
	{
		return false;
	}
	FImpl::FCapsuleSweep Sweep;
	Sweep.Start = Start;
	Sweep.Delta = End - Start;
	Sweep.Radius = std::fabs(Radius);
	Sweep.HalfHeight = HalfHeight > Sweep.Radius ? HalfHeight : Sweep.Radius;
	Sweep.StartBounds = CapsuleBounds(Start, Sweep.Radius, Sweep.HalfHeight);
	CapsuleCore(Start, Sweep.Radius, Sweep.HalfHeight, Sweep.StartBottom, Sweep.StartTop);
	const FBox& StartBounds = Sweep.StartBounds;
	const FBox EndBounds = CapsuleBounds(End, Sweep.Radius, Sweep.HalfHeight);
	const FBox Bounds(FVector(std::min(StartBounds.Min.X, EndBounds.Min.X),
						  std::min(StartBounds.Min.Y, EndBounds.Min.Y), std::min(StartBounds.Min.Z, EndBounds.Min.Z)),
		FVector(std::max(StartBounds.Max.X, EndBounds.Max.X), std::max(StartBounds.Max.Y, EndBounds.Max.Y),
			std::max(StartBounds.Max.Z, EndBounds.Max.Z)));

	// The shapes along the whole path that the query sees, gathered and filtered once for both passes.
	std::vector<FCollisionShapeId>& Visible = Impl->Visible;
	Visible.clear();
	for (const FCollisionShapeId Id : Impl->Gather(Bounds))
	{
		if (Impl->PassesFilter(Impl->Shapes[static_cast<size_t>(Id)], Channel, Filter))
		{
			Visible.push_back(Id);
		}
	}
	// A start penetration wins over any later hit.
	return Impl->FindStartPenetration(Sweep, OutHit) || Impl->FindFirstContact(Sweep, OutHit);
}

bool FCollisionScene::OverlapBlockingBox(const FVector& Center, const FQuat& Rotation, const FVector& HalfExtent,
	int32 Channel, const FCollisionQueryFilter& Filter) const
{
	if (Center.ContainsNaN() || HalfExtent.ContainsNaN() || Rotation.ContainsNaN())
	{
		return false;
	}
	const FOrientedBox Query = MakeBox(Center, Rotation, HalfExtent);
	for (const FCollisionShapeId Id : Impl->Gather(BoxBounds(Query)))
	{
		const FShape& Shape = Impl->Shapes[static_cast<size_t>(Id)];
		if (!Impl->PassesFilter(Shape, Channel, Filter))
		{
			continue;
		}
		if (Shape.Kind == EShapeKind::Box)
		{
			if (CollisionPrivate::BoxesOverlap(Query, Shape.Box, ContactToleranceCm))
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

bool FCollisionScene::OverlapBlockingCapsule(const FVector& Center, double Radius, double HalfHeight, int32 Channel,
	const FCollisionQueryFilter& Filter) const
{
	TArray<FCollisionOverlap> Overlaps;
	return ComputeCapsuleOverlaps(Center, Radius, HalfHeight, Channel, Filter, Overlaps) > 0;
}

int32 FCollisionScene::ComputeCapsuleOverlaps(const FVector& Center, double Radius, double HalfHeight, int32 Channel,
	const FCollisionQueryFilter& Filter, TArray<FCollisionOverlap>& OutOverlaps) const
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
	for (const FCollisionShapeId Id : Impl->Gather(CapsuleBounds(Center, R, Half)))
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
			const FVector LocalBottom = Shape.Box.ToLocal(Bottom);
			const FVector LocalTop = Shape.Box.ToLocal(Top);
			if (IsCoreBeyondFace(LocalBottom, LocalTop, Shape.Box.Half, R))
			{
				continue;
			}
			FVector OnCore;
			FVector OnBox;
			const double Distance = CoreBoxDistanceLocal(Shape.Box, LocalBottom, LocalTop, OnCore, OnBox);
			if (Distance >= R - ContactToleranceCm)
			{
				continue;
			}
			CoreBoxPenetration(Shape.Box, LocalBottom, LocalTop, R, Distance, OnCore, OnBox, Overlap.Direction,
				Overlap.Depth);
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
