#pragma once

// AHUD: draws the player's overlay. The engine calls PostRender once per frame after the ticks and the
// next-tick timers, with the canvas of the frame (nullptr when no renderer gives one, for example in tests;
// DrawHUD must then draw nothing). The canvas type belongs to the render module.

#include "Engine/Actor.h"

class APlayerController;
class UCanvas;

class AHUD : public AActor
{
	KV_DECLARE_CLASS(AHUD, AActor)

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
	// Frames PostRender ran.
	int64 GetPostRenderCount() const { return PostRenderCount; }

private:
	int64 PostRenderCount = 0;
};
