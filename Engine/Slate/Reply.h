#pragma once

// FReply: a widget's answer to an input event: handled or not, plus requests the application carries out after
// the handler returns (capture the mouse so every pointer event goes to one widget until released; move the
// keyboard focus). Requests on an unhandled reply are ignored.

#include "Core/SharedPointer.h"

class SWidget;

class FReply
{
public:
	static FReply Handled() { return FReply(true); }
	static FReply Unhandled() { return FReply(false); }

	bool IsEventHandled() const { return bHandled; }

	FReply& CaptureMouse(const TSharedRef<SWidget>& Widget)
	{
		MouseCaptor = Widget.ToSharedPtr();
		bReleaseMouseCapture = false;
		return *this;
	}
	FReply& ReleaseMouseCapture()
	{
		MouseCaptor.Reset();
		bReleaseMouseCapture = true;
		return *this;
	}
	FReply& SetUserFocus(const TSharedRef<SWidget>& Widget)
	{
		FocusRecipient = Widget.ToSharedPtr();
		bClearUserFocus = false;
		return *this;
	}
	FReply& ClearUserFocus()
	{
		FocusRecipient.Reset();
		bClearUserFocus = true;
		return *this;
	}

	const TSharedPtr<SWidget>& GetMouseCaptor() const { return MouseCaptor; }
	bool ShouldReleaseMouse() const { return bReleaseMouseCapture; }
	const TSharedPtr<SWidget>& GetUserFocusRecipient() const { return FocusRecipient; }
	bool ShouldClearUserFocus() const { return bClearUserFocus; }

private:
	explicit FReply(bool bInHandled)
		: bHandled(bInHandled)
	{
	}

	TSharedPtr<SWidget> MouseCaptor;
	TSharedPtr<SWidget> FocusRecipient;
	bool bHandled = false;
	bool bReleaseMouseCapture = false;
	bool bClearUserFocus = false;
};
