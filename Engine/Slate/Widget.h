#pragma once

// SWidget: the base of every widget. Widgets are owned by shared pointers (TSharedRef / TSharedPtr) and made with
// SNew / SAssignNew (DeclarativeSyntax.h); parents own their children, and everything outside the tree holds
// widgets weakly or for the length of a call. Each frame the application lays the viewport's trees out
// (measure with GetDesiredSize, then ArrangeWidget, which caches the geometry) and paints them.
// Measuring is height-for-width: a widget is asked its desired size for at most MaxWidth pixels (infinity when
// unconstrained), so wrapped text has its real height in the first layout. A collapsed widget measures (0, 0)
// and is arranged with no size. The application lays a tree out again only when something that fed its last
// layout changed (NeedsLayout); otherwise the cached sizes and geometry stand. Input handlers are public so tools
// and checks can drive a widget directly; a handler that runs a game callback keeps the widget alive while it
// runs (the callback may destroy the tree).

#include "Core/Name.h"
#include "Core/SharedPointer.h"
#include "Core/String.h"
#include "Core/Vector2D.h"
#include "Slate/Attribute.h"
#include "Slate/Children.h"
#include "Slate/Geometry.h"
#include "Slate/KeyEvent.h"
#include "Slate/PointerEvent.h"
#include "Slate/Reply.h"
#include "Slate/SlateLayoutContext.h"
#include "Slate/Visibility.h"

class FDrawList2D;

class SWidget : public TSharedFromThis<SWidget>
{
public:
	virtual ~SWidget() = default;
	SWidget(const SWidget&) = delete;
	SWidget& operator=(const SWidget&) = delete;

	// Identity and tree ------------------------------------------------------------------------------------------
	// The widget's type name ("SButton", "STextBlock", ...).
	FName GetType() const { return FName(GetTypeName()); }
	FString GetTypeAsString() const { return FString(GetTypeName()); }
	// The children in index order; never nullptr (a leaf has none).
	virtual const FChildren* GetChildren() const { return &NoChildren; }

	// Visibility and enabled state (bound attributes are read at each use) -----------------------------------------
	void SetVisibility(TAttribute<EVisibility> InVisibility);
	EVisibility GetVisibility() const { return Visibility.Get(); }
	// Space in layout: anything but Collapsed.
	bool IsLaidOut() const { return GetVisibility() != EVisibility::Collapsed; }
	// Painted: Visible, HitTestInvisible or SelfHitTestInvisible.
	bool IsPainted() const;
	void SetEnabled(TAttribute<bool> InEnabled) { EnabledState = std::move(InEnabled); }
	// A disabled widget (or one under a disabled parent) is painted but receives no input.
	bool IsEnabled() const { return EnabledState.Get(); }

	// Layout -----------------------------------------------------------------------------------------------------
	// The desired size in pixels for at most MaxWidth pixels of width (infinity: unconstrained); (0, 0) when
	// collapsed. Cached for the layout pass and width, so asking again in the same pass costs nothing.
	FVector2D GetDesiredSize(FSlateLayoutContext& Context, float MaxWidth);
	// The desired size of the last measure (for tools; (0, 0) before any layout).
	const FVector2D& GetLastDesiredSize() const { return CachedDesiredSize; }
	// Takes Allotted as the widget's geometry and arranges its children inside it.
	void ArrangeWidget(FSlateLayoutContext& Context, const FGeometry& Allotted);
	// The geometry of the last layout: local size, absolute position, accumulated render transform.
	const FGeometry& GetCachedGeometry() const { return CachedGeometry; }
	const FGeometry& GetTickSpaceGeometry() const { return CachedGeometry; }
	// The layout pass that last arranged this widget (0: never).
	uint64 GetLastLayoutPass() const { return LastLayoutPass; }
	// Whether anything that fed the last layout of this widget or of a descendant laid out with it has changed
	// since: the widget was never arranged or was invalidated, its visibility differs from the one laid out, or
	// its own inputs changed (HasLayoutInputChanged: bound attributes, slots, state moved by input). The children
	// of a widget collapsed then and now are not asked: they were not laid out and take no space.
	bool NeedsLayout() const;
	// Marks the widget's layout as stale; setters that change what it measures, arranges or reads for painting
	// call it.
	void InvalidateLayout() { bLayoutInvalidated = true; }
	// True when the widget clips its children to its own rectangle (then the pointer only finds children inside
	// it).
	virtual bool ClipsChildren() const { return false; }

	// Paint ------------------------------------------------------------------------------------------------------
	// Paints the widget and its children into the draw list when it is painted and can show under the clip.
	void PaintWidget(FDrawList2D& DrawList) const;

	// Input ------------------------------------------------------------------------------------------------------
	virtual FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent);
	virtual FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent);
	virtual FReply OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent);
	virtual FReply OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent);
	virtual FReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& KeyEvent);
	virtual FReply OnKeyUp(const FGeometry& MyGeometry, const FKeyEvent& KeyEvent);
	// Typed characters (after the keyboard layout); only text fields take them.
	virtual FReply OnTextInput(const FString& Text);
	// Whether a click gives this widget the keyboard focus.
	virtual bool SupportsKeyboardFocus() const { return false; }

	// State the application keeps (it calls these; widgets react in the protected hooks) -------------------------
	bool IsHovered() const { return bIsHovered; }
	bool HasKeyboardFocus() const { return bHasKeyboardFocus; }
	void SetHovered(bool bHovered);
	void SetKeyboardFocusState(bool bFocused);
	// The application dropped this widget's mouse capture (another widget took it, or the capture was released
	// by the application rather than by the widget's reply).
	virtual void OnMouseCaptureLost() {}

protected:
	SWidget() = default;

	virtual const TCHAR* GetTypeName() const = 0;
	virtual FVector2D ComputeDesiredSize(FSlateLayoutContext& Context, float MaxWidth) = 0;
	virtual void OnArrangeChildren(FSlateLayoutContext& Context, const FGeometry& AllottedGeometry) {}
	// True when an input of the last layout that no invalidating setter reports has changed: a bound attribute
	// now answering differently from the value laid out, a slot edited through its reference, state moved by
	// input. Compares with what the last arrange recorded; never changes anything.
	virtual bool HasLayoutInputChanged() const { return false; }
	virtual void OnPaint(FDrawList2D& DrawList) const {}
	virtual void OnMouseEnter() {}
	virtual void OnMouseLeave() {}
	virtual void OnFocusReceived() {}
	virtual void OnFocusLost() {}

	// Replaces the cached geometry outside a layout pass (the viewport widget follows the window at once).
	void SetCachedGeometry(const FGeometry& Geometry) { CachedGeometry = Geometry; }
	// Helpers for subclasses: the rectangle of a child of DesiredSize placed in a slot of SlotSize by the
	// alignments (Fill takes the slot; the others keep the desired size, at most the slot). Alignment is an
	// EHorizontalAlignment or EVerticalAlignment: both number Fill, start, centre and end alike.
	static void AlignChild(float SlotSize, float DesiredSize, int32 Alignment, float& OutOffset, float& OutSize);

private:
	FNoChildren NoChildren;
	TAttribute<EVisibility> Visibility = EVisibility::Visible;
	TAttribute<bool> EnabledState = true;
	FGeometry CachedGeometry;
	FVector2D CachedDesiredSize = FVector2D::ZeroVector;
	uint64 DesiredSizePass = 0;
	float DesiredSizeWidth = 0.0f;
	uint64 LastLayoutPass = 0;
	EVisibility LaidOutVisibility = EVisibility::Visible; // read by the last arrange
	bool bLayoutInvalidated = true;
	bool bIsHovered = false;
	bool bHasKeyboardFocus = false;
};
