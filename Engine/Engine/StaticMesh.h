#pragma once

// UStaticMesh: a mesh asset as the world sees it: its path, its local bounds and its default materials.
// Geometry, sections and levels of detail belong to the content layer, which makes these objects when it
// loads a path; the world only places them and measures them.

#include "Core/Array.h"
#include "Core/Box.h"
#include "CoreUObject/Object.h"
#include "Engine/StaticMeshRenderData.h"

#include <utility>

class UMaterialInterface;

class UStaticMesh : public UObject
{
	DECLARE_CLASS(UStaticMesh, UObject)

public:
	// Bounds of the mesh in its own frame, before any component scale (invalid until set).
	const FBox& GetBounds() const { return LocalBounds; }
	void SetBounds(const FBox& InBounds) { LocalBounds = InBounds; }

	// The material the mesh itself gives material slot Index, or nullptr.
	UMaterialInterface* GetMaterial(int32 Index) const;
	void SetMaterial(int32 Index, UMaterialInterface* Material);
	int32 GetNumMaterialSlots() const { return Materials.Num(); }

	// The geometry the content layer loaded (StaticMeshRenderData.h); empty for a mesh made by hand.
	const FStaticMeshRenderData& GetRenderData() const { return RenderData; }
	// Takes the geometry and sets the bounds to those of its LOD 0.
	void SetRenderData(FStaticMeshRenderData&& InRenderData)
	{
		RenderData = std::move(InRenderData);
		LocalBounds = RenderData.ComputeBounds();
	}
	int32 GetNumLODs() const { return RenderData.GetNumLODs(); }
	// Sections and triangles of one LOD; 0 for an LOD the mesh does not have.
	int32 GetNumSections(int32 LODIndex) const { return RenderData.GetNumSections(LODIndex); }
	int32 GetNumTriangles(int32 LODIndex) const { return RenderData.GetNumTriangles(LODIndex); }

private:
	FBox LocalBounds;
	FStaticMeshRenderData RenderData;
	TArray<UMaterialInterface*> Materials;
};
