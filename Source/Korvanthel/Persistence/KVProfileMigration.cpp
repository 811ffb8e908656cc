/*
 * Edits a loaded profile in place to fit the current build times, mod spaces and upgrade recipes,
 * each step returning whether it changed something.
 */
#include "Korvanthel/Persistence/KVProfileMigration.h"

#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVProfile.h"

bool FKVProfileMigration::ShortenOpenBuildTimes(UKVProfile& Profile)
{
	const TArray<FKVPieceDesign>& Designs = GetPieceDesigns();
	bool bChanged = false;
	for (FKVOrder& Order : Profile.Orders)
	{
		if (Order.Delivered || Order.Cancelled || !Designs.IsValidIndex(Order.Design))
		{
			continue;
		}
		const double BuildSeconds =
			Order.UpgradePiece.IsValid() ? UpgradeBuildSeconds : Designs[Order.Design].BuildSeconds;
		const double Limit = Order.StartUtc + BuildSeconds;
		// Negated because comparisons with NaN are false, so a NaN end also takes the limit. An
		// upgrade started at 1000 has limit 2200: an end of 5000 becomes 2200, an end of 2000
		// stays.
		if (!(Order.EndUtc <= Limit))
		{
			Order.EndUtc = Limit;
			bChanged = true;
		}
	}
	return bChanged;
}

bool FKVProfileMigration::CutToFiveModSpaces(UKVProfile& Profile)
{
	if (Profile.Run.Active || Profile.Loadout.BalanceRevision >= ModSpacesRevision)
	{
		return false;
	}
	// Raised even if no slot needs cutting, which is why the step then reports a change.
	Profile.Loadout.BalanceRevision = ModSpacesRevision;
	for (FKVSlot& Slot : Profile.Loadout.Slots)
	{
		// SetNum would lengthen a shorter list, so only longer ones are touched.
		if (Slot.Mods.Num() > ModSpacesPerPiece)
		{
			Slot.Mods.SetNum(ModSpacesPerPiece);
		}
	}
	return true;
}

bool FKVProfileMigration::AddUpgradeRecipes(UKVProfile& Profile, bool bQaProfile)
{
	if (Profile.Families.IsEmpty() && !bQaProfile)
	{
		return false;
	}
	const TArray<FKVPieceDesign>& Designs = GetPieceDesigns();
	bool bChanged = false;
	for (int32 Design = EKVPieceDesign::FirstUpgrade; Design < Designs.Num(); ++Design)
	{
		const int32 BaseDesign = Designs[Design].BaseDesign;
		// Recipes grows during the loop, so an upgrade added here can serve as the base of a later
		// one.
		if (BaseDesign >= 0 && Profile.Recipes.Contains(BaseDesign) && !Profile.Recipes.Contains(Design))
		{
			Profile.Recipes.Add(Design);
			bChanged = true;
		}
	}
	return bChanged;
}
