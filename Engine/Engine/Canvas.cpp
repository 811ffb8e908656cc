/*
 * Passes the HUD's drawing on to a draw list and its text measuring to a measurer. BeginFrame sets
 * both, along with the size and view, and later calls use them until the next BeginFrame.
 */
#include "Engine/Canvas.h"

#include "CoreUObject/Reflection.h"
#include "Engine/DrawList2D.h"
#include "Engine/TextMeasurer.h"

#include <cmath>

BEGIN_CLASS(UCanvas, "/Script/Engine")
END_CLASS()

void UCanvas::BeginFrame(const FViewportSize& Size, const FRenderView& InView, ITextMeasurer* InMeasurer,
	FDrawList2D* InDrawList)
{
	SizeX = Size.Width > 0 ? Size.Width : 0;
	SizeY = Size.Height > 0 ? Size.Height : 0;
	ClipX = static_cast<float>(SizeX);
	ClipY = static_cast<float>(SizeY);
	View = InView;
	// Built from the clamped size, so projection agrees with SizeX and SizeY even when a negative
	// size came in.
	SceneView = FSceneView(InView, FViewportSize{SizeX, SizeY});
	Measurer = InMeasurer;
	DrawList = InDrawList;
}

void UCanvas::DrawText(const FString& Text, const FLinearColor& Color, float X, float Y, float Scale,
	const FFontSpec& Font)
{
	if (DrawList == nullptr || Text.IsEmpty() || !std::isfinite(Scale) || !(Scale > 0.0f))
	{
		return;
	}
	// The measured size is stored with the text. Without a measurer the text is still recorded,
	// with size (0, 0).
	DrawList->AddText(Text, Font, Scale, FVector2D(X, Y), Color, TextSize(Text, Scale, Font));
}

void UCanvas::DrawRect(const FLinearColor& Color, float X, float Y, float Width, float Height)
{
	if (DrawList != nullptr)
	{
		DrawList->AddRect(FVector2D(X, Y), FVector2D(Width, Height), Color);
	}
}

void UCanvas::DrawLine(float StartX, float StartY, float EndX, float EndY, const FLinearColor& Color, float Thickness)
{
	if (DrawList != nullptr)
	{
		DrawList->AddLine(FVector2D(StartX, StartY), FVector2D(EndX, EndY), Color, Thickness);
	}
}

FVector2D UCanvas::TextSize(const FString& Text, float Scale, const FFontSpec& Font) const
{
	if (Measurer == nullptr)
	{
		return FVector2D::ZeroVector;
	}
	return Measurer->MeasureText(Text, Font, Scale);
}

FTextLineMetrics UCanvas::GetLineMetrics(float Scale, const FFontSpec& Font) const
{
	// Without a measurer this returns default-constructed metrics, so callers need no null check.
	return Measurer != nullptr ? Measurer->GetLineMetrics(Font, Scale) : FTextLineMetrics();
}

bool UCanvas::ProjectToScreen(const FVector& World, FVector2D& OutScreen) const
{
	return SceneView.ProjectWorldToScreen(World, OutScreen);
}
