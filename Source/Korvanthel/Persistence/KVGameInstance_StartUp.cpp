#include "Korvanthel/Persistence/KVGameInstance.h"

// The start-up's calls into the profile store, the arsenal and the preferences. Where a service is outside this
// build so far, the call below is the place it plugs into, and until then it leaves the instance exactly as it
// found it.

void UKVGameInstance::StartUpLoadProfile()
{
	// The result is not used: a fresh folder leaves Profile empty, a refusal blocks saving with its reason.
	static_cast<void>(LoadProfile());
}

void UKVGameInstance::StartUpGrantInitialInventory()
{
	// Gap: calls GrantInitialInventory of the arsenal operations. Without it the new profile keeps its defaults.
}

void UKVGameInstance::StartUpSaveNewProfile()
{
	// Gap: calls SaveProfile(true) of the snapshot store once GrantInitialInventory fills the new profile (an
	// ungranted profile has no loadout, fails validation and would block saving); a failure there blocks saving.
	// Without it nothing is written.
}

void UKVGameInstance::StartUpLoadPreferences()
{
	LoadPreferences();
}
