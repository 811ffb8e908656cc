#include "Korvanthel/Persistence/KVGameInstance.h"

// The start-up's calls into the profile store, the arsenal and the preferences. Each of those services is
// outside this build so far: the calls below are the places they plug into, and until then each leaves the
// instance exactly as it found it.

void UKVGameInstance::StartUpLoadProfile()
{
	// Gap: calls LoadProfile of the snapshot store, which chooses, verifies and installs the profile of SaveDir
	// (read-only while IsProfileFolderReadOnly). Without it nothing is loaded and Profile stays empty.
}

void UKVGameInstance::StartUpGrantInitialInventory()
{
	// Gap: calls GrantInitialInventory of the arsenal operations. Without it the new profile keeps its defaults.
}

void UKVGameInstance::StartUpSaveNewProfile()
{
	// Gap: calls SaveProfile(true) of the snapshot store; a failure there blocks saving. Without it nothing is
	// written.
}

void UKVGameInstance::StartUpLoadPreferences()
{
	// Gap: calls LoadPreferences, which reads preferences.json of SaveDir (or its backup) into Preferences and
	// ConfirmedPreferences. Without it the constructor's defaults stay.
}
