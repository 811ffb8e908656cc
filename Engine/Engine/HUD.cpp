#include "Engine/HUD.h"

#include "CoreUObject/Reflection.h"
#include "Engine/PlayerController.h"

KV_BEGIN_CLASS(AHUD, "/Script/Engine")
KV_END_CLASS()

AHUD::AHUD()
{
	PrimaryActorTick.bCanEverTick = true;
	PrimaryActorTick.bTickEvenWhenPaused = true;
}

APlayerController* AHUD::GetOwningPlayerController() const
{
	return Cast<APlayerController>(GetOwner());
}

void AHUD::PostRender(UCanvas* InCanvas)
{
	++PostRenderCount;
	Canvas = InCanvas;
	if (bShowHUD)
	{
		DrawHUD();
	}
	Canvas = nullptr;
}

void AHUD::DrawHUD()
{
}
