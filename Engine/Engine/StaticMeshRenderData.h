#pragma once

// The geometry of a static mesh asset, as the renderer draws it and the checks measure it: one or more levels of
// detail (LOD 0 the finest), each a vertex list (positions in centimetres in the mesh's own frame, unit normals),
// a triangle index list and the sections that split the triangles by material slot. Every triangle (A, B, C) is
// wound so that cross(B - A, C - A) points out of the surface.

#include "Core/Array.h"
#include "Core/Box.h"
#include "Core/CoreTypes.h"
#include "Core/String.h"
#include "Core/Vector.h"

// A run of triangles drawn with one material slot.
struct FStaticMeshSection
{
	int32 MaterialIndex = 0; // material slot of the mesh
	int32 FirstIndex = 0;    // first entry of the LOD's Indices (a multiple of 3)
	int32 NumTriangles = 0;  // triangles from FirstIndex on
};

struct FStaticMeshLODResources
{
	TArray<FVector> Positions;
	TArray<FVector> Normals; // one per position
	TArray<uint32> Indices;  // three per triangle, into Positions
	TArray<FStaticMeshSection> Sections;

	int32 GetNumVertices() const { return Positions.Num(); }
	// Triangles over all sections.
	int32 GetNumTriangles() const;
};

struct FStaticMeshRenderData
{
	// Upper bounds the content readers enforce (the game's meshes are far below them).
	static constexpr int32 MaxLODs = 8;
	static constexpr int32 MaxSectionsPerLOD = 64;
	static constexpr int32 MaxVerticesPerLOD = 1 << 20;

	TArray<FStaticMeshLODResources> LODResources;

	int32 GetNumLODs() const { return LODResources.Num(); }
	// Sections of that LOD; 0 for an LOD the mesh does not have.
	int32 GetNumSections(int32 LODIndex) const;
	// Triangles of that LOD; 0 for an LOD the mesh does not have.
	int32 GetNumTriangles(int32 LODIndex) const;
	// The box around every position of LOD 0; invalid when there is none.
	FBox ComputeBounds() const;
	// True when the data is drawable: 1..MaxLODs LODs, each with vertices, a normal per vertex, whole triangles,
	// every index below the vertex count, 1..MaxSectionsPerLOD sections inside the index list with a slot below
	// NumMaterialSlots, and finite positions. OutError gets one English line on refusal.
	[[nodiscard]] bool Validate(int32 NumMaterialSlots, FString& OutError) const;
};
