/*
 * Keeps the instance's start and end flags, and finds the engine through its outer chain and the
 * first player through the attached world.
 */
#include "Engine/GameInstance.h"

#include "CoreUObject/Reflection.h"
#include "Engine/GameEngine.h"
#include "Engine/World.h"

BEGIN_CLASS(UGameInstance, "/Script/Engine")
FIELD_NOSAVE(World)
END_CLASS()

void UGameInstance::Init()
{
	bInitialized = true;
}

void UGameInstance::Shutdown()
{
	bShutDown = true;
}

UGameEngine* UGameInstance::GetEngine() const
{
	return GetTypedOuter<UGameEngine>();
}

APlayerController* UGameInstance::GetFirstLocalPlayerController() const
{
	return World != nullptr ? World->GetFirstPlayerController() : nullptr;
}
