#pragma once

// IWidgetLayer: the interface layer the frame loop lays out and paints every frame after the HUD, also with
// -NoRender (the widget toolkit registers one with the engine). DeltaSeconds is the application's frame delta,
// which runs while the game is paused.

#include "Engine/Renderer.h"

class IWidgetLayer
{
public:
	virtual ~IWidgetLayer() = default;

	virtual void LayoutAndPaint(float DeltaSeconds, const FViewportSize& ViewportSize, IRenderer& Renderer) = 0;
};
