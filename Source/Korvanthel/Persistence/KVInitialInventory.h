#pragma once

// FKVInitialInventory: the one-time starting inventory of a new profile, and the laboratory extras a QA profile
// gets on top of it. New piece and mod copies get new random ids. Nothing here saves.

#include "Core/CoreTypes.h"

class UKVProfile;

struct FKVInitialInventory
{
	static constexpr int32 StartingRevision = 3;         // balance revision of the granted loadout
	static constexpr int32 LaboratoryCopiesPerKind = 20; // mod copies of every kind in a laboratory profile

	// Does nothing when InitialGranted is set. Otherwise sets it, zeroes the six resources, makes the loadout 25
	// slots of revision 3, and grants in this order: for each design i of 0..24 a new piece equipped in slot i
	// (Part i, no mods) and recipe i; a piece and the recipe of designs 25 and 28; one mod copy each of kinds 0,
	// 5 and 8. With bLaboratory it then adds the recipe of every design from 25 on and a piece of each such
	// design not yet owned, 20 copies of each mod kind in kind order, and the laboratory resources. A recipe is
	// added only when Recipes does not hold it yet, so no design is ever listed twice.
	static void Grant(UKVProfile& Profile, bool bLaboratory);
};
