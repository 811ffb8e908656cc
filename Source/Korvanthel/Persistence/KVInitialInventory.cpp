/*
 * Fills a profile in memory, once: a flag on the profile turns a repeat call into a no-op. The
 * base grant runs first and the laboratory extras build on it, because they check which designs
 * are already owned before adding pieces.
 */
#include "Korvanthel/Persistence/KVInitialInventory.h"

#include "Core/Guid.h"

#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVProfile.h"

namespace
{
// The two special hands every player starts with: the fan left hand and the brake right hand.
constexpr int32 StartingSpecialDesigns[] = {EKVPieceDesign::HandLeftFan, EKVPieceDesign::HandRightBrake};
// "Apoyo de avance", "Ciclo contenido", "Junta termica".
constexpr int32 StartingModKinds[] = {0, 5, 8};
// A laboratory profile can build and upgrade anything at once: Aleacion, Electronicos, Actuadores, Compuesto,
// Nucleos, Marcas.
constexpr int32 LaboratoryResources[EKVResource::Num] = {5000, 5000, 5000, 5000, 100, 20000};

FGuid AddPiece(UKVProfile& Profile, int32 Design)
{
	const FGuid Id = FGuid::NewGuid();
	Profile.Pieces.Add(FKVPiece{Id, Design});
	return Id;
}

bool OwnsDesign(const UKVProfile& Profile, int32 Design)
{
	return Profile.Pieces.ContainsByPredicate([Design](const FKVPiece& Piece) { return Piece.Design == Design; });
}
} // namespace

void FKVInitialInventory::Grant(UKVProfile& Profile, bool bLaboratory)
{
	if (Profile.InitialGranted)
	{
		return;
	}
	Profile.InitialGranted = true;
	Profile.Resources = ZeroCost();
	// Sized before the loop below, which indexes every slot and holds a reference into the array
	// while it fills it.
	Profile.Loadout.Slots.SetNum(EKVBodySlot::Num);
	Profile.Loadout.BalanceRevision = StartingRevision;

	for (int32 Design = 0; Design < EKVBodySlot::Num; ++Design)
	{
		FKVSlot& Slot = Profile.Loadout.Slots[Design];
		Slot.Part = Design;
		// The slot keeps the id of the piece just added, which ties the loadout to that one copy
		// in Pieces.
		Slot.PieceId = AddPiece(Profile, Design);
		Slot.Mods.Empty();
		Profile.Recipes.AddUnique(Design);
	}
	for (const int32 Design : StartingSpecialDesigns)
	{
		AddPiece(Profile, Design);
		Profile.Recipes.AddUnique(Design);
	}
	for (const int32 Kind : StartingModKinds)
	{
		Profile.Mods.Add(FKVModCopy{FGuid::NewGuid(), Kind});
	}
	if (!bLaboratory)
	{
		return;
	}

	const int32 DesignCount = GetPieceDesigns().Num();
	for (int32 Design = EKVPieceDesign::FirstSpecial; Design < DesignCount; ++Design)
	{
		Profile.Recipes.AddUnique(Design);
		// Skips the special hands granted above, which would otherwise get a second copy.
		if (!OwnsDesign(Profile, Design))
		{
			AddPiece(Profile, Design);
		}
	}
	for (int32 Kind = 0; Kind < EKVModKind::Num; ++Kind)
	{
		// These add to the starting mods: if Mods began empty, kinds 0, 5 and 8 end with 21 copies
		// and the others with 20.
		for (int32 Copy = 0; Copy < LaboratoryCopiesPerKind; ++Copy)
		{
			Profile.Mods.Add(FKVModCopy{FGuid::NewGuid(), Kind});
		}
	}
	Profile.Resources = TArray<int32>(LaboratoryResources, EKVResource::Num);
}
