/*
 * Generates the built-in meshes by formula instead of loading them. FBasicShapes::Build finds the
 * maker for a name in a table, and that maker fills its own FShapeBuilder. Vertices go in before
 * the triangles that use them, because AddTriangle reads their positions to settle the winding.
 * Finish comes last and moves the collected LOD out, so a builder serves one mesh.
 */
#include "BasicShapes.h"

#include <cmath>

namespace
{
constexpr double HalfSizeCm = 50.0;
constexpr double TwoPi = 6.283185307179586;

// Collects vertices and triangles of one LOD, turning every triangle so that cross(B - A, C - A) points the way
// Outward says.
class FShapeBuilder
{
public:
	// Adds to both arrays together, so the returned index is valid for position and normal alike.
	// Normals are scaled to unit length here, which lets callers pass any non-zero direction.
	int32 AddVertex(const FVector& Position, const FVector& Normal)
	{
		Lod.Positions.Add(Position);
		Lod.Normals.Add(Normal.GetSafeNormal());
		return Lod.Positions.Num() - 1;
	}

	// Only the sign of the dot product counts, so Outward needs no unit length. With A (0,0,0), B
	// (1,0,0), C (0,1,0) and Outward (0,0,-1), the cross product is (0,0,1) and the dot product
	// -1, so the order stored is A, C, B.
	void AddTriangle(int32 A, int32 B, int32 C, const FVector& Outward)
	{
		const FVector Face =
			FVector::CrossProduct(Lod.Positions[B] - Lod.Positions[A], Lod.Positions[C] - Lod.Positions[A]);
		const bool bFlip = FVector::DotProduct(Face, Outward) < 0.0;
		Lod.Indices.Add(static_cast<uint32>(A));
		Lod.Indices.Add(static_cast<uint32>(bFlip ? C : B));
		Lod.Indices.Add(static_cast<uint32>(bFlip ? B : C));
	}

	// A flat quad with its own four vertices (corners in order around it).
	void AddQuad(const FVector& P0, const FVector& P1, const FVector& P2, const FVector& P3, const FVector& Normal)
	{
		const int32 A = AddVertex(P0, Normal);
		const int32 B = AddVertex(P1, Normal);
		const int32 C = AddVertex(P2, Normal);
		const int32 D = AddVertex(P3, Normal);
		// Both triangles share the diagonal from A to C, which is why the corners must go around
		// the quad.
		AddTriangle(A, B, C, Normal);
		AddTriangle(A, C, D, Normal);
	}

	// A flat disc at height Z facing Normal: a fan around its centre.
	void AddDisc(double Z, const FVector& Normal)
	{
		const int32 Centre = AddVertex(FVector(0.0, 0.0, Z), Normal);
		// Taken after the centre is added, so the rim starts at First and the centre is not part
		// of it.
		const int32 First = Lod.Positions.Num();
		for (int32 Segment = 0; Segment < FBasicShapes::RoundSegments; ++Segment)
		{
			const double Angle = TwoPi * Segment / FBasicShapes::RoundSegments;
			AddVertex(FVector(HalfSizeCm * std::cos(Angle), HalfSizeCm * std::sin(Angle), Z), Normal);
		}
		for (int32 Segment = 0; Segment < FBasicShapes::RoundSegments; ++Segment)
		{
			// Wraps the last segment, 31, back to rim point 0. No repeated seam vertex is needed
			// since the whole disc has one normal.
			const int32 Next = (Segment + 1) % FBasicShapes::RoundSegments;
			AddTriangle(Centre, First + Segment, First + Next, Normal);
		}
	}

	FStaticMeshRenderData Finish()
	{
		// One section spans all indices; its other fields keep their defaults.
		FStaticMeshSection Section;
		Section.NumTriangles = Lod.Indices.Num() / 3;
		Lod.Sections.Add(Section);
		FStaticMeshRenderData Data;
		Data.LODResources.Add(std::move(Lod));
		return Data;
	}

	FStaticMeshLODResources Lod;
};

// With radius 1 and Z 0 this also serves as the unit direction pointing away from the Z axis.
FVector RingPoint(double Radius, double Angle, double Z)
{
	return FVector(Radius * std::cos(Angle), Radius * std::sin(Angle), Z);
}

FStaticMeshRenderData BuildCube()
{
	FShapeBuilder Builder;
	const double S = HalfSizeCm;
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		for (const double Sign : {-1.0, 1.0})
		{
			// Two axes spanning the face; the corners go around it in order.
			const int32 U = (Axis + 1) % 3;
			const int32 V = (Axis + 2) % 3;
			FVector Corners[4];
			const double Us[4] = {-S, S, S, -S};
			const double Vs[4] = {-S, -S, S, S};
			for (int32 Corner = 0; Corner < 4; ++Corner)
			{
				double Components[3] = {0.0, 0.0, 0.0};
				// For Axis 2 and Sign 1, U is 0 and V is 1, so the corners are (-50,-50,50),
				// (50,-50,50), (50,50,50) and (-50,50,50). The two signs give opposite faces the
				// same corner order; AddTriangle corrects the winding.
				Components[Axis] = Sign * S;
				Components[U] = Us[Corner];
				Components[V] = Vs[Corner];
				Corners[Corner] = FVector(Components[0], Components[1], Components[2]);
			}
			double NormalComponents[3] = {0.0, 0.0, 0.0};
			NormalComponents[Axis] = Sign;
			Builder.AddQuad(Corners[0], Corners[1], Corners[2], Corners[3],
				FVector(NormalComponents[0], NormalComponents[1], NormalComponents[2]));
		}
	}
	return Builder.Finish();
}

FStaticMeshRenderData BuildSphere()
{
	FShapeBuilder Builder;
	const int32 Segments = FBasicShapes::RoundSegments;
	const int32 Rings = FBasicShapes::SphereRings;
	// A grid of (Rings + 1) x (Segments + 1) points; the seam column repeats the first.
	for (int32 Ring = 0; Ring <= Rings; ++Ring)
	{
		// Runs from 0 at the top pole to pi at the bottom; ring 8 of 16 gives pi / 2, the equator.
		const double Polar = TwoPi * 0.5 * Ring / Rings;
		for (int32 Segment = 0; Segment <= Segments; ++Segment)
		{
			const double Azimuth = TwoPi * Segment / Segments;
			const FVector Direction(std::sin(Polar) * std::cos(Azimuth), std::sin(Polar) * std::sin(Azimuth),
				std::cos(Polar));
			Builder.AddVertex(Direction * HalfSizeCm, Direction);
		}
	}
	const int32 Row = Segments + 1;
	for (int32 Ring = 0; Ring < Rings; ++Ring)
	{
		for (int32 Segment = 0; Segment < Segments; ++Segment)
		{
			// A and B lie on this ring, D and C below them on the next. With Row 33, Ring 1 and
			// Segment 2 they are A 35, B 36, C 69 and D 68.
			const int32 A = Ring * Row + Segment;
			const int32 B = A + 1;
			const int32 C = A + Row + 1;
			const int32 D = A + Row;
			// The sphere is centred on the origin, so the sum of two opposite corners points out
			// through the middle of the patch.
			const FVector Outward = Builder.Lod.Positions[A] + Builder.Lod.Positions[C];
			// The band next to a pole has one triangle per segment (the other would have no area).
			if (Ring > 0)
			{
				Builder.AddTriangle(A, B, C, Outward);
			}
			// In the last band C and D coincide at the bottom pole, just as A and B do at the top
			// in the first band.
			if (Ring < Rings - 1)
			{
				Builder.AddTriangle(A, C, D, Outward);
			}
		}
	}
	return Builder.Finish();
}

FStaticMeshRenderData BuildCylinder()
{
	FShapeBuilder Builder;
	const int32 Segments = FBasicShapes::RoundSegments;
	for (int32 Segment = 0; Segment <= Segments; ++Segment)
	{
		const double Angle = TwoPi * Segment / Segments;
		const FVector Radial = RingPoint(1.0, Angle, 0.0);
		// Each angle adds a bottom and then a top vertex, so bottoms have even indices and tops
		// odd ones. Segment 3 uses 6 and 7, and its neighbours 8 and 9.
		Builder.AddVertex(RingPoint(HalfSizeCm, Angle, -HalfSizeCm), Radial);
		Builder.AddVertex(RingPoint(HalfSizeCm, Angle, HalfSizeCm), Radial);
	}
	for (int32 Segment = 0; Segment < Segments; ++Segment)
	{
		const int32 Bottom = 2 * Segment;
		const FVector Outward = RingPoint(1.0, TwoPi * (Segment + 0.5) / Segments, 0.0);
		Builder.AddTriangle(Bottom, Bottom + 2, Bottom + 3, Outward);
		Builder.AddTriangle(Bottom, Bottom + 3, Bottom + 1, Outward);
	}
	// The caps bring their own rim vertices, which keeps the edge sharp: sharing the side's would
	// give them radial normals.
	Builder.AddDisc(HalfSizeCm, FVector::UpVector);
	Builder.AddDisc(-HalfSizeCm, FVector::DownVector);
	return Builder.Finish();
}

FStaticMeshRenderData BuildCone()
{
	FShapeBuilder Builder;
	const int32 Segments = FBasicShapes::RoundSegments;
	const double Height = 2.0 * HalfSizeCm;
	// The side normal leans up by the slope: radial part in proportion to the height, up part to the radius.
	auto SideNormal = [Height](double Angle)
	{ return FVector(Height * std::cos(Angle), Height * std::sin(Angle), HalfSizeCm); };
	for (int32 Segment = 0; Segment < Segments; ++Segment)
	{
		const double Angle = TwoPi * Segment / Segments;
		const double NextAngle = TwoPi * (Segment + 1) / Segments;
		const double MidAngle = TwoPi * (Segment + 0.5) / Segments;
		const int32 A = Builder.AddVertex(RingPoint(HalfSizeCm, Angle, -HalfSizeCm), SideNormal(Angle));
		const int32 B = Builder.AddVertex(RingPoint(HalfSizeCm, NextAngle, -HalfSizeCm), SideNormal(NextAngle));
		// Every segment has its own tip vertex, because the normal at the tip differs from segment
		// to segment. The normal (100 cos, 100 sin, 50) is perpendicular to the slope (-50 cos,
		// -50 sin, 100): -5000 + 5000 is 0.
		const int32 Tip = Builder.AddVertex(FVector(0.0, 0.0, HalfSizeCm), SideNormal(MidAngle));
		Builder.AddTriangle(A, B, Tip, SideNormal(MidAngle));
	}
	Builder.AddDisc(-HalfSizeCm, FVector::DownVector);
	return Builder.Finish();
}

FStaticMeshRenderData BuildPlane()
{
	FShapeBuilder Builder;
	const double S = HalfSizeCm;
	Builder.AddQuad(FVector(-S, -S, 0.0), FVector(S, -S, 0.0), FVector(S, S, 0.0), FVector(-S, S, 0.0),
		FVector::UpVector);
	return Builder.Finish();
}
} // namespace

bool FBasicShapes::Build(const FString& ShapeName, FStaticMeshRenderData& OutRenderData)
{
	struct FShapeEntry
	{
		const TCHAR* Name;
		FStaticMeshRenderData (*Make)();
	};
	// A new shape needs a maker without parameters and a row here; only the maker of the matching
	// row runs.
	static constexpr FShapeEntry Shapes[] = {
		{TEXT("Cube"), BuildCube},
		{TEXT("Sphere"), BuildSphere},
		{TEXT("Cylinder"), BuildCylinder},
		{TEXT("Cone"), BuildCone},
		{TEXT("Plane"), BuildPlane},
	};
	for (const FShapeEntry& Shape : Shapes)
	{
		if (ShapeName == Shape.Name)
		{
			OutRenderData = Shape.Make();
			return true;
		}
	}
	return false;
}
