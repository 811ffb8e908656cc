/*
 * Forwards drawing calls to the canvas of the current frame. PostRender lends the canvas to the
 * HUD for one DrawHUD call, and the text, rectangle, line and measuring helpers have something to
 * work on only within that call.
 */
#include "Engine/HUD.h"

#include "CoreUObject/Reflection.h"
#include "Engine/Canvas.h"
#include "Engine/FontSpec.h"
#include "Engine/PlayerController.h"

BEGIN_CLASS(AHUD, "/Script/Engine")
END_CLASS()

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
	// Counted before the two checks that follow, so hidden frames and frames without a canvas
	// count too.
	++PostRenderCount;
	Canvas = InCanvas;
	if (bShowHUD)
	{
		DrawHUD();
	}
	// Cleared whether or not DrawHUD ran, so a helper called between frames finds nullptr instead
	// of the canvas of a past frame.
	Canvas = nullptr;
}

void AHUD::DrawHUD() {}

void AHUD::DrawText(const FString& Text, const FLinearColor& TextColor, float ScreenX, float ScreenY,
	const FFontSpec* Font, float Scale)
{
	if (Canvas != nullptr)
	{
		Canvas->DrawText(Text, TextColor, ScreenX, ScreenY, Scale, Font != nullptr ? *Font : FFontSpec());
	}
}

void AHUD::DrawRect(const FLinearColor& RectColor, float ScreenX, float ScreenY, float ScreenW, float ScreenH)
{
	if (Canvas != nullptr)
	{
		Canvas->DrawRect(RectColor, ScreenX, ScreenY, ScreenW, ScreenH);
	}
}

void AHUD::DrawLine(float StartScreenX, float StartScreenY, float EndScreenX, float EndScreenY,
	const FLinearColor& LineColor, float LineThickness)
{
	if (Canvas != nullptr)
	{
		Canvas->DrawLine(StartScreenX, StartScreenY, EndScreenX, EndScreenY, LineColor, LineThickness);
	}
}

void AHUD::GetTextSize(const FString& Text, float& OutWidth, float& OutHeight, const FFontSpec* Font, float Scale) const
{
	const FVector2D Size = Canvas != nullptr ? Canvas->TextSize(Text, Scale, Font != nullptr ? *Font : FFontSpec())
											 : FVector2D::ZeroVector;
	OutWidth = static_cast<float>(Size.X);
	OutHeight = static_cast<float>(Size.Y);
}
