/*
 * Paints the whole overlay afresh on each DrawHUD call from the canvas size, the engine's frame
 * statistics and LabelPoint, and keeps nothing between calls. Each panel is drawn before its text
 * so that the text lies on top.
 */
#include "EngineSmoke/SmokeHUD.h"

#include "Core/MathUtility.h"
#include "CoreUObject/Reflection.h"
#include "Engine/Canvas.h"
#include "Engine/GameEngine.h"
#include "Engine/PlayerController.h"
#include "Engine/World.h"

BEGIN_CLASS(ASmokeHUD, "/Script/EngineSmoke")
END_CLASS()

namespace
{
// The overlay palette (linear).
const FLinearColor PanelColor(0.01f, 0.03f, 0.04f, 0.88f);
const FLinearColor AccentColor(0.25f, 0.85f, 0.84f, 1.0f);
const FLinearColor TextColor(0.80f, 0.89f, 0.89f, 1.0f);
const FLinearColor DimColor(0.47f, 0.65f, 0.67f, 1.0f);
constexpr float MarginPx = 20.0f;
constexpr float PaddingPx = 10.0f;
constexpr float CrosshairInnerPx = 3.0f;
constexpr float CrosshairOuterPx = 9.0f;
} // namespace

void ASmokeHUD::DrawHUD()
{
	// Without a canvas there is neither a size to lay out by nor a target to draw on.
	if (Canvas == nullptr)
	{
		return;
	}
	const float Width = Canvas->ClipX;
	const float Height = Canvas->ClipY;
	// Follows the width from a base of 1280 within limits: 1600 gives 1.25, 1920 gives 1.5, and
	// 640 would give 0.5 but is held at 0.85.
	const float Scale = FMath::Clamp(Width / 1280.0f, 0.85f, 1.5f);
	float LineWidth = 0.0f;
	float LineHeight = 0.0f;
	GetTextSize(FString(TEXT("Ag")), LineWidth, LineHeight, nullptr, Scale);
	const float Line = FMath::Max(LineHeight + 3.0f, 18.0f * Scale);

	DrawRect(PanelColor, MarginPx, 14.0f, Width - 2.0f * MarginPx, Line + 12.0f);
	DrawText(FString(TEXT("MOTOR  //  escena de prueba del renderizador")), AccentColor, MarginPx + PaddingPx, 18.0f,
		nullptr, Scale);

	const UWorld* World = GetWorld();
	const UGameEngine* Engine = World != nullptr ? World->GetEngine() : nullptr;
	// The figures panel is left out when there is no world or engine; the rest is still drawn.
	if (Engine != nullptr)
	{
		const FFrameStatistics& Statistics = Engine->GetFrameStatistics();
		const FString Figures = FString::Printf(TEXT("cuadro %.1f ms  |  render %.1f ms  |  %s"),
			Statistics.FrameSeconds * 1000.0, Statistics.GetRenderThreadMs(), *Engine->GetAdapterDescription());
		float FiguresWidth = 0.0f;
		float FiguresHeight = 0.0f;
		GetTextSize(Figures, FiguresWidth, FiguresHeight, nullptr, 0.85f * Scale);
		// Hangs from the bottom edge and takes its size from the measured text, so measuring and
		// drawing must use the same 0.85 factor.
		DrawRect(PanelColor, MarginPx, Height - FiguresHeight - 2.0f * PaddingPx - MarginPx,
			FiguresWidth + 2.0f * PaddingPx, FiguresHeight + 2.0f * PaddingPx);
		DrawText(Figures, DimColor, MarginPx + PaddingPx, Height - FiguresHeight - PaddingPx - MarginPx, nullptr,
			0.85f * Scale);
	}

	FVector2D Screen;
	const APlayerController* Player = GetOwningPlayerController();
	if (Player != nullptr && Canvas->ProjectToScreen(LabelPoint, Screen))
	{
		const FString Label(TEXT("REFERENCIA 200 cm"));
		float LabelWidth = 0.0f;
		float LabelHeight = 0.0f;
		GetTextSize(Label, LabelWidth, LabelHeight, nullptr, Scale);
		const float BoxX = static_cast<float>(Screen.X) - LabelWidth * 0.5f - 8.0f;
		const float BoxY = static_cast<float>(Screen.Y) - LabelHeight - 40.0f;
		// The leader runs from the projected point up to the lower edge of the box, which is
		// centred on that point.
		DrawLine(static_cast<float>(Screen.X), static_cast<float>(Screen.Y), static_cast<float>(Screen.X),
			BoxY + LabelHeight + 10.0f, TextColor, 1.0f);
		DrawRect(PanelColor, BoxX, BoxY, LabelWidth + 16.0f, LabelHeight + 10.0f);
		DrawText(Label, TextColor, BoxX + 8.0f, BoxY + 5.0f, nullptr, Scale);
	}

	const float CenterX = Width * 0.5f;
	const float CenterY = Height * 0.5f;
	// Four arms from 3 to 9 pixels off the centre leave a 6-pixel gap in the middle; they do not
	// grow with Scale.
	DrawLine(CenterX - CrosshairOuterPx, CenterY, CenterX - CrosshairInnerPx, CenterY, AccentColor, 0.0f);
	DrawLine(CenterX + CrosshairInnerPx, CenterY, CenterX + CrosshairOuterPx, CenterY, AccentColor, 0.0f);
	DrawLine(CenterX, CenterY - CrosshairOuterPx, CenterX, CenterY - CrosshairInnerPx, AccentColor, 0.0f);
	DrawLine(CenterX, CenterY + CrosshairInnerPx, CenterX, CenterY + CrosshairOuterPx, AccentColor, 0.0f);
}
