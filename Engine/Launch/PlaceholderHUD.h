#pragma once

// APlaceholderHUD: the placeholder game mode's overlay: a title panel, the renderer's frame figures, a label
// tied to a world point and a crosshair, drawn on the HUD canvas like the game's own HUD.

#include "Core/Vector.h"
#include "Engine/HUD.h"

class APlaceholderHUD : public AHUD
{
	DECLARE_CLASS(APlaceholderHUD, AHUD)

public:
	// The world point the label points at (the scale reference's top).
	FVector LabelPoint = FVector(600.0, 200.0, 200.0);

	void DrawHUD() override;
};
