/*
 * Builds an eight-sided prism with bevelled ends as flat-shaded mesh data, and turns a mesh of
 * that kind into JSON text. BuildArmorMesh takes its corners from OctagonPoint and passes one
 * polygon at a time to AddFace, which settles the winding and appends to the position, normal and
 * index arrays of a single LOD. The section is added after the last face because it needs the
 * final triangle count. WriteMeshJson only reads the mesh and returns the text; saving it is left
 * to the caller.
 */
#include "ArmorMesh.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace
{
constexpr double Pi = 3.14159265358979323846;
constexpr int OctagonSides = 8;
constexpr double HalfSizeCm = 50.0; // the basic cube's half size, so a part keeps its box
constexpr double ChamferCm = 10.0;  // how far the end caps are set in from the sides
constexpr const char* DefaultMaterial = "/Engine/BasicShapes/BasicShapeMaterial.BasicShapeMaterial";

using FPoint = std::array<double, 3>;

FPoint Subtract(const FPoint& A, const FPoint& B)
{
	return {A[0] - B[0], A[1] - B[1], A[2] - B[2]};
}

FPoint Cross(const FPoint& A, const FPoint& B)
{
	return {A[1] * B[2] - A[2] * B[1], A[2] * B[0] - A[0] * B[2], A[0] * B[1] - A[1] * B[0]};
}

double Dot(const FPoint& A, const FPoint& B)
{
	return A[0] * B[0] + A[1] * B[1] + A[2] * B[2];
}

// Point k of an octagon whose flats lie FlatDistance from the axis, flat 0 facing +X, at height Z.
FPoint OctagonPoint(int Index, double FlatDistance, double Z)
{
	// Half a step is 22.5 degrees, so points 0 and 1 lie at -22.5 and +22.5 and the flat between
	// them faces +X. Corners lie further out than flats: for a flat distance of 50 the radius is
	// 50 / cos(22.5) = 54.12, which puts both points at X = 50.
	const double HalfStepRad = Pi / OctagonSides;
	const double AngleRad = 2.0 * HalfStepRad * Index - HalfStepRad;
	const double Radius = FlatDistance / std::cos(HalfStepRad);
	return {Radius * std::cos(AngleRad), Radius * std::sin(AngleRad), Z};
}

// Adds one flat face (a convex polygon around the origin) as a triangle fan with its own vertices; the winding
// is chosen so that cross(B - A, C - A) of every triangle points away from the centre.
void AddFace(FGenMeshLod& Lod, std::vector<FPoint> Corners)
{
	// The mean of the corners serves as the outward direction, which holds only because the solid
	// surrounds the origin.
	FPoint Centre = {0.0, 0.0, 0.0};
	for (const FPoint& Corner : Corners)
	{
		for (int Axis = 0; Axis < 3; ++Axis)
		{
			Centre[Axis] += Corner[Axis] / static_cast<double>(Corners.size());
		}
	}
	// Needs at least three corners, the first three not in line; otherwise the normal has no
	// length and the division below has no valid result.
	FPoint Normal = Cross(Subtract(Corners[1], Corners[0]), Subtract(Corners[2], Corners[0]));
	if (Dot(Normal, Centre) < 0.0)
	{
		// Top and bottom caps list their corners in the same order, so both normals start as +Z.
		// The bottom's centre is at Z = -50, the dot product is negative, and its corners are
		// reversed along with the normal.
		Corners = std::vector<FPoint>(Corners.rbegin(), Corners.rend());
		Normal = {-Normal[0], -Normal[1], -Normal[2]};
	}
	const double Length = std::sqrt(Dot(Normal, Normal));
	// Three floats make one vertex. Read before the corners are added, so it is the index of this
	// face's first vertex.
	const int Base = static_cast<int>(Lod.Positions.size() / 3);
	for (const FPoint& Corner : Corners)
	{
		for (int Axis = 0; Axis < 3; ++Axis)
		{
			Lod.Positions.push_back(static_cast<float>(Corner[Axis]));
			Lod.Normals.push_back(static_cast<float>(Normal[Axis] / Length));
		}
	}
	// The fan runs (0,1,2), (0,2,3) and so on: 2 triangles for a quad, 6 for an octagon.
	for (size_t Index = 1; Index + 1 < Corners.size(); ++Index)
	{
		Lod.Indices.push_back(Base);
		Lod.Indices.push_back(Base + static_cast<int>(Index));
		Lod.Indices.push_back(Base + static_cast<int>(Index) + 1);
	}
}

void AppendNumber(std::string& Out, double Value)
{
	char Text[32];
	// Six significant digits also bound the indices, which pass through here as doubles: whole
	// numbers print exactly up to 999999, and this mesh ends at 111.
	std::snprintf(Text, sizeof(Text), "%.6g", Value);
	Out += Text;
}

template <typename TNumber>
void AppendArray(std::string& Out, const char* Key, const std::vector<TNumber>& Values)
{
	Out += "\t\t\t\"";
	Out += Key;
	Out += "\": [";
	for (size_t Index = 0; Index < Values.size(); ++Index)
	{
		if (Index > 0)
		{
			Out += ", ";
		}
		AppendNumber(Out, static_cast<double>(Values[Index]));
	}
	Out += "]";
}
} // namespace

FGenMesh BuildArmorMesh()
{
	FGenMesh Mesh;
	Mesh.MaterialSlots.push_back(DefaultMaterial);
	FGenMeshLod Lod;
	// 50 - 10 = 40. The side band spans Z from -40 to 40, and each chamfer runs from flat distance
	// 50 at height 40 to distance 40 at height 50, a 45-degree slope.
	const double Inner = HalfSizeCm - ChamferCm;
	for (int Side = 0; Side < OctagonSides; ++Side)
	{
		// Wraps round so that side 7 joins up with point 0.
		const int Next = (Side + 1) % OctagonSides;
		// Side band.
		AddFace(Lod,
			{OctagonPoint(Side, HalfSizeCm, -Inner), OctagonPoint(Next, HalfSizeCm, -Inner),
				OctagonPoint(Next, HalfSizeCm, Inner), OctagonPoint(Side, HalfSizeCm, Inner)});
		// Chamfers at the top and the bottom.
		AddFace(Lod,
			{OctagonPoint(Side, HalfSizeCm, Inner), OctagonPoint(Next, HalfSizeCm, Inner),
				OctagonPoint(Next, Inner, HalfSizeCm), OctagonPoint(Side, Inner, HalfSizeCm)});
		AddFace(Lod,
			{OctagonPoint(Side, HalfSizeCm, -Inner), OctagonPoint(Next, HalfSizeCm, -Inner),
				OctagonPoint(Next, Inner, -HalfSizeCm), OctagonPoint(Side, Inner, -HalfSizeCm)});
	}
	std::vector<FPoint> Top;
	std::vector<FPoint> Bottom;
	for (int Side = 0; Side < OctagonSides; ++Side)
	{
		Top.push_back(OctagonPoint(Side, Inner, HalfSizeCm));
		Bottom.push_back(OctagonPoint(Side, Inner, -HalfSizeCm));
	}
	AddFace(Lod, Top);
	AddFace(Lod, Bottom);
	// One section covers it all: 24 quads and 2 octagons give 48 + 12 = 60 triangles.
	Lod.Sections.push_back(FGenMeshSection{0, 0, static_cast<int>(Lod.Indices.size() / 3)});
	Mesh.Lods.push_back(std::move(Lod));
	return Mesh;
}

std::string WriteMeshJson(const FGenMesh& Mesh)
{
	std::string Out = "{\n\t\"format\": \"KVStaticMesh\",\n\t\"version\": 1,\n\t\"materials\": [";
	for (size_t Index = 0; Index < Mesh.MaterialSlots.size(); ++Index)
	{
		Out += Index > 0 ? ", \"" : "\"";
		// Copied without escaping, so a slot name must not hold a quote or a backslash.
		Out += Mesh.MaterialSlots[Index];
		Out += "\"";
	}
	Out += "],\n\t\"lods\": [\n";
	for (size_t LodIndex = 0; LodIndex < Mesh.Lods.size(); ++LodIndex)
	{
		const FGenMeshLod& Lod = Mesh.Lods[LodIndex];
		Out += "\t\t{\n";
		AppendArray(Out, "positions", Lod.Positions);
		Out += ",\n";
		AppendArray(Out, "normals", Lod.Normals);
		Out += ",\n";
		AppendArray(Out, "indices", Lod.Indices);
		Out += ",\n\t\t\t\"sections\": [";
		for (size_t SectionIndex = 0; SectionIndex < Lod.Sections.size(); ++SectionIndex)
		{
			const FGenMeshSection& Section = Lod.Sections[SectionIndex];
			Out += SectionIndex > 0 ? ", " : "";
			Out += "{\"materialIndex\": " + std::to_string(Section.MaterialIndex)
				+ ", \"firstIndex\": " + std::to_string(Section.FirstIndex)
				+ ", \"numTriangles\": " + std::to_string(Section.NumTriangles) + "}";
		}
		Out += "]\n\t\t}";
		// JSON allows no comma after the last element, so the final LOD gets only a line feed.
		Out += LodIndex + 1 < Mesh.Lods.size() ? ",\n" : "\n";
	}
	Out += "\t]\n}\n";
	return Out;
}
