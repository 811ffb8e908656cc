#pragma once

// Shared pieces of the widget tests: an application laid out with the fixed measurer (a 12-point font is 16 px
// per em: 8 px per character and 20 px per line), pointer and key events as the platform layer makes them, and a
// few tree helpers.

#include "Core/Array.h"
#include "Core/SharedPointer.h"
#include "Engine/PlatformInputEvent.h"
#include "Engine/Renderer.h"
#include "Slate/Geometry.h"
#include "Slate/SlateApplication.h"
#include "Slate/SlateFontInfo.h"
#include "Slate/TextBlock.h"
#include "Slate/Widget.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// Readable failure messages for the engine's value types.
inline void PrintTo(const FString& Text, std::ostream* Out)
{
	*Out << '"' << Text.ToUtf8() << '"';
}
inline void PrintTo(const FVector2D& Vector, std::ostream* Out)
{
	*Out << '(' << Vector.X << ", " << Vector.Y << ')';
}

namespace SlateTest
{
constexpr int32 FontSize = 12;        // points
constexpr double CharWidthPx = 8.0;   // at FontSize with the fixed measurer
constexpr double LineHeightPx = 20.0; // at FontSize with the fixed measurer
constexpr double GeometryTolerance = 1e-3;
constexpr FViewportSize Viewport720{1280, 720};

inline FSlateFontInfo TestFont()
{
	return FSlateFontInfo(FName(TEXT("Regular")), FontSize);
}

inline FText ToText(const TCHAR* Text)
{
	return FText::FromString(FString(Text));
}

// A text block in the test font; OutExpose, when given, receives it.
inline TSharedRef<STextBlock> Label(const TCHAR* Text, TSharedPtr<STextBlock>* OutExpose = nullptr)
{
	const TSharedRef<STextBlock> Made = SNew(STextBlock).Text(ToText(Text)).Font(TestFont());
	if (OutExpose != nullptr)
	{
		*OutExpose = Made.ToSharedPtr();
	}
	return Made;
}

inline FPlatformInputEvent PointerMove(const FVector2D& Position)
{
	FPlatformInputEvent Event;
	Event.Kind = EPlatformInputKind::PointerMove;
	Event.Position = Position;
	return Event;
}

inline FPlatformInputEvent KeyEvent(const FKey& Key, EInputEvent Type, const FVector2D& Position = FVector2D())
{
	FPlatformInputEvent Event;
	Event.Kind = EPlatformInputKind::Key;
	Event.Key = Key;
	Event.Event = Type;
	Event.Position = Position;
	return Event;
}

inline FPlatformInputEvent TextEvent(const FString& Text)
{
	FPlatformInputEvent Event;
	Event.Kind = EPlatformInputKind::Text;
	Event.Text = Text;
	return Event;
}

inline FVector2D CentreOf(const SWidget& Widget)
{
	const FGeometry& Geometry = Widget.GetCachedGeometry();
	return Geometry.GetAbsolutePosition() + Geometry.GetAbsoluteSize() * 0.5;
}

// The left button going down or up at Position; true when the interface took it.
inline bool PressAt(FSlateApplication& Application, const FVector2D& Position)
{
	return Application.ProcessInputEvent(KeyEvent(EKeys::LeftMouseButton, IE_Pressed, Position));
}
inline bool ReleaseAt(FSlateApplication& Application, const FVector2D& Position)
{
	return Application.ProcessInputEvent(KeyEvent(EKeys::LeftMouseButton, IE_Released, Position));
}

// A left click (press and release) at Position; true when both were taken by the interface.
inline bool Click(FSlateApplication& Application, const FVector2D& Position)
{
	const bool bPressTaken = PressAt(Application, Position);
	const bool bReleaseTaken = ReleaseAt(Application, Position);
	return bPressTaken && bReleaseTaken;
}

// A key pressed then released; the answer of the press.
inline bool TapKey(FSlateApplication& Application, const FKey& Key)
{
	const bool bTaken = Application.ProcessInputEvent(KeyEvent(Key, IE_Pressed));
	(void)Application.ProcessInputEvent(KeyEvent(Key, IE_Released));
	return bTaken;
}

inline void ExpectRect(const SWidget& Widget, double X, double Y, double Width, double Height)
{
	const FGeometry& Geometry = Widget.GetCachedGeometry();
	const std::string Type = Widget.GetTypeAsString().ToUtf8();
	EXPECT_NEAR(Geometry.GetAbsolutePosition().X, X, GeometryTolerance) << "x of " << Type;
	EXPECT_NEAR(Geometry.GetAbsolutePosition().Y, Y, GeometryTolerance) << "y of " << Type;
	EXPECT_NEAR(Geometry.GetLocalSize().X, Width, GeometryTolerance) << "width of " << Type;
	EXPECT_NEAR(Geometry.GetLocalSize().Y, Height, GeometryTolerance) << "height of " << Type;
}

// An application showing Root at Z-order 0 over a 1280 x 720 viewport, laid out once.
struct FShownTree
{
	FSlateApplication Application;

	void Show(const TSharedRef<SWidget>& Root, int32 ZOrder = 0)
	{
		Application.GetGameViewport().AddViewportWidgetContent(Root, ZOrder);
	}
	void Layout(const FViewportSize& Size = Viewport720) { Application.Layout(Size); }
};
} // namespace SlateTest
