#pragma once

// FKVProfileMigration: the in-memory steps that bring a loaded profile up to the current rules, applied in the
// order declared here by UKVGameInstance::MigrateProfile and at load. Each reports whether it changed the profile
// and never saves.

#include "Core/CoreTypes.h"

class UKVProfile;

class FKVProfileMigration
{
public:
	static constexpr double UpgradeBuildSeconds = 1200.0; // an upgrade order's build time
	static constexpr int32 ModSpacesRevision = 3;         // the balance revision that has five mod spaces per piece
	static constexpr int32 ModSpacesPerPiece = 5;

	// Every open order (neither delivered nor cancelled) of a catalogue design ends at most its build time after
	// its start: 1200 s for an upgrade (UpgradePiece set), else the design's build seconds. Open orders never get
	// longer; a NaN end is replaced by the limit.
	static bool ShortenOpenBuildTimes(UKVProfile& Profile);
	// With no active expedition and a loadout revision below 3: revision 3 and every slot's mods cut to the first
	// five (the cut copies stay owned and become free). The caller appends the revision note.
	static bool CutToFiveModSpaces(UKVProfile& Profile);
	// When the profile completed any objective family, or for a laboratory profile: every upgraded design whose
	// base design is unlocked in Recipes and that is not unlocked itself is appended to Recipes.
	static bool AddUpgradeRecipes(UKVProfile& Profile, bool bQaProfile);
};
