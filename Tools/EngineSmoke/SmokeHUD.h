#pragma once

// ASmokeHUD: the smoke scene's overlay: a title panel, the renderer's frame figures, a label
// tied to a world point and a crosshair, drawn on the HUD canvas.

#include "Core/Vector.h"
#include "Engine/HUD.h"

class ASmokeHUD : public AHUD
{
	DECLARE_CLASS(ASmokeHUD, AHUD)

public:
	// The world point the label points at (the scale reference's top).
	FVector LabelPoint = FVector(600.0, 200.0, 200.0);

	void DrawHUD() override;
};
