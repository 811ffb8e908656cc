#pragma once

// AHUD: draws the player's overlay. The engine calls PostRender once per frame after the ticks and the
// next-tick timers, with the canvas of the frame (nullptr when no renderer gives one, for example in tests;
// DrawHUD must then draw nothing). The canvas (Canvas.h) is prepared by the renderer for each frame.

#include "Core/LinearColor.h"
#include "Core/String.h"
#include "Engine/Actor.h"

class APlayerController;
class UCanvas;
struct FFontSpec;

class AHUD : public AActor
{
	DECLARE_CLASS(AHUD, AActor)

public:
	AHUD();

	bool bShowHUD = true;
	// The canvas during PostRender, else nullptr.
	UCanvas* Canvas = nullptr;

	// The controller this HUD belongs to (its owner).
	APlayerController* GetOwningPlayerController() const;
	// Sets Canvas, calls DrawHUD when bShowHUD, then clears Canvas.
	virtual void PostRender(UCanvas* InCanvas);
	// Override to draw; the base draws nothing.
	virtual void DrawHUD();
	// Canvas helpers for DrawHUD (Canvas.h has the rules); without a canvas they draw nothing and sizes are 0.
	// A null Font is the engine's small font.
	void DrawText(const FString& Text, const FLinearColor& TextColor, float ScreenX, float ScreenY,
		const FFontSpec* Font = nullptr, float Scale = 1.0f);
	void DrawRect(const FLinearColor& RectColor, float ScreenX, float ScreenY, float ScreenW, float ScreenH);
	void DrawLine(float StartScreenX, float StartScreenY, float EndScreenX, float EndScreenY,
		const FLinearColor& LineColor, float LineThickness = 0.0f);
	void GetTextSize(const FString& Text, float& OutWidth, float& OutHeight, const FFontSpec* Font = nullptr,
		float Scale = 1.0f) const;
	// Frames PostRender ran.
	int64 GetPostRenderCount() const { return PostRenderCount; }

private:
	int64 PostRenderCount = 0;
};
