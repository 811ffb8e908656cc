/*
 * Routes one platform input event at a time to the widgets and tells the caller whether the
 * interface took it. ProcessInputEvent picks a handler by kind; wheel steps and mouse buttons
 * arrive as key events and are split off before ordinary keys. Button and wheel handlers hit test
 * at the event's position, while key and text handlers start from the focused widget. Bubbling
 * walks the path from its deepest entry to the root, skipping disabled entries, until a reply is
 * handled. ProcessReply then applies the capture and focus changes the reply asks for.
 */
#include "Slate/SlateApplication.h"

#include "Engine/PlatformInputEvent.h"
#include "Slate/Widget.h"

namespace
{
bool IsWheelStep(const FKey& Key)
{
	return Key == EKeys::MouseScrollUp || Key == EKeys::MouseScrollDown;
}

// Entry I of the path may receive input when it and every parent above it are enabled.
TArray<uint8> ComputeEnabled(const TArray<TSharedRef<SWidget>>& Path)
{
	TArray<uint8> Enabled;
	bool bParentsEnabled = true;
	for (const TSharedRef<SWidget>& Widget : Path)
	{
		// One disabled parent turns off everything below it: IsEnabled results of true, false,
		// true give 1, 0, 0.
		bParentsEnabled = bParentsEnabled && Widget->IsEnabled();
		Enabled.Add(bParentsEnabled ? 1 : 0);
	}
	return Enabled;
}
} // namespace

bool FSlateApplication::HandleInputEvent(const FPlatformInputEvent& Event, const TSharedPtr<SWidget>& FocusWidget)
{
	// Focus moves first, so a key arriving with this event already goes to the widget the mode
	// names.
	ApplyModeFocus(FocusWidget);
	return ProcessInputEvent(Event);
}

bool FSlateApplication::ProcessInputEvent(const FPlatformInputEvent& Event)
{
	switch (Event.Kind)
	{
		case EPlatformInputKind::PointerMove:
			return ProcessPointerMove(Event.Position);
		case EPlatformInputKind::Text:
			return ProcessText(Event.Text);
		case EPlatformInputKind::Key:
			if (IsWheelStep(Event.Key))
			{
				return ProcessWheel(Event);
			}
			if (Event.Key.IsMouseButton())
			{
				return ProcessMouseButton(Event);
			}
			return ProcessKey(Event);
		case EPlatformInputKind::Axis:
		{
			// The wheel's axis follows its steps: it stays with the interface when the pointer is over it.
			if (Event.Key != EKeys::MouseWheelAxis || !bHasCursorPosition)
			{
				return false;
			}
			// No widget is called here; a non-empty path is enough to keep the axis from the game.
			TArray<TSharedRef<SWidget>> Path;
			HitTest(CursorPosition, Path);
			return !Path.IsEmpty();
		}
		default:
			return false;
	}
}

bool FSlateApplication::ProcessPointerMove(const FVector2D& Position)
{
	CursorPosition = Position;
	bHasCursorPosition = true;
	// Only a captor is sent OnMouseMove; without one, a move just updates the hover. The strong
	// pointer keeps the captor alive through its own handler.
	if (const TSharedPtr<SWidget> Captor = GetShownCaptor())
	{
		const FPointerEvent MouseEvent(Position, EKeys::Invalid, PressedMouseButtons);
		ProcessReply(Captor->OnMouseMove(Captor->GetCachedGeometry(), MouseEvent));
	}
	UpdateHover();
	return true;
}

bool FSlateApplication::ProcessMouseButton(const FPlatformInputEvent& Event)
{
	CursorPosition = Event.Position;
	bHasCursorPosition = true;
	const bool bPress = Event.Event == IE_Pressed || Event.Event == IE_DoubleClick;
	if (bPress)
	{
		// The set changes before MouseEvent is built, so a press lists its own button as down and
		// a release does not.
		PressedMouseButtons.Add(Event.Key);
	}
	else if (Event.Event == IE_Released)
	{
		PressedMouseButtons.Remove(Event.Key);
	}
	else
	{
		return false;
	}
	const FPointerEvent MouseEvent(Event.Position, Event.Key, PressedMouseButtons);
	// A captor gets the button wherever the pointer is, which lets a drag end outside the widget.
	// The hit test and the focus change on press are both skipped.
	if (const TSharedPtr<SWidget> Captor = GetShownCaptor())
	{
		const FGeometry& Geometry = Captor->GetCachedGeometry();
		ProcessReply(
			bPress ? Captor->OnMouseButtonDown(Geometry, MouseEvent) : Captor->OnMouseButtonUp(Geometry, MouseEvent));
		UpdateHover();
		return true;
	}
	TArray<TSharedRef<SWidget>> Path;
	HitTest(Event.Position, Path);
	if (Path.IsEmpty())
	{
		// A press on no widget clears the focus, so later keys go to the game, and returning false
		// passes the click on as well.
		if (bPress)
		{
			ClearKeyboardFocus();
		}
		return false;
	}
	const TArray<uint8> Enabled = ComputeEnabled(Path);
	if (bPress)
	{
		// The deepest enabled widget that supports focus wins; if there is none, the null pointer
		// clears the focus. This happens before the handlers run, so a reply can still move the
		// focus.
		TSharedPtr<SWidget> Focusable;
		for (int32 Index = Path.Num() - 1; Index >= 0 && !Focusable; --Index)
		{
			if (Enabled[Index] != 0 && Path[Index]->SupportsKeyboardFocus())
			{
				Focusable = Path[Index].ToSharedPtr();
			}
		}
		SetKeyboardFocus(Focusable);
	}
	// With Enabled holding 1, 0, 0 only the root is asked, and the event counts as taken even if
	// the root declines it.
	for (int32 Index = Path.Num() - 1; Index >= 0; --Index)
	{
		if (Enabled[Index] == 0)
		{
			continue;
		}
		const TSharedRef<SWidget>& Widget = Path[Index];
		const FGeometry Geometry = Widget->GetCachedGeometry();
		const FReply Reply =
			bPress ? Widget->OnMouseButtonDown(Geometry, MouseEvent) : Widget->OnMouseButtonUp(Geometry, MouseEvent);
		if (Reply.IsEventHandled())
		{
			ProcessReply(Reply);
			break;
		}
	}
	UpdateHover();
	return true;
}

bool FSlateApplication::ProcessWheel(const FPlatformInputEvent& Event)
{
	CursorPosition = Event.Position;
	bHasCursorPosition = true;
	TArray<TSharedRef<SWidget>> Path;
	HitTest(Event.Position, Path);
	if (Path.IsEmpty())
	{
		return false;
	}
	// Only the press of a wheel step scrolls; its other events are swallowed so that they don't
	// reach the game.
	if (Event.Event != IE_Pressed)
	{
		return true;
	}
	const float Delta = Event.Key == EKeys::MouseScrollUp ? 1.0f : -1.0f;
	const FPointerEvent MouseEvent(Event.Position, EKeys::Invalid, PressedMouseButtons, Delta);
	const TArray<uint8> Enabled = ComputeEnabled(Path);
	for (int32 Index = Path.Num() - 1; Index >= 0; --Index)
	{
		if (Enabled[Index] == 0)
		{
			continue;
		}
		const FReply Reply = Path[Index]->OnMouseWheel(Path[Index]->GetCachedGeometry(), MouseEvent);
		if (Reply.IsEventHandled())
		{
			ProcessReply(Reply);
			break;
		}
	}
	return true;
}

bool FSlateApplication::ProcessKey(const FPlatformInputEvent& Event)
{
	const TSharedPtr<SWidget> Focused = KeyboardFocus.Pin();
	if (!Focused)
	{
		return false;
	}
	TArray<TSharedRef<SWidget>> Path;
	if (!FindWidgetPath(Focused.ToSharedRef(), Path))
	{
		// The focused widget is no longer shown: it keeps no say over the keyboard.
		ClearKeyboardFocus();
		return false;
	}
	// A double click counts as a key going down, but only IE_Repeat sets the repeat flag on the
	// event.
	const bool bDown = Event.Event == IE_Pressed || Event.Event == IE_Repeat || Event.Event == IE_DoubleClick;
	if (!bDown && Event.Event != IE_Released)
	{
		return false;
	}
	const FKeyEvent KeyEvent(Event.Key, Event.Event == IE_Repeat);
	const TArray<uint8> Enabled = ComputeEnabled(Path);
	for (int32 Index = Path.Num() - 1; Index >= 0; --Index)
	{
		if (Enabled[Index] == 0)
		{
			continue;
		}
		const TSharedRef<SWidget>& Widget = Path[Index];
		const FGeometry Geometry = Widget->GetCachedGeometry();
		const FReply Reply = bDown ? Widget->OnKeyDown(Geometry, KeyEvent) : Widget->OnKeyUp(Geometry, KeyEvent);
		if (Reply.IsEventHandled())
		{
			ProcessReply(Reply);
			return true;
		}
	}
	return false;
}

// Path serves only to check that the widget is still in an overlay tree. Text does not bubble, so
// the result is the focused widget's own answer.
bool FSlateApplication::ProcessText(const FString& Text)
{
	const TSharedPtr<SWidget> Focused = KeyboardFocus.Pin();
	TArray<TSharedRef<SWidget>> Path;
	if (!Focused || !FindWidgetPath(Focused.ToSharedRef(), Path) || !Focused->IsEnabled())
	{
		return false;
	}
	const FReply Reply = Focused->OnTextInput(Text);
	ProcessReply(Reply);
	return Reply.IsEventHandled();
}

// An unhandled reply changes nothing. A new captor takes precedence over a release request, and a
// focus recipient over a clear request. Capture is settled first, so focus handlers run with the
// new captor in place.
void FSlateApplication::ProcessReply(const FReply& Reply)
{
	if (!Reply.IsEventHandled())
	{
		return;
	}
	if (Reply.GetMouseCaptor())
	{
		SetMouseCaptor(Reply.GetMouseCaptor());
	}
	else if (Reply.ShouldReleaseMouse())
	{
		// The widget asked for the release itself, so it is not told that it lost the capture.
		MouseCaptor.Reset();
	}
	if (Reply.GetUserFocusRecipient())
	{
		SetKeyboardFocus(Reply.GetUserFocusRecipient());
	}
	else if (Reply.ShouldClearUserFocus())
	{
		ClearKeyboardFocus();
	}
}
