/*
 * Runs the widget layer's frame: it installs the layer on an engine and input router, lays out and
 * paints the viewport's overlay, and tracks which widgets have hover, keyboard focus and mouse
 * capture. LayoutAndPaint applies the input mode's focus widget, calls Layout, then paints when
 * the renderer has a widget draw list. Hit testing and hover read the geometry cached by the last
 * layout pass, so they depend on it having run. Focus, capture and hover are weak pointers that
 * are pinned before use, and GetShownCaptor drops a captor that no overlay root leads to.
 */
#include "Slate/SlateApplication.h"

#include "Engine/DrawList2D.h"
#include "Engine/GameEngine.h"
#include "Engine/InputMode.h"
#include "Engine/PlayerController.h"
#include "Engine/TextMeasurer.h"
#include "Engine/World.h"
#include "Slate/SlateLayoutContext.h"
#include "Slate/Viewport.h"
#include "Slate/Widget.h"

namespace
{
// Appends the path down to the deepest hit widget and returns true, or leaves Path as it found it.
// The widget adds itself before trying its children and pops itself when nothing is hit. A child
// can be hit outside its parent's rectangle unless the parent clips, so a parent on the path need
// not contain Point.
bool HitTestWidget(const TSharedRef<SWidget>& Widget, const FVector2D& Point, TArray<TSharedRef<SWidget>>& Path)
{
	const EVisibility Visibility = Widget->GetVisibility();
	if (Visibility == EVisibility::Collapsed || Visibility == EVisibility::Hidden
		|| Visibility == EVisibility::HitTestInvisible)
	{
		return false;
	}
	const bool bInside = Widget->GetCachedGeometry().IsUnderLocation(Point);
	if (Widget->ClipsChildren() && !bInside)
	{
		return false;
	}
	Path.Add(Widget);
	const FChildren* Children = Widget->GetChildren();
	// Later children are tried first, so where siblings overlap the last one wins: with three
	// children, index 2 is asked before 1 and 0.
	for (int32 Index = Children->Num() - 1; Index >= 0; --Index)
	{
		const TSharedPtr<SWidget> Child = Children->GetChildAt(Index);
		if (Child && HitTestWidget(Child.ToSharedRef(), Point, Path))
		{
			return true;
		}
	}
	// A SelfHitTestInvisible widget can't end the path, but it stays on it as the parent of a hit
	// child.
	if (bInside && Visibility != EVisibility::SelfHitTestInvisible)
	{
		return true;
	}
	Path.Pop();
	return false;
}

// Depth-first search that compares addresses. It pushes and pops as HitTestWidget does, so on
// success Path runs from the starting widget to Target.
bool FindPath(const TSharedRef<SWidget>& Widget, const SWidget* Target, TArray<TSharedRef<SWidget>>& Path)
{
	Path.Add(Widget);
	if (&Widget.Get() == Target)
	{
		return true;
	}
	const FChildren* Children = Widget->GetChildren();
	for (int32 Index = 0; Index < Children->Num(); ++Index)
	{
		const TSharedPtr<SWidget> Child = Children->GetChildAt(Index);
		if (Child && FindPath(Child.ToSharedRef(), Target, Path))
		{
			return true;
		}
	}
	Path.Pop();
	return false;
}
} // namespace

FSlateApplication::FSlateApplication()
	: GameViewport(*this)
{
}

FSlateApplication::~FSlateApplication()
{
	Uninstall();
}

void FSlateApplication::Install(UGameEngine& InEngine, FInputRouter* InRouter)
{
	// Drops earlier registrations first, so moving to another engine or router leaves none behind
	// on the old one.
	Uninstall();
	Engine = &InEngine;
	InEngine.SetWidgetLayer(this);
	Router = InRouter;
	if (Router != nullptr)
	{
		Router->SetInterfaceHandler(this);
	}
}

void FSlateApplication::Uninstall()
{
	if (UGameEngine* Installed = Engine.Get(true))
	{
		if (Installed->GetWidgetLayer() == this)
		{
			Installed->SetWidgetLayer(nullptr);
		}
	}
	Engine.Reset();
	if (Router != nullptr && Router->GetInterfaceHandler() == this)
	{
		Router->SetInterfaceHandler(nullptr);
	}
	Router = nullptr;
}

FSlateApplication* FSlateApplication::FindForEngine(const UGameEngine* InEngine)
{
	return InEngine != nullptr ? dynamic_cast<FSlateApplication*>(InEngine->GetWidgetLayer()) : nullptr;
}

FGameViewport* FSlateApplication::FindGameViewport(const UWorld* World)
{
	FSlateApplication* Application = World != nullptr ? FindForEngine(World->GetEngine()) : nullptr;
	return Application != nullptr ? &Application->GetGameViewport() : nullptr;
}

FViewportSize FSlateApplication::GetViewportSize() const
{
	if (const UGameEngine* Installed = Engine.Get())
	{
		return Installed->GetViewportSize();
	}
	return LastViewportSize;
}

void FSlateApplication::LayoutAndPaint(float DeltaSeconds, const FViewportSize& ViewportSize, IRenderer& Renderer)
{
	// Focus is applied before layout, so a layout change caused by a focus handler can be picked
	// up in this same frame.
	ApplyModeFocusFromEngine();
	ITextMeasurer* Measurer = Renderer.GetTextMeasurer();
	Layout(ViewportSize, Measurer != nullptr ? *Measurer : FallbackMeasurer);
	if (FDrawList2D* DrawList = Renderer.GetWidgetDrawList())
	{
		Paint(*DrawList);
	}
}

void FSlateApplication::Layout(const FViewportSize& Size, ITextMeasurer& Measurer)
{
	LastViewportSize = Size;
	const TSharedPtr<SViewport> Viewport = GameViewport.GetGameViewportWidget();
	const FVector2D ViewportSize(static_cast<double>(Size.Width), static_cast<double>(Size.Height));
	Viewport->SetViewportSize(ViewportSize);
	// LayoutPass is 0 until the first pass, which forces one even if Size equals the initial
	// LaidOutSize. The measurer is compared by address, since a different one may give different
	// text sizes.
	const bool bSameFrame = LayoutPass != 0 && Size.Width == LaidOutSize.Width && Size.Height == LaidOutSize.Height
		&& &Measurer == LaidOutMeasurer;
	if (!bSameFrame || Viewport->NeedsLayout())
	{
		++LayoutPass;
		FSlateLayoutContext Context{Measurer, LayoutPass};
		(void)Viewport->GetDesiredSize(Context, static_cast<float>(ViewportSize.X));
		Viewport->ArrangeWidget(Context, FGeometry::MakeRoot(ViewportSize));
		LaidOutSize = Size;
		LaidOutMeasurer = &Measurer;
	}
	UpdateHover();
}

void FSlateApplication::Paint(FDrawList2D& DrawList) const
{
	// The depth on entry is the floor, not zero, so clips the caller pushed survive: entering at 2
	// and ending at 3 pops one clip.
	const int32 ClipDepth = DrawList.GetClipDepth();
	GameViewport.GetGameViewportWidget()->PaintWidget(DrawList);
	// Widgets push and pop in pairs; this only guards the renderer's list against a widget that did not.
	while (DrawList.GetClipDepth() > ClipDepth)
	{
		DrawList.PopClip();
	}
}

void FSlateApplication::SetKeyboardFocus(const TSharedPtr<SWidget>& Widget)
{
	const TSharedPtr<SWidget> Previous = KeyboardFocus.Pin();
	if (Previous == Widget)
	{
		return;
	}
	// Stored before either widget is told, so a handler that asks for the focused widget gets the
	// new one.
	KeyboardFocus = Widget;
	if (Previous)
	{
		// The widget's focus-lost handler may run game code that moves the focus again.
		Previous->SetKeyboardFocusState(false);
	}
	// If the focus-lost handler moved the focus elsewhere, KeyboardFocus no longer matches Widget,
	// and telling Widget it has the focus would leave two widgets believing they hold it.
	if (Widget && KeyboardFocus.Pin() == Widget)
	{
		Widget->SetKeyboardFocusState(true);
	}
}

void FSlateApplication::SetMouseCaptor(const TSharedPtr<SWidget>& Widget)
{
	// The new captor is stored before the old one is told, so OnMouseCaptureLost runs with the new
	// state in place. Capturing again with the same widget sends no notice.
	const TSharedPtr<SWidget> Previous = MouseCaptor.Pin();
	MouseCaptor = Widget;
	if (Previous && Previous != Widget)
	{
		Previous->OnMouseCaptureLost();
	}
}

TSharedPtr<SWidget> FSlateApplication::GetShownCaptor()
{
	const TSharedPtr<SWidget> Captor = MouseCaptor.Pin();
	if (!Captor)
	{
		return nullptr;
	}
	TArray<TSharedRef<SWidget>> Path;
	if (!FindWidgetPath(Captor.ToSharedRef(), Path))
	{
		SetMouseCaptor(nullptr);
		return nullptr;
	}
	return Captor;
}

void FSlateApplication::ApplyModeFocus(const TSharedPtr<SWidget>& FocusWidget)
{
	// LayoutAndPaint comes through here each frame in game-and-UI mode; without LastModeFocus the
	// named widget would take the focus back every time the user clicked elsewhere. A null widget
	// leaves LastModeFocus alone, so naming the same widget again after null does not refocus it.
	if (!FocusWidget || LastModeFocus.Pin() == FocusWidget)
	{
		return;
	}
	LastModeFocus = FocusWidget;
	SetKeyboardFocus(FocusWidget);
}

void FSlateApplication::ApplyModeFocusFromEngine()
{
	const UGameEngine* Installed = Engine.Get();
	const UWorld* World = Installed != nullptr ? Installed->GetWorld() : nullptr;
	const APlayerController* Player = World != nullptr ? World->GetFirstPlayerController() : nullptr;
	if (Player != nullptr && Player->GetInputMode().Mode == EInputMode::GameAndUI)
	{
		ApplyModeFocus(Player->GetInputMode().WidgetToFocus.Pin());
	}
}

// Compares the previous hover set with a fresh path. Widgets that left it are told first, then
// each path entry, parents included, is marked hovered. Moving from root, panel, button to root,
// panel, slider sends SetHovered(false) to the button alone. Before any pointer event the path
// stays empty.
void FSlateApplication::UpdateHover()
{
	TArray<TSharedRef<SWidget>> Path;
	if (bHasCursorPosition)
	{
		HitTest(CursorPosition, Path);
	}
	for (const TWeakPtr<SWidget>& Weak : Hovered)
	{
		const TSharedPtr<SWidget> Widget = Weak.Pin();
		if (!Widget)
		{
			continue;
		}
		bool bStillHovered = false;
		for (const TSharedRef<SWidget>& Entry : Path)
		{
			bStillHovered = bStillHovered || Entry == Widget.ToSharedRef();
		}
		if (!bStillHovered)
		{
			Widget->SetHovered(false);
		}
	}
	Hovered.Reset();
	for (const TSharedRef<SWidget>& Entry : Path)
	{
		Entry->SetHovered(true);
		Hovered.Add(TWeakPtr<SWidget>(Entry));
	}
}

void FSlateApplication::HitTest(const FVector2D& ScreenPosition, TArray<TSharedRef<SWidget>>& OutPath) const
{
	OutPath.Reset();
	const TSharedPtr<SViewport> Viewport = GameViewport.GetGameViewportWidget();
	const TArray<TSharedRef<SWidget>> Roots = Viewport->GetOverlayRoots();
	for (int32 Index = Roots.Num() - 1; Index >= 0; --Index)
	{
		if (HitTestWidget(Roots[Index], ScreenPosition, OutPath))
		{
			return;
		}
	}
	OutPath.Reset();
}

bool FSlateApplication::FindWidgetPath(const TSharedRef<SWidget>& Target, TArray<TSharedRef<SWidget>>& OutPath) const
{
	OutPath.Reset();
	const TSharedPtr<SViewport> Viewport = GameViewport.GetGameViewportWidget();
	for (const TSharedRef<SWidget>& Root : Viewport->GetOverlayRoots())
	{
		if (FindPath(Root, &Target.Get(), OutPath))
		{
			return true;
		}
	}
	OutPath.Reset();
	return false;
}
