#include "Korvanthel/Persistence/KVGameInstance.h"

#include "Core/FileManager.h"
#include "Core/Logging.h"
#include "CoreUObject/Reflection.h"

#include "Korvanthel/Data/KVCatalogue.h"

// Profile is the one reflected member: it keeps the profile alive for the collector and is never saved.
BEGIN_CLASS(UKVGameInstance, "/Script/Korvanthel")
FIELD_NOSAVE(Profile)
END_CLASS()

UKVGameInstance::UKVGameInstance() = default;

UKVGameInstance::~UKVGameInstance()
{
	ProfileLock.Release();
}

void UKVGameInstance::Init()
{
	Super::Init();
	StartUp(FKVStartupEnvironment::FromProcess());
}

void UKVGameInstance::Shutdown()
{
	ProfileLock.Release();
	Super::Shutdown();
}

void UKVGameInstance::StartUp(const FKVStartupEnvironment& Environment)
{
	const FKVProfileFolder Folder = FKVProfileFolder::Choose(Environment);
	bQaProfile = Folder.bQaProfile;
	bAutomation = Folder.bAutomation;
	SaveDir = Folder.SaveDir;
	UE_LOG(LogTemp, Display, TEXT("KRVL profile folder: %s"), *SaveDir);

	// Not examined: a folder that cannot be made makes the lock fail, which blocks saving with its own text.
	// Made durably: a power cut after the first save must not take the new folder (or its parents) away.
	static_cast<void>(GetSnapshotFolder().MakeDurable());
	AcquireProfileLock();

	StartUpLoadProfile();
	if (Profile == nullptr)
	{
		if (bSaveBlocked)
		{
			InstallPlaceholderProfile();
		}
		else
		{
			Profile = NewProfileObject(this);
			StartUpGrantInitialInventory();
			StartUpSaveNewProfile();
		}
	}
	StartUpLoadPreferences();
}

void UKVGameInstance::InstallPlaceholderProfile()
{
	UKVProfile* const Placeholder = NewProfileObject(this);
	Placeholder->Resources.Init(0, EKVResource::Num);
	Placeholder->Loadout.Slots.SetNum(EKVBodySlot::Num);
	for (int32 SlotIndex = 0; SlotIndex < EKVBodySlot::Num; ++SlotIndex)
	{
		Placeholder->Loadout.Slots[SlotIndex].Part = SlotIndex;
	}
	Profile = Placeholder;
}

UKVGameInstance* NewGameInstanceObject(UObject* Outer)
{
	return NewObject<UKVGameInstance>(Outer);
}
