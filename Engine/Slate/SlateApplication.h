#pragma once

// FSlateApplication: the widget layer of the process. It owns the game viewport (its overlay of widget trees),
// lays every tree out once per frame (also with -NoRender) with the renderer's text metrics (the fixed measurer
// when the renderer has none), paints them into the renderer's widget draw list, and routes the interface's
// input while the player is in game-and-UI mode:
//   pointer buttons and the wheel go to the widgets under the pointer (hit testing by the last layout's cached
//     geometry, the highest Z-order first, the deepest widget first, then bubbling up to its parents until one
//     handles the event); a widget that captured the mouse gets every pointer event until it releases it; an
//     event over any shown widget is consumed even when none handles it, so clicks and wheel steps on the
//     interface never reach the game (the wheel over a scroll box stays there);
//   a press gives the keyboard focus to the deepest focusable widget under the pointer (none: the focus is
//     cleared); SetKeyboardFocus sets it directly, and the widget the input mode names is focused once when the
//     mode names a new one;
//   keys go to the focused widget and bubble up to its parents; keys no widget handles go on to the player input;
//   typed text goes to the focused widget only.
// Handlers run with the widgets of their path held strongly, so a handler may rebuild or drop the whole tree.
// Everything else the application keeps of widgets (focus, capture, hover) is weak.
// Lifecycle: construct, Install on the engine (and the platform's input router) before play, Uninstall (or
// destroy) after shutdown. No global state: find the installed one through the engine.

#include "Core/Array.h"
#include "Core/Map.h"
#include "Core/SharedPointer.h"
#include "Core/Vector2D.h"
#include "CoreUObject/WeakObjectPtr.h"
#include "Engine/InputRouter.h"
#include "Engine/Renderer.h"
#include "Engine/WidgetLayer.h"
#include "Slate/GameViewport.h"
#include "Slate/Reply.h"
#include "Slate/SlateFixedTextMeasurer.h"

class FDrawList2D;
class ITextMeasurer;
class SWidget;
class UGameEngine;
class UWorld;

class FSlateApplication final : public IWidgetLayer, public IInterfaceInputHandler
{
public:
	FSlateApplication();
	~FSlateApplication() override;
	FSlateApplication(const FSlateApplication&) = delete;
	FSlateApplication& operator=(const FSlateApplication&) = delete;

	// Registers as Engine's widget layer and as Router's interface handler (Router may be nullptr: no platform
	// input, as in headless tests). Call before play begins so start-up code finds the viewport.
	void Install(UGameEngine& Engine, FInputRouter* Router);
	// Undoes Install (only the registrations that still name this application).
	void Uninstall();
	// The application installed on Engine, or nullptr.
	static FSlateApplication* FindForEngine(const UGameEngine* Engine);
	// The game viewport of the application installed on World's engine, or nullptr when there is none.
	static FGameViewport* FindGameViewport(const UWorld* World);

	FGameViewport& GetGameViewport() { return GameViewport; }
	// The engine's viewport size when installed, else the size of the last layout (or the one set here).
	FViewportSize GetViewportSize() const;
	void SetViewportSize(const FViewportSize& Size) { LastViewportSize = Size; }

	// Frame ------------------------------------------------------------------------------------------------------
	// The frame loop's step: layout with the renderer's measurer, then paint into its widget draw list (when it
	// has one).
	void LayoutAndPaint(float DeltaSeconds, const FViewportSize& ViewportSize, IRenderer& Renderer) override;
	// Lays every overlay root out over a viewport of Size, then refreshes the hovered widgets. The layout pass is
	// skipped when the size and the measurer are those of the last pass and no widget of the viewport needs a
	// layout (SWidget::NeedsLayout): the cached sizes and geometry are then still exact.
	void Layout(const FViewportSize& Size, ITextMeasurer& Measurer);
	// Lays out with the fixed measurer (tests and tools without a renderer).
	void Layout(const FViewportSize& Size) { Layout(Size, FallbackMeasurer); }
	// Paints the overlay by ascending Z-order.
	void Paint(FDrawList2D& DrawList) const;
	// The number of layout passes run so far (a frame that needed none leaves it as it was).
	uint64 GetLayoutPass() const { return LayoutPass; }

	// Input ------------------------------------------------------------------------------------------------------
	// The router's hook: applies the mode's focus widget, then routes Event. True when the interface took it.
	bool HandleInputEvent(const FPlatformInputEvent& Event, const TSharedPtr<SWidget>& FocusWidget) override;
	// Routes one event as described above; true when the interface took it.
	bool ProcessInputEvent(const FPlatformInputEvent& Event);

	void SetKeyboardFocus(const TSharedPtr<SWidget>& Widget);
	void ClearKeyboardFocus() { SetKeyboardFocus(nullptr); }
	TSharedPtr<SWidget> GetKeyboardFocusedWidget() const { return KeyboardFocus.Pin(); }
	TSharedPtr<SWidget> GetMouseCaptor() const { return MouseCaptor.Pin(); }
	void ReleaseMouseCapture() { SetMouseCaptor(nullptr); }
	// Where the pointer was last seen (false before any pointer event).
	bool HasCursorPosition() const { return bHasCursorPosition; }
	const FVector2D& GetCursorPosition() const { return CursorPosition; }

	// Paths from an overlay root to a widget, strong while the caller holds them -------------------------------
	// The shown widgets under ScreenPosition, root first; empty when none is.
	void HitTest(const FVector2D& ScreenPosition, TArray<TSharedRef<SWidget>>& OutPath) const;
	// The path from its overlay root to Target; false (OutPath empty) when Target is not shown.
	[[nodiscard]] bool FindWidgetPath(const TSharedRef<SWidget>& Target, TArray<TSharedRef<SWidget>>& OutPath) const;

private:
	bool ProcessPointerMove(const FVector2D& Position);
	bool ProcessMouseButton(const FPlatformInputEvent& Event);
	bool ProcessWheel(const FPlatformInputEvent& Event);
	bool ProcessKey(const FPlatformInputEvent& Event);
	bool ProcessText(const FString& Text);
	void ProcessReply(const FReply& Reply);
	void SetMouseCaptor(const TSharedPtr<SWidget>& Widget);
	void ApplyModeFocus(const TSharedPtr<SWidget>& FocusWidget);
	void ApplyModeFocusFromEngine();
	void UpdateHover();
	// The captor when it is still shown; a captor taken off the viewport loses the capture.
	TSharedPtr<SWidget> GetShownCaptor();

	FGameViewport GameViewport;
	FSlateFixedTextMeasurer FallbackMeasurer;
	TWeakObjectPtr<UGameEngine> Engine;
	FInputRouter* Router = nullptr;
	FViewportSize LastViewportSize;
	FViewportSize LaidOutSize;                      // the viewport of the last layout pass
	const ITextMeasurer* LaidOutMeasurer = nullptr; // its measurer, only compared
	uint64 LayoutPass = 0;
	TWeakPtr<SWidget> KeyboardFocus;
	TWeakPtr<SWidget> MouseCaptor;
	TWeakPtr<SWidget> LastModeFocus;
	TArray<TWeakPtr<SWidget>> Hovered;
	TSet<FKey> PressedMouseButtons;
	FVector2D CursorPosition = FVector2D::ZeroVector;
	bool bHasCursorPosition = false;
};
