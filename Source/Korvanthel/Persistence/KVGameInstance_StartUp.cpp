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
	GrantInitialInventory();
}

void UKVGameInstance::StartUpSaveNewProfile()
{
	// The result is not used: a failed first save has blocked saving with its reason, as any failed save does.
	static_cast<void>(SaveProfile(true));
}

void UKVGameInstance::StartUpLoadPreferences()
{
	LoadPreferences();
}
