#pragma once

// Exact primitive tests of the collision scene. A box is given by its centre, three orthonormal axes and its
// half-extents; a capsule core is the segment A..B (the capsule is every point within Radius of it).
// Ray tests take an origin O and a displacement D and answer the entry time t in [0, 1] along O + t D.

#include "Core/CoreTypes.h"
#include "Core/Vector.h"

namespace KVCollision
{
struct FOrientedBox
{
	FVector Center;
	FVector Axis[3] = {FVector(1.0, 0.0, 0.0), FVector(0.0, 1.0, 0.0), FVector(0.0, 0.0, 1.0)};
	FVector Half;
	bool bUpright = true; // Axis[2] is the world up axis (yaw only), which allows the fast capsule paths

	FVector ToLocal(const FVector& World) const;
	FVector DirectionToLocal(const FVector& World) const;
	FVector ToWorld(const FVector& Local) const;
	FVector DirectionToWorld(const FVector& Local) const;
};

// Result of a ray entry test.
struct FRayEntry
{
	bool bHit = false;
	bool bStartInside = false; // the origin is strictly inside; Time is then 0
	double Time = 1.0;
	int32 Axis = -1;           // for box tests: the entry face's axis (0-2), Sign its side
	double Sign = 1.0;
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
} // namespace KVCollision
