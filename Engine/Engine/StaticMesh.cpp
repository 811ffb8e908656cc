/*
 * Keeps the mesh's default materials by slot; reading a slot that does not exist gives nullptr.
 */
#include "Engine/StaticMesh.h"

#include "CoreUObject/Reflection.h"
#include "Engine/MaterialInterface.h"

BEGIN_CLASS(UStaticMesh, "/Script/Engine")
FIELD_NOSAVE(Materials)
END_CLASS()

UMaterialInterface* UStaticMesh::GetMaterial(int32 Index) const
{
	return Materials.IsValidIndex(Index) ? Materials[Index] : nullptr;
}

void UStaticMesh::SetMaterial(int32 Index, UMaterialInterface* Material)
{
	if (Index < 0)
	{
		return;
	}
	if (Index >= Materials.Num())
	{
		// Setting slot 3 on an empty list makes four slots.
		Materials.SetNum(Index + 1);
	}
	Materials[Index] = Material;
}
