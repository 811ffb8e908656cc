#include "CollisionGeometry.h"

#include <cmath>
#include <limits>

namespace CollisionPrivate
{
namespace
{
constexpr double ParallelEpsilon = 1.e-12;
constexpr double Infinity = std::numeric_limits<double>::infinity();
// A part of a sweep's contact set is skipped when its bounds, or its nearest point along the path, come this far
// along the path after the best contact so far. Well above the rounding of the parts' tests, even of a
// near-tangent quadratic (about 1e-8 of the radius), and far below anything a caller could notice.
constexpr double PartSkipMarginCm = 1.e-3;

double Clamp(double Value, double Low, double High)
{
	return Value < Low ? Low : (Value > High ? High : Value);
}

FVector ClampToBox(const FVector& P, const FVector& Half)
{
	return FVector(Clamp(P.X, -Half.X, Half.X), Clamp(P.Y, -Half.Y, Half.Y), Clamp(P.Z, -Half.Z, Half.Z));
}

// A point set as an intersection of half-spaces N . X <= Offset, entered by a ray (Cyrus-Beck clipping).
struct FPlane
{
	FVector Normal;
	double Offset = 0.0;
};

FRayEntry RayConvex(const FVector& O, const FVector& D, const FPlane* Planes, int32 NumPlanes)
{
	FRayEntry Result;
	double Enter = -Infinity;
	double Exit = Infinity;
	bool bInside = true;
	for (int32 Index = 0; Index < NumPlanes; ++Index)
	{
		const double Distance = (Planes[Index].Normal | O) - Planes[Index].Offset; // > 0 outside this plane
		const double Rate = Planes[Index].Normal | D;
		if (Distance >= 0.0)
		{
			bInside = false;
		}
		if (std::fabs(Rate) < ParallelEpsilon)
		{
			if (Distance > 0.0)
			{
				return Result;
			}
			continue;
		}
		const double T = -Distance / Rate;
		if (Rate < 0.0)
		{
			Enter = T > Enter ? T : Enter;
		}
		else
		{
			Exit = T < Exit ? T : Exit;
		}
		if (Enter > Exit)
		{
			return Result;
		}
	}
	if (bInside)
	{
		Result.bHit = true;
		Result.bStartInside = true;
		Result.Time = 0.0;
		return Result;
	}
	if (Enter < 0.0 || Enter > 1.0 || Enter > Exit)
	{
		return Result;
	}
	Result.bHit = true;
	Result.Time = Enter;
	return Result;
}

FRayEntry Earlier(const FRayEntry& A, const FRayEntry& B)
{
	if (!B.bHit)
	{
		return A;
	}
	if (!A.bHit)
	{
		return B;
	}
	return B.Time < A.Time ? B : A;
}

// True when a part whose contacts all lie in a box entered at EnterTime cannot come before Best: then testing
// it could not change the answer (a later part replaces Best only when strictly earlier). SkipTime is the
// margin in ray time, far above the rounding of the part's own test.
bool CannotImprove(const FRayEntry& Best, double EnterTime, double SkipTime)
{
	return Best.bHit && EnterTime > Best.Time + SkipTime;
}

// Bounds of the segment A..B grown by Radius on every axis.
void SegmentBounds(const FVector& A, const FVector& B, double Radius, FVector& OutMin, FVector& OutMax)
{
	OutMin =
		FVector((A.X < B.X ? A.X : B.X) - Radius, (A.Y < B.Y ? A.Y : B.Y) - Radius, (A.Z < B.Z ? A.Z : B.Z) - Radius);
	OutMax =
		FVector((A.X < B.X ? B.X : A.X) + Radius, (A.Y < B.Y ? B.Y : A.Y) + Radius, (A.Z < B.Z ? B.Z : A.Z) + Radius);
}
} // namespace

FRayEntry RayLocalBox(const FVector& O, const FVector& D, const FVector& Half)
{
	FRayEntry Result;
	double Enter = -Infinity;
	double Exit = Infinity;
	int32 EnterAxis = -1;
	double EnterSign = 1.0;
	// Selects rather than branches, and one verdict at the end: which slab is entered last is hard to predict.
	// Entry only grows and exit only shrinks, so an empty interval at any axis stays empty.
	const double Origins[3] = {O.X, O.Y, O.Z};
	const double Directions[3] = {D.X, D.Y, D.Z};
	const double Extents[3] = {Half.X, Half.Y, Half.Z};
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		const double Origin = Origins[Axis];
		const double Direction = Directions[Axis];
		const double Extent = Extents[Axis];
		if (std::fabs(Direction) < ParallelEpsilon)
		{
			if (Origin < -Extent || Origin > Extent)
			{
				return Result;
			}
			continue;
		}
		const double TimeLow = (-Extent - Origin) / Direction;
		const double TimeHigh = (Extent - Origin) / Direction;
		const bool bSwapped = TimeLow > TimeHigh;
		const double Near = bSwapped ? TimeHigh : TimeLow;
		const double Far = bSwapped ? TimeLow : TimeHigh;
		const bool bLater = Near > Enter;
		Enter = bLater ? Near : Enter;
		EnterAxis = bLater ? Axis : EnterAxis;
		EnterSign = bLater ? (bSwapped ? 1.0 : -1.0) : EnterSign;
		Exit = Far < Exit ? Far : Exit;
	}
	if (Enter > Exit)
	{
		return Result;
	}
	const bool bStrictlyInside = std::fabs(O.X) < Half.X && std::fabs(O.Y) < Half.Y && std::fabs(O.Z) < Half.Z;
	if (bStrictlyInside)
	{
		Result.bHit = true;
		Result.bStartInside = true;
		Result.Time = 0.0;
		return Result;
	}
	if (Exit < 0.0 || Enter > 1.0 || EnterAxis < 0)
	{
		return Result;
	}
	// On the surface and leaving (or gliding along it): not an entry.
	if (Enter < 0.0 || (Enter == 0.0 && Exit <= 0.0))
	{
		return Result;
	}
	Result.bHit = true;
	Result.Time = Enter;
	Result.Axis = EnterAxis;
	Result.Sign = EnterSign;
	return Result;
}

FRayEntry RaySphere(const FVector& O, const FVector& D, const FVector& C, double Radius)
{
	FRayEntry Result;
	const FVector M = O - C;
	const double Cc = (M | M) - Radius * Radius;
	if (Cc < 0.0)
	{
		Result.bHit = true;
		Result.bStartInside = true;
		Result.Time = 0.0;
		return Result;
	}
	const double A = D | D;
	if (A < ParallelEpsilon)
	{
		return Result;
	}
	const double B = M | D;
	if (B >= 0.0)
	{
		return Result;
	}
	const double Discriminant = B * B - A * Cc;
	if (Discriminant < 0.0)
	{
		return Result;
	}
	const double T = (-B - std::sqrt(Discriminant)) / A;
	if (T < 0.0 || T > 1.0)
	{
		return Result;
	}
	Result.bHit = true;
	Result.Time = T;
	return Result;
}

FRayEntry RayCylinder(const FVector& O, const FVector& D, const FVector& A, const FVector& B, double Radius)
{
	FRayEntry Result;
	const FVector Axis = B - A;
	const double AxisLengthSquared = Axis | Axis;
	if (AxisLengthSquared < ParallelEpsilon)
	{
		return Result;
	}
	// Work with components perpendicular to the axis.
	const FVector M = O - A;
	const double Md = M | Axis;
	const double Nd = D | Axis;
	const FVector MPerp = M - Axis * (Md / AxisLengthSquared);
	const FVector DPerp = D - Axis * (Nd / AxisLengthSquared);
	const double Cc = (MPerp | MPerp) - Radius * Radius;
	const double Along0 = Md / AxisLengthSquared;
	if (Cc < 0.0 && Along0 > 0.0 && Along0 < 1.0)
	{
		Result.bHit = true;
		Result.bStartInside = true;
		Result.Time = 0.0;
		return Result;
	}
	const double Aa = DPerp | DPerp;
	if (Aa < ParallelEpsilon)
	{
		return Result;
	}
	const double Bb = MPerp | DPerp;
	if (Bb >= 0.0 && Cc >= 0.0)
	{
		return Result;
	}
	const double Discriminant = Bb * Bb - Aa * Cc;
	if (Discriminant < 0.0)
	{
		return Result;
	}
	const double T = (-Bb - std::sqrt(Discriminant)) / Aa;
	if (T < 0.0 || T > 1.0)
	{
		return Result;
	}
	const double Along = (Md + T * Nd) / AxisLengthSquared;
	if (Along < 0.0 || Along > 1.0)
	{
		return Result;
	}
	Result.bHit = true;
	Result.Time = T;
	return Result;
}

FRayEntry RayCapsule(const FVector& O, const FVector& D, const FVector& A, const FVector& B, double Radius)
{
	FRayEntry Best = RayCylinder(O, D, A, B, Radius);
	Best = Earlier(Best, RaySphere(O, D, A, Radius));
	Best = Earlier(Best, RaySphere(O, D, B, Radius));
	return Best;
}

FRayEntry RayRoundedLocalBox(const FVector& O, const FVector& D, const FVector& Half, double Radius)
{
	// Enter the box grown by Radius; where the entry lies beyond the inner box on two or three axes the true
	// surface there is an edge cylinder or a corner sphere, so the edge capsules of that region decide.
	FRayEntry Result;
	const FVector Grown = Half + FVector(Radius);
	FRayEntry Outer = RayLocalBox(O, D, Grown);
	if (!Outer.bHit)
	{
		return Result;
	}
	const FVector Start = Outer.bStartInside ? O : O + D * Outer.Time;
	int32 OutsideCount = 0;
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		if (std::fabs(Start[Axis]) > Half[Axis])
		{
			++OutsideCount;
		}
	}
	if (OutsideCount <= 1)
	{
		return Outer;
	}
	// Past the grown box's surface there, only the rounded edge (two axes outside) or the three rounded edges
	// of the corner (three axes outside) can be met: the ray enters the rounded box through their capsules
	// or not at all (the moving-sphere-against-box method).
	FVector Corner;
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		Corner[Axis] = Start[Axis] >= 0.0 ? Half[Axis] : -Half[Axis];
	}
	FRayEntry Best;
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		if (OutsideCount == 2 && std::fabs(Start[Axis]) > Half[Axis])
		{
			continue;
		}
		FVector EdgeA = Corner;
		FVector EdgeB = Corner;
		EdgeA[Axis] = -Half[Axis];
		EdgeB[Axis] = Half[Axis];
		Best = Earlier(Best, RayCapsule(O, D, EdgeA, EdgeB, Radius));
	}
	return Best;
}

FRayEntry SweepLocalSegmentBox(const FVector& O, const FVector& D, const FVector& U, const FVector& Half, double Radius)
{
	// The capsule centre moves through Box + Segment + Ball. That set is the union of: the box rounded by
	// Radius around each segment end; an open cylinder along the segment through every box corner; and the
	// slab of Radius around the parallelogram each box edge sweeps along the segment.
	const double ULengthSquared = U | U;
	if (ULengthSquared < ParallelEpsilon || (std::fabs(U.X) < ParallelEpsilon && std::fabs(U.Y) < ParallelEpsilon))
	{
		const FVector Tall(Half.X, Half.Y, Half.Z + std::fabs(U.Z));
		return RayRoundedLocalBox(O, D, Tall, Radius);
	}
	// Cheap reject: the whole set lies inside the box grown by the segment's reach and the radius.
	const FVector Reach(Half.X + std::fabs(U.X) + Radius, Half.Y + std::fabs(U.Y) + Radius,
		Half.Z + std::fabs(U.Z) + Radius);
	if (!RayLocalBox(O, D, Reach).bHit)
	{
		return FRayEntry();
	}
	FRayEntry Best = RayRoundedLocalBox(O + U, D, Half, Radius);
	Best = Earlier(Best, RayRoundedLocalBox(O - U, D, Half, Radius));
	const FRaySlabs Ray(O, D, ParallelEpsilon);
	const double PathLength = D.Size();
	const double SkipTime = PathLength > 0.0 ? PartSkipMarginCm / PathLength : Infinity;
	// Depth along the path, (X - O) . D: the path reaches depth t |D|^2 at time t, so a part whose nearest point
	// lies deeper than the best contact's cannot come first. A part's points lie within |U . D| (the segment)
	// plus Radius |D| (the ball) of its box corners' depths.
	const double DepthScale = D | D;
	const double StartDepth = O | D;
	const double Spread = std::fabs(U | D) + Radius * PathLength;
	const FVector UReach = U.GetAbs();
	const auto IsBehindBest = [&Best, DepthScale, StartDepth, Spread, SkipTime](double NearestCornerDepth)
	{ return Best.bHit && NearestCornerDepth - StartDepth - Spread > (Best.Time + SkipTime) * DepthScale; };
	// Corners and edges come from sign tables and per-axis arrays rather than branches on their index.
	constexpr double Signs[2] = {-1.0, 1.0};
	const double Extents[3] = {Half.X, Half.Y, Half.Z};
	for (int32 Corner = 0; Corner < 8; ++Corner)
	{
		const FVector V(Half.X * Signs[Corner & 1], Half.Y * Signs[(Corner >> 1) & 1],
			Half.Z * Signs[(Corner >> 2) & 1]);
		if (IsBehindBest(V | D))
		{
			continue;
		}
		FVector Min;
		FVector Max;
		SegmentBounds(V - U, V + U, Radius, Min, Max);
		double EnterTime = 0.0;
		if (Ray.Enters(Min, Max, EnterTime) && !CannotImprove(Best, EnterTime, SkipTime))
		{
			Best = Earlier(Best, RayCylinder(O, D, V - U, V + U, Radius));
		}
	}
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		const int32 AxisB = (Axis + 1) % 3;
		const int32 AxisC = (Axis + 2) % 3;
		double EdgeSpan[3] = {0.0, 0.0, 0.0};
		EdgeSpan[Axis] = 2.0 * Extents[Axis];
		const FVector E(EdgeSpan[0], EdgeSpan[1], EdgeSpan[2]);
		// The slab frame of this edge direction, set up when the first of its edges needs testing.
		bool bFrameReady = false;
		FVector N;
		FVector UPerp;
		FVector EPerp;
		for (int32 Edge = 0; Edge < 4; ++Edge)
		{
			double EdgeStart[3];
			EdgeStart[Axis] = -Extents[Axis];
			EdgeStart[AxisB] = Extents[AxisB] * Signs[Edge & 1];
			EdgeStart[AxisC] = Extents[AxisC] * Signs[(Edge >> 1) & 1];
			const FVector A(EdgeStart[0], EdgeStart[1], EdgeStart[2]);
			const FVector B = A + E;
			const double DepthA = A | D;
			const double DepthB = B | D;
			if (IsBehindBest(DepthA < DepthB ? DepthA : DepthB))
			{
				continue;
			}
			FVector Min;
			FVector Max;
			SegmentBounds(A, B, Radius, Min, Max);
			Min = Min - UReach;
			Max = Max + UReach;
			double EnterTime = 0.0;
			if (!Ray.Enters(Min, Max, EnterTime) || CannotImprove(Best, EnterTime, SkipTime))
			{
				continue;
			}
			if (!bFrameReady)
			{
				const FVector NormalRaw = E ^ U;
				const double NormalLength = NormalRaw.Size();
				if (NormalLength < 1.e-9 * (E.Size() * std::sqrt(ULengthSquared) + 1.0))
				{
					// U runs along these edges: their slabs are flat and the other parts cover them.
					break;
				}
				N = NormalRaw / NormalLength;
				const FVector EUnit = E / E.Size();
				const FVector UPerpRaw = U - EUnit * (U | EUnit);
				UPerp = UPerpRaw.GetSafeNormal(0.0);
				const FVector URaw = U / std::sqrt(ULengthSquared);
				EPerp = (EUnit - URaw * (EUnit | URaw)).GetSafeNormal(0.0);
				bFrameReady = true;
			}
			const FPlane Planes[6] = {
				{N, (N | A) + Radius},
				{-N, -(N | A) + Radius},
				{UPerp, UPerp | (A + U)},
				{-UPerp, -(UPerp | (A - U))},
				{EPerp, EPerp | B},
				{-EPerp, -(EPerp | A)},
			};
			Best = Earlier(Best, RayConvex(O, D, Planes, 6));
		}
	}
	return Best;
}

double SegmentLocalBoxDistance(const FVector& A, const FVector& B, const FVector& Half, FVector& OutOnSegment,
	FVector& OutOnBox)
{
	// The squared distance along the segment is piecewise quadratic: between the parameters where a coordinate
	// crosses a face plane, each axis is either inside its slab (no contribution) or clamped to one face.
	// Minimise the quadratic on every piece and keep the best.
	const FVector Delta = B - A;
	double Breaks[8];
	int32 NumBreaks = 0;
	Breaks[NumBreaks++] = 0.0;
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		if (std::fabs(Delta[Axis]) < ParallelEpsilon)
		{
			continue;
		}
		for (const double Face : {-Half[Axis], Half[Axis]})
		{
			const double S = (Face - A[Axis]) / Delta[Axis];
			if (S > 0.0 && S < 1.0)
			{
				Breaks[NumBreaks++] = S;
			}
		}
	}
	Breaks[NumBreaks++] = 1.0;
	for (int32 I = 1; I < NumBreaks; ++I)
	{
		for (int32 J = I; J > 0 && Breaks[J] < Breaks[J - 1]; --J)
		{
			const double Swap = Breaks[J];
			Breaks[J] = Breaks[J - 1];
			Breaks[J - 1] = Swap;
		}
	}
	const auto DistanceSquaredAt = [&A, &Delta, &Half](double S)
	{
		const FVector P = A + Delta * S;
		return (P - ClampToBox(P, Half)).SizeSquared();
	};
	double BestS = 0.0;
	double BestF = DistanceSquaredAt(0.0);
	for (int32 Piece = 0; Piece + 1 < NumBreaks && BestF > 0.0; ++Piece)
	{
		const double Low = Breaks[Piece];
		const double High = Breaks[Piece + 1];
		const double Mid = 0.5 * (Low + High);
		const FVector PMid = A + Delta * Mid;
		// f(s) = sum over clamped axes of (A_i + s D_i - F_i)^2: minimum at s = -sum D_i (A_i - F_i) / sum D_i^2.
		double Numerator = 0.0;
		double Denominator = 0.0;
		for (int32 Axis = 0; Axis < 3; ++Axis)
		{
			double Face = 0.0;
			if (PMid[Axis] > Half[Axis])
			{
				Face = Half[Axis];
			}
			else if (PMid[Axis] < -Half[Axis])
			{
				Face = -Half[Axis];
			}
			else
			{
				continue;
			}
			Numerator -= Delta[Axis] * (A[Axis] - Face);
			Denominator += Delta[Axis] * Delta[Axis];
		}
		double Candidate = High;
		if (Denominator > 0.0)
		{
			const double Stationary = Numerator / Denominator;
			Candidate = Stationary < Low ? Low : (Stationary > High ? High : Stationary);
		}
		else
		{
			// Inside every slab on this piece: the segment touches the box here.
			Candidate = Mid;
		}
		const double Value = DistanceSquaredAt(Candidate);
		if (Value < BestF)
		{
			BestF = Value;
			BestS = Candidate;
		}
	}
	OutOnSegment = A + Delta * BestS;
	OutOnBox = ClampToBox(OutOnSegment, Half);
	return std::sqrt(BestF);
}

double SegmentSegmentDistance(const FVector& A0, const FVector& A1, const FVector& B0, const FVector& B1,
	FVector& OutOnA, FVector& OutOnB)
{
	// Closest points of two segments (clamped parameters, after Ericson).
	const FVector D1 = A1 - A0;
	const FVector D2 = B1 - B0;
	const FVector R = A0 - B0;
	const double A = D1 | D1;
	const double E = D2 | D2;
	const double F = D2 | R;
	double S = 0.0;
	double T = 0.0;
	if (A <= ParallelEpsilon && E <= ParallelEpsilon)
	{
		S = 0.0;
		T = 0.0;
	}
	else if (A <= ParallelEpsilon)
	{
		T = Clamp(F / E, 0.0, 1.0);
	}
	else
	{
		const double C = D1 | R;
		if (E <= ParallelEpsilon)
		{
			S = Clamp(-C / A, 0.0, 1.0);
		}
		else
		{
			const double B = D1 | D2;
			const double Denominator = A * E - B * B;
			S = Denominator > ParallelEpsilon ? Clamp((B * F - C * E) / Denominator, 0.0, 1.0) : 0.0;
			T = (B * S + F) / E;
			if (T < 0.0)
			{
				T = 0.0;
				S = Clamp(-C / A, 0.0, 1.0);
			}
			else if (T > 1.0)
			{
				T = 1.0;
				S = Clamp((B - C) / A, 0.0, 1.0);
			}
		}
	}
	OutOnA = A0 + D1 * S;
	OutOnB = B0 + D2 * T;
	return (OutOnA - OutOnB).Size();
}

bool BoxesOverlap(const FOrientedBox& A, const FOrientedBox& B, double Tolerance)
{
	const FVector Offset = B.Center - A.Center;
	FVector Axes[15];
	int32 NumAxes = 0;
	for (int32 Index = 0; Index < 3; ++Index)
	{
		Axes[NumAxes++] = A.Axis[Index];
		Axes[NumAxes++] = B.Axis[Index];
	}
	for (int32 I = 0; I < 3; ++I)
	{
		for (int32 J = 0; J < 3; ++J)
		{
			const FVector Cross = A.Axis[I] ^ B.Axis[J];
			const double Length = Cross.Size();
			if (Length > 1.e-9)
			{
				Axes[NumAxes++] = Cross / Length;
			}
		}
	}
	for (int32 Index = 0; Index < NumAxes; ++Index)
	{
		const FVector& L = Axes[Index];
		const double RadiusA = A.Half.X * std::fabs(A.Axis[0] | L) + A.Half.Y * std::fabs(A.Axis[1] | L)
			+ A.Half.Z * std::fabs(A.Axis[2] | L);
		const double RadiusB = B.Half.X * std::fabs(B.Axis[0] | L) + B.Half.Y * std::fabs(B.Axis[1] | L)
			+ B.Half.Z * std::fabs(B.Axis[2] | L);
		if (std::fabs(Offset | L) >= RadiusA + RadiusB - Tolerance)
		{
			return false;
		}
	}
	return true;
}
} // namespace CollisionPrivate
