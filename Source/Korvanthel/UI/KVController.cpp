#include "Korvanthel/UI/KVController.h"

#include "CoreUObject/Reflection.h"

#include "Korvanthel/Persistence/KVGameInstance.h"

BEGIN_CLASS(AKVController, "/Script/Korvanthel")
END_CLASS()

void AKVController::OpenMenu(const FString& Page)
{
	if (UKVGameInstance* GI = Cast<UKVGameInstance>(GetGameInstance()))
	{
		GI->MenuPage = Page;
	}
	bMenuOpen = true;
}

void AKVController::CloseMenu()
{
	bMenuOpen = false;
}
