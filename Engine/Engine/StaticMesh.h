#pragma once

// UStaticMesh: a mesh asset as the world sees it: its path, its local bounds and its default materials.
// Geometry, sections and levels of detail belong to the content layer, which makes these objects when it
// loads a path; the world only places them and measures them.

#include "Core/Array.h"
#include "Core/Box.h"
#include "CoreUObject/Object.h"

class UMaterialInterface;

class UStaticMesh : public UObject
{
	KV_DECLARE_CLASS(UStaticMesh, UObject)

public:
	// Bounds of the mesh in its own frame, before any component scale (invalid until set).
	const FBox& GetBounds() const { return LocalBounds; }
	void SetBounds(const FBox& InBounds) { LocalBounds = InBounds; }

	// The material the mesh itself gives material slot Index, or nullptr.
	UMaterialInterface* GetMaterial(int32 Index) const;
	void SetMaterial(int32 Index, UMaterialInterface* Material);
	int32 GetNumMaterialSlots() const { return Materials.Num(); }

private:
	FBox LocalBounds;
	TArray<UMaterialInterface*> Materials;
};
