#pragma once

// FGameViewport: the game's viewport as the widget layer shows it: an overlay of widget trees, each given the
// whole viewport and painted by ascending Z-order above the world and the HUD. The viewport widget's width is
// the window's width at all times (it is refreshed from the engine whenever it is asked for). Owned by the
// application (SlateApplication.h); reach it with FSlateApplication::FindGameViewport.

#include "Core/SharedPointer.h"
#include "Core/Vector2D.h"

class FSlateApplication;
class SViewport;
class SWidget;

class FGameViewport
{
public:
	explicit FGameViewport(FSlateApplication& InOwner);

	// Shows Content over the viewport at ZOrder (higher on top); adding a shown widget again moves it to ZOrder.
	void AddViewportWidgetContent(const TSharedRef<SWidget>& Content, int32 ZOrder = 0);
	// Takes Content off the viewport (nothing happens when it is not shown). The viewport holds its roots
	// strongly, so a tree nobody else holds is released here.
	void RemoveViewportWidgetContent(const TSharedRef<SWidget>& Content);
	void RemoveAllViewportWidgets();
	// The viewport widget, its cached geometry sized to the viewport now. Never nullptr.
	TSharedPtr<SViewport> GetGameViewportWidget() const;
	// The viewport's size in pixels now.
	FVector2D GetViewportSize() const;

private:
	FSlateApplication& Owner;
	TSharedRef<SViewport> ViewportWidget;
};
