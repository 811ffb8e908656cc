/*
 * Passes overlay changes on to one SViewport, made with this object and kept for its lifetime, and
 * reads the size from the owning application on each request.
 */
#include "Slate/GameViewport.h"

#include "Slate/SlateApplication.h"
#include "Slate/Viewport.h"

FGameViewport::FGameViewport(FSlateApplication& InOwner)
	: Owner(InOwner)
	, ViewportWidget(SNew(SViewport))
{
}

void FGameViewport::AddViewportWidgetContent(const TSharedRef<SWidget>& Content, int32 ZOrder)
{
	ViewportWidget->AddOverlay(Content, ZOrder);
}

void FGameViewport::RemoveViewportWidgetContent(const TSharedRef<SWidget>& Content)
{
	(void)ViewportWidget->RemoveOverlay(Content);
}

void FGameViewport::RemoveAllViewportWidgets()
{
	ViewportWidget->RemoveAllOverlays();
}

TSharedPtr<SViewport> FGameViewport::GetGameViewportWidget() const
{
	// The size is refreshed before the widget is handed out, since the window may have been
	// resized since the last call.
	ViewportWidget->SetViewportSize(GetViewportSize());
	return ViewportWidget.ToSharedPtr();
}

FVector2D FGameViewport::GetViewportSize() const
{
	const FViewportSize Size = Owner.GetViewportSize();
	return FVector2D(static_cast<double>(Size.Width), static_cast<double>(Size.Height));
}
