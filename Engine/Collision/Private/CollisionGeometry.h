#pragma once

// Exact primitive tests of the collision scene. A box is given by its centre, three orthonormal axes and its
// half-extents; a capsule core is the segment A..B (the capsule is every point within Radius of it).
// Ray tests take an origin O and a displacement D and answer the entry time t in [0, 1] along O + t D.

#include "Core/CoreTypes.h"
#include "Core/Vector.h"

#include <cmath>

namespace CollisionPrivate
{
struct FOrientedBox
{
	FVector Center;
	FVector Axis[3] = {FVector(1.0, 0.0, 0.0), FVector(0.0, 1.0, 0.0), FVector(0.0, 0.0, 1.0)};
	FVector Half;
	bool bUpright = true; // Axis[2] is the world up axis (yaw only), which allows the fast capsule paths

	// Inline: the queries call these for every candidate.
	FVector ToLocal(const FVector& World) const
	{
		const FVector Offset = World - Center;
		return FVector(Offset | Axis[0], Offset | Axis[1], Offset | Axis[2]);
	}
	FVector DirectionToLocal(const FVector& World) const
	{
		return FVector(World | Axis[0], World | Axis[1], World | Axis[2]);
	}
	FVector ToWorld(const FVector& Local) const { return Center + DirectionToWorld(Local); }
	FVector DirectionToWorld(const FVector& Local) const
	{
		return Axis[0] * Local.X + Axis[1] * Local.Y + Axis[2] * Local.Z;
	}
};

// Result of a ray entry test.
struct FRayEntry
{
	bool bHit = false;
	bool bStartInside = false; // the origin is strictly inside; Time is then 0
	double Time = 1.0;
	int32 Axis = -1; // for box tests: the entry face's axis (0-2), Sign its side
	double Sign = 1.0;
};

// A ray O + t D, t in [0, 1], set up for many tests against axis-aligned boxes (the slab method with the
// reciprocals taken once). An axis along which D is below FixedRate counts as fixed. Defined here so that the
// per-candidate loops can inline it.
struct FRaySlabs
{
	double Origin[3] = {0.0, 0.0, 0.0};
	double Inverse[3] = {0.0, 0.0, 0.0}; // 1 / D on a moving axis, 0 on a fixed one
	bool bFixed[3] = {false, false, false};

	FRaySlabs(const FVector& O, const FVector& D, double FixedRate)
	{
		const double Rates[3] = {D.X, D.Y, D.Z};
		Origin[0] = O.X;
		Origin[1] = O.Y;
		Origin[2] = O.Z;
		for (int32 Axis = 0; Axis < 3; ++Axis)
		{
			bFixed[Axis] = std::fabs(Rates[Axis]) < FixedRate;
			Inverse[Axis] = bFixed[Axis] ? 0.0 : 1.0 / Rates[Axis];
		}
	}

	// True when the ray meets the box Min..Max (or starts in it); OutEnter: when it enters (0 when it starts
	// inside), a lower bound of the time of any contact inside the box. No early exits: the outcome is hard to
	// predict, so fewer branches pay.
	bool Enters(const FVector& Min, const FVector& Max, double& OutEnter) const
	{
		const double Lows[3] = {Min.X, Min.Y, Min.Z};
		const double Highs[3] = {Max.X, Max.Y, Max.Z};
		double Enter = 0.0;
		double Exit = 1.0;
		bool bInsideFixed = true;
		for (int32 Axis = 0; Axis < 3; ++Axis)
		{
			const double TimeLow = (Lows[Axis] - Origin[Axis]) * Inverse[Axis];
			const double TimeHigh = (Highs[Axis] - Origin[Axis]) * Inverse[Axis];
			const double Near = TimeLow < TimeHigh ? TimeLow : TimeHigh;
			const double Far = TimeLow < TimeHigh ? TimeHigh : TimeLow;
			Enter = !bFixed[Axis] && Near > Enter ? Near : Enter;
			Exit = !bFixed[Axis] && Far < Exit ? Far : Exit;
			bInsideFixed &= !bFixed[Axis] || (Origin[Axis] >= Lows[Axis] && Origin[Axis] <= Highs[Axis]);
		}
		OutEnter = Enter;
		return bInsideFixed & (Enter <= Exit);
	}
};

// Ray against an axis-aligned box of half-extents Half centred at the origin (local space).
FRayEntry RayLocalBox(const FVector& O, const FVector& D, const FVector& Half);
// Ray against the box grown by Radius with rounded edges and corners (a sphere of Radius swept along the ray).
FRayEntry RayRoundedLocalBox(const FVector& O, const FVector& D, const FVector& Half, double Radius);
// Ray against the capsule around segment A..B.
FRayEntry RayCapsule(const FVector& O, const FVector& D, const FVector& A, const FVector& B, double Radius);
// Ray against the open cylinder around A..B (no caps).
FRayEntry RayCylinder(const FVector& O, const FVector& D, const FVector& A, const FVector& B, double Radius);
FRayEntry RaySphere(const FVector& O, const FVector& D, const FVector& C, double Radius);

// Earliest time an upright capsule core (centre O, half-segment U in box-local space) moving by D comes within
// Radius of the local box. Start contact is reported as bStartInside only when already closer than Radius.
FRayEntry SweepLocalSegmentBox(const FVector& O, const FVector& D, const FVector& U, const FVector& Half,
	double Radius);

// Closest points between segment A..B and the local box (point on the segment, point on the box).
double SegmentLocalBoxDistance(const FVector& A, const FVector& B, const FVector& Half, FVector& OutOnSegment,
	FVector& OutOnBox);
// Closest distance between two segments and the closest points.
double SegmentSegmentDistance(const FVector& A0, const FVector& A1, const FVector& B0, const FVector& B1,
	FVector& OutOnA, FVector& OutOnB);

// Separating-axis test; true when the boxes interpenetrate by more than Tolerance on every axis.
bool BoxesOverlap(const FOrientedBox& A, const FOrientedBox& B, double Tolerance);
} // namespace CollisionPrivate
