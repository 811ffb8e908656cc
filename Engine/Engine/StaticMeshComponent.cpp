/*
 * Gives a placed mesh its materials and bounds: an override wins over the mesh's own slot, and
 * bounds come from the mesh's local box.
 */
#include "Engine/StaticMeshComponent.h"

#include "CoreUObject/Reflection.h"
#include "Engine/MaterialInterface.h"
#include "Engine/StaticMesh.h"

BEGIN_CLASS(UStaticMeshComponent, "/Script/Engine")
FIELD_NOSAVE(StaticMesh)
FIELD_NOSAVE(OverrideMaterials)
END_CLASS()

UStaticMeshComponent::UStaticMeshComponent() {}

bool UStaticMeshComponent::SetStaticMesh(UStaticMesh* NewMesh)
{
	if (NewMesh == StaticMesh)
	{
		// Setting the same mesh again does not refresh the bounds, even if the mesh's own box has
		// changed.
		return false;
	}
	StaticMesh = NewMesh;
	UpdateBounds();
	return true;
}

UMaterialInterface* UStaticMeshComponent::GetMaterial(int32 ElementIndex) const
{
	// A null override counts as none, so passing nullptr to SetMaterial brings the mesh's material
	// back.
	if (OverrideMaterials.IsValidIndex(ElementIndex) && OverrideMaterials[ElementIndex] != nullptr)
	{
		return OverrideMaterials[ElementIndex];
	}
	return StaticMesh != nullptr ? StaticMesh->GetMaterial(ElementIndex) : nullptr;
}

void UStaticMeshComponent::SetMaterial(int32 ElementIndex, UMaterialInterface* Material)
{
	if (ElementIndex < 0)
	{
		return;
	}
	if (ElementIndex >= OverrideMaterials.Num())
	{
		OverrideMaterials.SetNum(ElementIndex + 1);
	}
	OverrideMaterials[ElementIndex] = Material;
}

int32 UStaticMeshComponent::GetNumMaterials() const
{
	const int32 MeshSlots = StaticMesh != nullptr ? StaticMesh->GetNumMaterialSlots() : 0;
	// The larger count, not the sum: two mesh slots and an override at index 4 give 5.
	return MeshSlots > OverrideMaterials.Num() ? MeshSlots : OverrideMaterials.Num();
}

FBox UStaticMeshComponent::CalcBounds(const FTransform& LocalToWorld) const
{
	if (StaticMesh == nullptr || !StaticMesh->GetBounds().IsValid())
	{
		// Without usable mesh bounds the result is a default box, which is not valid.
		return FBox();
	}
	return StaticMesh->GetBounds().TransformBy(LocalToWorld);
}
