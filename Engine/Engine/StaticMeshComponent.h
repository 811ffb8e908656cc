#pragma once

// UStaticMeshComponent: places one static mesh asset in the world with per-slot material overrides.
// Its bounds are the mesh's local bounds under the component's world transform. By default it collides with
// the "BlockAll" profile, like a level block; bUseDefaultCollision asks for the mesh asset's own collision
// settings instead (the game switches it off and sets a profile).

#include "Core/Array.h"
#include "Engine/PrimitiveComponent.h"

class UMaterialInterface;
class UStaticMesh;

class UStaticMeshComponent : public UPrimitiveComponent
{
	DECLARE_CLASS(UStaticMeshComponent, UPrimitiveComponent)

public:
	UStaticMeshComponent();

	// Sets the mesh; false when it already was that mesh (nothing changes).
	bool SetStaticMesh(UStaticMesh* NewMesh);
	UStaticMesh* GetStaticMesh() const { return StaticMesh; }

	// The override in slot Index, else the mesh's own material for that slot, else nullptr.
	UMaterialInterface* GetMaterial(int32 ElementIndex) const;
	// Overrides slot Index (0 ..); a negative index is ignored.
	void SetMaterial(int32 ElementIndex, UMaterialInterface* Material);
	// Slots the component shows: the larger of the mesh's slot count and the overrides set.
	int32 GetNumMaterials() const;

	bool bUseDefaultCollision = true;

	FBox CalcBounds(const FTransform& LocalToWorld) const override;

private:
	UStaticMesh* StaticMesh = nullptr;
	TArray<UMaterialInterface*> OverrideMaterials;
};
