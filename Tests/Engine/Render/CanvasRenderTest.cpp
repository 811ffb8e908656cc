/*
 * Draws 2D content into a 320 by 200 view and checks the pixels read back, the projected points
 * and the measured text sizes. Most tests install a draw callback on the HUD, which runs while
 * RenderFrame produces the frame, so values it captures by reference are ready once that call
 * returns. The widget clip test drives the renderer by hand instead, from BeginFrame through
 * Present to the capture. Expected colours go through the same display conversion before they are
 * compared with the image.
 */
#include "Engine/Canvas.h"

#include "Engine/DrawList2D.h"
#include "Engine/PlayerController.h"
#include "Engine/TextMeasurer.h"
#include "Render/GLRenderer.h"
#include "Render/HeadlessRenderer.h"
#include "Render/RecordingCanvas.h"
#include "Render/SceneLighting.h"
#include "Render/TextShaper.h"
#include "Engine/Render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using namespace RenderTest;

constexpr int32 ViewWidth = 320;
constexpr int32 ViewHeight = 200;
const FColor Black(0, 0, 0);

// The box around every pixel brighter than Threshold inside a region; empty (Left > Right) when none.
struct FInkBox
{
	// The minimums start above and the maximums below any pixel position, so the first match sets
	// all four sides. Right and Bottom are inclusive: a single pixel gives Left == Right.
	int32 Left = 1 << 30;
	int32 Top = 1 << 30;
	int32 Right = -1;
	int32 Bottom = -1;
	int32 Pixels = 0;

	bool IsEmpty() const { return Pixels == 0; }
};

// X1 and Y1 are exclusive, and the region is cut to the image, so callers may pass bounds beyond
// it.
FInkBox FindInk(const FRenderImage& Image, int32 X0, int32 Y0, int32 X1, int32 Y1, int32 Threshold = 96)
{
	FInkBox Box;
	for (int32 Y = std::max(Y0, 0); Y < std::min(Y1, Image.Height); ++Y)
	{
		for (int32 X = std::max(X0, 0); X < std::min(X1, Image.Width); ++X)
		{
			const FColor Pixel = Image.GetPixel(X, Y);
			// The strongest channel decides, so coloured ink counts as well as white, while faint
			// antialiased edges at or below the threshold do not.
			if (std::max({Pixel.R, Pixel.G, Pixel.B}) > Threshold)
			{
				Box.Left = std::min(Box.Left, X);
				Box.Right = std::max(Box.Right, X);
				Box.Top = std::min(Box.Top, Y);
				Box.Bottom = std::max(Box.Bottom, Y);
				++Box.Pixels;
			}
		}
	}
	return Box;
}

// The HUD draws on a black background filling the canvas, so every test reads its own marks only.
class FCanvasRenderTest : public FRenderEngineTest
{
protected:
	void SetUp() override
	{
		StartEngine(ViewWidth, ViewHeight);
		// A fatal assertion inside StartEngine returns from that function alone; this check stops
		// SetUp from going on with an engine that did not start.
		ASSERT_FALSE(HasFatalFailure());
		PlaceCamera(FVector::ZeroVector, FRotator::ZeroRotator, 90.0f);
	}

	FRenderImage DrawOnBlack(TFunction<void(AHUD&, UCanvas&)> Draw)
	{
		// The callback stays installed after the frame and holds its own copy of Draw. Anything
		// Draw captured by reference must therefore live until the callback is replaced or no more
		// frames are rendered.
		GetHUD()->OnDraw = [Draw](AHUD& HUD, UCanvas& Canvas)
		{
			// Drawn first, so it covers the scene and everything from Draw lands on top of it.
			HUD.DrawRect(FLinearColor::Black, 0.0f, 0.0f, Canvas.ClipX, Canvas.ClipY);
			Draw(HUD, Canvas);
		};
		return RenderFrame();
	}
};

struct FPixelCase
{
	const char* Name;
	int32 X;
	int32 Y;
	bool bMarked;
};

TEST_F(FCanvasRenderTest, RectanglesAndLinesCoverExactlyTheirPixels)
{
	const FLinearColor Red(1.0f, 0.0f, 0.0f, 1.0f);
	const FRenderImage Image = DrawOnBlack(
		[Red](AHUD& HUD, UCanvas& Canvas)
		{
			// The far edges are exclusive: X 10 plus width 30 fills columns 10 to 39, and Y 20
			// plus height 15 fills rows 20 to 34.
			HUD.DrawRect(Red, 10.0f, 20.0f, 30.0f, 15.0f);
			// Zero thickness still gives a line one pixel wide, and unlike a rectangle it includes
			// its end pixel, column 50.
			HUD.DrawLine(10.0f, 60.0f, 50.0f, 60.0f, Red, 0.0f);
			HUD.DrawLine(10.0f, 80.0f, 50.0f, 80.0f, Red, 3.0f);
			// An even thickness is split about the coordinate: width 2 at X = 100 fills columns 99
			// and 100. The width 3 line above fills rows 79 to 81 around Y = 80.
			HUD.DrawLine(100.0f, 50.0f, 100.0f, 90.0f, Red, 2.0f);
		});
	ASSERT_TRUE(Image.IsValid());
	const FPixelCase Cases[] = {
		{"RectTopLeft", 10, 20, true},
		{"RectBottomRight", 39, 34, true},
		{"RectLeftOutside", 9, 25, false},
		{"RectRightOutside", 40, 25, false},
		{"RectAboveOutside", 20, 19, false},
		{"RectBelowOutside", 20, 35, false},
		{"ThinLineStart", 10, 60, true},
		{"ThinLineEnd", 50, 60, true},
		{"ThinLinePastEnd", 51, 60, false},
		{"ThinLineRowAbove", 30, 59, false},
		{"ThinLineRowBelow", 30, 61, false},
		{"ThickLineTop", 30, 79, true},
		{"ThickLineBottom", 30, 81, true},
		{"ThickLineAbove", 30, 78, false},
		{"ThickLineBelow", 30, 82, false},
		{"EvenLineLeftColumn", 99, 70, true},
		{"EvenLineRightColumn", 100, 70, true},
		{"EvenLineOutsideLeft", 98, 70, false},
		{"EvenLineOutsideRight", 101, 70, false},
	};
	for (const FPixelCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FColor Pixel = Image.GetPixel(Case.X, Case.Y);
		EXPECT_EQ(Pixel == FColor(255, 0, 0), Case.bMarked) << Describe(Pixel);
		if (!Case.bMarked)
		{
			// An unmarked pixel has to be pure black, so a partly covered, darker red neighbour
			// fails too.
			EXPECT_EQ(Pixel, Black);
		}
	}
}

TEST_F(FCanvasRenderTest, TranslucentRectanglesBlendInLinearLight)
{
	const FRenderImage Image = DrawOnBlack(
		[](AHUD& HUD, UCanvas& Canvas)
		{
			HUD.DrawRect(FLinearColor(1.0f, 1.0f, 1.0f, 0.5f), 60.0f, 20.0f, 40.0f, 40.0f);
			// The HUD's panel colour over white.
			HUD.DrawRect(FLinearColor::White, 120.0f, 20.0f, 40.0f, 40.0f);
			HUD.DrawRect(FLinearColor(0.01f, 0.03f, 0.04f, 0.88f), 120.0f, 20.0f, 40.0f, 40.0f);
		});
	// The half mix is taken in linear values and converted for display afterwards; mixing already
	// converted values would give a different grey.
	const FColor Half = ToDisplayed(FLinearColor(0.5f, 0.5f, 0.5f));
	EXPECT_LE(ColorDistance(Image.GetPixel(80, 40), Half), 1) << Describe(Image.GetPixel(80, 40));
	// White shows through with weight 1 - 0.88 = 0.12, so red becomes 0.12 + 0.88 * 0.01 = 0.1288.
	// The background must be drawn before the panel for this to hold.
	const FLinearColor Panel(0.12f + 0.88f * 0.01f, 0.12f + 0.88f * 0.03f, 0.12f + 0.88f * 0.04f);
	EXPECT_LE(ColorDistance(Image.GetPixel(140, 40), ToDisplayed(Panel)), 1) << Describe(Image.GetPixel(140, 40));
}

TEST_F(FCanvasRenderTest, TextInkLiesInsideItsMeasuredBoxAtEveryScale)
{
	struct FTextCase
	{
		const char* Name;
		FString Text;
		float Scale;
	};
	// The cases stress different sides of the box: accented capitals the top, a line break the
	// height, scaling both, and private-use characters the boxes drawn for glyphs a font lacks.
	const FTextCase Cases[] = {
		{"Small", FString(TEXT("SALUD 100/100 | CALOR 0%")), 1.0f},
		{"Accents", FString(TEXT("Estación reparada, núcleo")), 1.3f},
		{"TwoLines", FString(TEXT("Ág\nsecundarios")), 1.0f},
		{"Large", FString(TEXT("VELDRAN")), 2.5f},
		{"MissingGlyphBoxes", FString(TEXT("\xE000\xE001")), 1.0f},
	};
	for (const FTextCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FVector2D Measured;
		const FRenderImage Image = DrawOnBlack(
			[&Case, &Measured](AHUD& HUD, UCanvas& Canvas)
			{
				// Measured during the same frame as the drawing, with the same text and scale, so
				// both use the same canvas state.
				Measured = Canvas.TextSize(Case.Text, Case.Scale);
				HUD.DrawText(Case.Text, FLinearColor::White, 20.0f, 30.0f, nullptr, Case.Scale);
			});
		ASSERT_GT(Measured.X, 0.0);
		ASSERT_GT(Measured.Y, 0.0);
		// Searches the whole image, so ink that strays outside the box is found as well.
		const FInkBox Ink = FindInk(Image, 0, 0, ViewWidth, ViewHeight);
		ASSERT_FALSE(Ink.IsEmpty());
		EXPECT_GE(Ink.Left, 20);
		EXPECT_GE(Ink.Top, 30);
		// Rounding up keeps a partly covered last column. With a width of 50.3 the text ends in
		// column 70 and the limit is 71, which leaves one column to spare.
		EXPECT_LE(Ink.Right, 20 + static_cast<int32>(std::ceil(Measured.X)));
		EXPECT_LE(Ink.Bottom, 30 + static_cast<int32>(std::ceil(Measured.Y)));
		// The ink fills most of the measured width: the measure is of this text, not of something wider.
		EXPECT_GE(Ink.Right - Ink.Left + 1, static_cast<int32>(Measured.X * 0.8));
	}
}

TEST_F(FCanvasRenderTest, WidgetClipsNestAndCutDrawing)
{
	// Widgets paint between the HUD and the present; here the test stands in for the widget layer.
	FRenderView View;
	View.bValid = true;
	// Without RenderFrame the test has to keep the order itself: begin the frame, draw, present,
	// then capture.
	Renderer->BeginFrame(*World, View);
	UCanvas* Canvas = Renderer->GetCanvas();
	ASSERT_NE(Canvas, nullptr);
	Canvas->DrawRect(FLinearColor::Black, 0.0f, 0.0f, Canvas->ClipX, Canvas->ClipY);
	FDrawList2D* Widgets = Renderer->GetWidgetDrawList();
	ASSERT_NE(Widgets, nullptr);
	Widgets->PushClip(FVector2D(50.0, 40.0), FVector2D(150.0, 140.0));
	// Clips are given by their corners and a nested one is intersected with its parent: X 100 to
	// 150 and Y 40 to 120 remain.
	Widgets->PushClip(FVector2D(100.0, 0.0), FVector2D(300.0, 120.0));
	// Covers the full view, so the shape left in the image comes from the clips alone.
	Widgets->AddRect(FVector2D(0.0, 0.0), FVector2D(320.0, 200.0), FLinearColor::White);
	Widgets->PopClip();
	// After one pop the outer clip applies again. This rectangle, given by position and size,
	// covers X 40 to 60 and Y 130 to 150, and is cut to 50 to 60 and 130 to 140.
	Widgets->AddRect(FVector2D(40.0, 130.0), FVector2D(20.0, 20.0), FLinearColor::White);
	Widgets->PopClip();
	Renderer->Present();
	FRenderImage Image;
	ASSERT_TRUE(Renderer->CaptureLastFrame(Image));
	// Stopping at row 125 keeps the second rectangle, which starts at row 130, out of this box.
	const FInkBox Inner = FindInk(Image, 0, 0, ViewWidth, 125);
	EXPECT_EQ(Inner.Left, 100);
	EXPECT_EQ(Inner.Right, 149);
	EXPECT_EQ(Inner.Top, 40);
	EXPECT_EQ(Inner.Bottom, 119);
	const FInkBox Outer = FindInk(Image, 0, 125, 100, ViewHeight);
	EXPECT_EQ(Outer.Left, 50);
	EXPECT_EQ(Outer.Right, 59);
	EXPECT_EQ(Outer.Top, 130);
	EXPECT_EQ(Outer.Bottom, 139);
}

TEST_F(FCanvasRenderTest, ProjectionMatchesThePlayerAndTheRenderedPixel)
{
	PlaceCamera(FVector(-300.0, 50.0, 120.0), FRotator(-10.0, 15.0, 0.0), 80.0f);
	SpawnWhiteLights(*World, FRotator(-40.0, 20.0, 0.0), 2.0f, 0.65f);
	const FVector CubeFront(400.0, 150.0, 40.0);
	// The cube is 100 cm wide and centred 50 cm behind CubeFront, which makes that point the
	// middle of the face towards the camera.
	SpawnTintedCube(*World, CubeFront + FVector(50.0, 0.0, 0.0), FVector(100.0), FLinearColor(0.9f, 0.1f, 0.9f));

	struct FProjectCase
	{
		const char* Name;
		FVector World;
		bool bProjects;
	};
	const FVector ViewLocation(-300.0, 50.0, 120.0);
	const FVector Forward = FRotator(-10.0, 15.0, 0.0).GetForwardVector();
	// The last two cases bracket the near plane: a point 9.9 cm ahead is rejected and one 10.5 cm
	// ahead is accepted.
	const FProjectCase Cases[] = {
		{"InFront", CubeFront, true},
		{"FarAway", FVector(20000.0, 3000.0, 500.0), true},
		{"Behind", ViewLocation - Forward * 200.0, false},
		{"InsideTheNearPlane", ViewLocation + Forward * 9.9, false},
		{"JustPastTheNearPlane", ViewLocation + Forward * 10.5, true},
	};
	struct FResult
	{
		bool bCanvas = false;
		FVector2D CanvasScreen;
		bool bPlayer = false;
		FVector2D PlayerScreen;
	};
	std::vector<FResult> Results(std::size(Cases));
	FVector HudViewLocation;
	APlayerController* Player = GetPlayer();
	// Projection is tried inside the draw callback, where the canvas holds this frame's view.
	// Results already has its full size, so the callback just fills entries by index.
	GetHUD()->OnDraw = [&](AHUD& HUD, UCanvas& Canvas)
	{
		HudViewLocation = Canvas.GetView().Location;
		for (size_t Index = 0; Index < std::size(Cases); ++Index)
		{
			Results[Index].bCanvas = Canvas.ProjectToScreen(Cases[Index].World, Results[Index].CanvasScreen);
			Results[Index].bPlayer =
				Player->ProjectWorldLocationToScreen(Cases[Index].World, Results[Index].PlayerScreen);
		}
	};
	const FRenderImage Image = RenderFrame();
	EXPECT_TRUE(HudViewLocation.Equals(ViewLocation, 1e-9));
	for (size_t Index = 0; Index < std::size(Cases); ++Index)
	{
		SCOPED_TRACE(Cases[Index].Name);
		EXPECT_EQ(Results[Index].bCanvas, Cases[Index].bProjects);
		EXPECT_EQ(Results[Index].bPlayer, Cases[Index].bProjects);
		// Screen positions are compared just for points that project; for the others the return
		// value is all that is checked.
		if (Cases[Index].bProjects)
		{
			EXPECT_NEAR(Results[Index].CanvasScreen.X, Results[Index].PlayerScreen.X, 1e-6);
			EXPECT_NEAR(Results[Index].CanvasScreen.Y, Results[Index].PlayerScreen.Y, 1e-6);
		}
	}
	// The projected point of the cube's face shows the cube.
	const FVector2D Screen = Results[0].CanvasScreen;
	// Taking the lighting from the frame just rendered gives the expected colour the same lights
	// as the picture.
	const FSceneLighting& Lighting = Renderer->GetLastLighting();
	const FColor Expected = ToDisplayed(
		Lighting.ShadeLit(FLinearColor(0.9f, 0.1f, 0.9f), FVector(-1.0, 0.0, 0.0), (CubeFront - ViewLocation).Size()));
	// Truncating selects the pixel that contains the projected point.
	const FColor Shown = Image.GetPixel(static_cast<int32>(Screen.X), static_cast<int32>(Screen.Y));
	EXPECT_LE(ColorDistance(Shown, Expected), 3) << Describe(Shown) << " vs " << Describe(Expected);
}

TEST_F(FCanvasRenderTest, MeasuringAgreesWithTheRecordingCanvasAndTheNoRenderRenderer)
{
	// The texts include accents, a line break, and letter pairs that fonts commonly kern or join,
	// where differing layout code would show up.
	const FString Texts[] = {
		FString(TEXT("Ag")),
		FString(TEXT("[E] terminal | ESC menu | escala provisional")),
		FString(TEXT("Estación reparada entre oleadas.\nNo recupera salud del mecha.")),
		FString(TEXT("AVATAR Wolf ffi")),
	};
	const float Scales[] = {0.85f, 1.0f, 1.3f, 1.5f * 1.3f};
	TArray<FVector2D> FromHud;
	GetHUD()->OnDraw = [&](AHUD& HUD, UCanvas& Canvas)
	{
		// Starts over on each draw, so a repeated callback cannot leave extra entries.
		FromHud.Reset();
		for (const FString& Text : Texts)
		{
			for (const float Scale : Scales)
			{
				float Width = 0.0f;
				float Height = 0.0f;
				HUD.GetTextSize(Text, Width, Height, nullptr, Scale);
				// Measuring twice must give exactly the same size, whatever the canvas keeps
				// between calls.
				EXPECT_EQ(Canvas.TextSize(Text, Scale), Canvas.TextSize(Text, Scale));
				// The HUD returns floats, so the canvas size is narrowed before the exact
				// comparison.
				EXPECT_EQ(Width, static_cast<float>(Canvas.TextSize(Text, Scale).X));
				EXPECT_EQ(Height, static_cast<float>(Canvas.TextSize(Text, Scale).Y));
				FromHud.Add(Canvas.TextSize(Text, Scale));
			}
		}
	};
	RenderFrame();
	// Four texts at four scales make 16 entries. This also proves that the callback ran, and it
	// protects the indexing below.
	ASSERT_EQ(FromHud.Num(), static_cast<int32>(std::size(Texts) * std::size(Scales)));

	FRecordingCanvas Recording;
	Recording.BeginFrame(FViewportSize{ViewWidth, ViewHeight}, FRenderView());
	FHeadlessRenderer Headless(FViewportSize{ViewWidth, ViewHeight});
	Headless.BeginFrame(*World, FRenderView());
	ASSERT_NE(Headless.GetCanvas(), nullptr);
	// The loops below nest in the same order as the callback's, so a running index pairs each size
	// with its text and scale.
	int32 Index = 0;
	for (const FString& Text : Texts)
	{
		for (const float Scale : Scales)
		{
			SCOPED_TRACE(::testing::Message() << Text.ToUtf8() << " at " << Scale);
			EXPECT_EQ(Recording.GetCanvas()->TextSize(Text, Scale), FromHud[Index]);
			EXPECT_EQ(Headless.GetCanvas()->TextSize(Text, Scale), FromHud[Index]);
			++Index;
		}
	}
	// Closes the frame that BeginFrame opened on the headless renderer.
	Headless.Present();
}
} // namespace
