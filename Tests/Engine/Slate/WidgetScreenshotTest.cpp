// A menu-like page with every widget type, rendered by the GL renderer on SDL's offscreen driver and written as a
// PNG screenshot into a fresh temporary folder, removed after. The test checks what can be
// checked from the pixels: the size, the states (hover, focus, waiting key selector) and that text is drawn
// where the layout put it.

#include "Core/FileManager.h"
#include "Core/Paths.h"
#include "CoreUObject/GarbageCollection.h"
#include "Engine/GameEngine.h"
#include "Render/GLRenderer.h"
#include "Render/RenderImage.h"
#include "Slate/Border.h"
#include "Slate/Box.h"
#include "Slate/Button.h"
#include "Slate/CoreStyle.h"
#include "Slate/EditableTextBox.h"
#include "Slate/HorizontalBox.h"
#include "Slate/InputKeySelector.h"
#include "Slate/ScrollBox.h"
#include "Slate/Slider.h"
#include "Slate/Spacer.h"
#include "Slate/TextBlock.h"
#include "Slate/VerticalBox.h"
#include "SlateTestSupport.h"

#include "Engine/Core/FileTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace SlateTest;

namespace
{
// The menu's palette (linear).
const FLinearColor Panel(0.015f, 0.035f, 0.045f, 0.98f);
const FLinearColor TextColour(0.8f, 0.89f, 0.89f, 1.0f);
const FLinearColor Heading(0.25f, 0.85f, 0.84f, 1.0f);
const FLinearColor Amber(1.0f, 0.65f, 0.24f, 1.0f);
const FLinearColor Muted(0.47f, 0.65f, 0.67f, 1.0f);
const FLinearColor ButtonFill(0.08f, 0.22f, 0.25f, 1.0f);
const FLinearColor TabActive(0.18f, 0.38f, 0.39f, 1.0f);
const FLinearColor TabIdle(0.06f, 0.12f, 0.15f, 1.0f);

FSlateFontInfo Regular(int32 Size)
{
	return FCoreStyle::GetDefaultFontStyle(FName(TEXT("Regular")), Size);
}

// The text wraps at the width its slot gives it, so the long paragraph on the page grows in height
// instead of running past the edge.
TSharedRef<STextBlock> MenuText(const FString& Text, int32 Size, const FLinearColor& Colour)
{
	return SNew(STextBlock)
		.Text(FText::FromString(Text))
		.Font(Regular(Size))
		.ColorAndOpacity(Colour)
		.AutoWrapText(true);
}

// OutButton is optional: callers pass it only for buttons the test later points at or samples. The
// click handler does nothing but report the click as handled.
TSharedRef<SButton> MenuButton(const FString& Label, const FLinearColor& Colour,
	TSharedPtr<SButton>* OutButton = nullptr)
{
	TSharedPtr<SButton> Button;
	SAssignNew(Button, SButton)
		.ButtonColorAndOpacity(Colour)
		.ContentPadding(FMargin(12.0f, 7.0f))
		.OnClicked([] { return FReply::Handled(); })[MenuText(Label, 12, TextColour)];
	if (OutButton != nullptr)
	{
		*OutButton = Button;
	}
	return Button.ToSharedRef();
}

// Scans the widget's rectangle for the largest R + G + B, which lies between 0 and 765. The right
// and bottom edges are left out, and an empty rectangle gives 0. Coordinates are not clamped, so
// the geometry must lie inside the image.
int32 Brightest(const FRenderImage& Image, const FGeometry& Geometry)
{
	int32 Best = 0;
	const FVector2D Min = Geometry.GetAbsolutePosition();
	const FVector2D Max = Min + Geometry.GetAbsoluteSize();
	for (int32 Y = static_cast<int32>(Min.Y); Y < static_cast<int32>(Max.Y); ++Y)
	{
		for (int32 X = static_cast<int32>(Min.X); X < static_cast<int32>(Max.X); ++X)
		{
			const FColor Pixel = Image.GetPixel(X, Y);
			const int32 Sum = Pixel.R + Pixel.G + Pixel.B;
			Best = Sum > Best ? Sum : Best;
		}
	}
	return Best;
}

// The casts drop the fraction, so a point at (46.0, 100.5) reads column 46 of row 100.
FColor PixelAt(const FRenderImage& Image, const FVector2D& Point)
{
	return Image.GetPixel(static_cast<int32>(Point.X), static_cast<int32>(Point.Y));
}
} // namespace

class FWidgetScreenshot : public testing::Test
{
protected:
	// Runs even when an assertion ended the test early, so Engine may still be null here. The
	// widgets go first, then the engine, and the object system that created the engine goes last.
	void TearDown() override
	{
		Application.GetGameViewport().RemoveAllViewportWidgets();
		if (Engine != nullptr)
		{
			Engine->Shutdown();
		}
		Application.Uninstall();
		ShutdownObjectSystem();
	}

	FSlateApplication Application;
	// Made with NewObject, so it belongs to the object system and is not deleted here.
	UGameEngine* Engine = nullptr;
	// Does not own the renderer: ownership moves into the engine's startup parameters, and this
	// pointer is kept for reading frames back.
	FGLRenderer* Renderer = nullptr;
};

TEST_F(FWidgetScreenshot, APageWithEveryWidgetTypeRendersCleanly)
{
	FGLRendererSettings Settings;
	Settings.Size = Viewport720;
	Settings.bOffscreen = true;
	FString Error;
	std::unique_ptr<FGLRenderer> Created = FGLRenderer::Create(Settings, &Error);
	ASSERT_NE(Created, nullptr) << "OpenGL could not start on SDL's offscreen driver: " << Error.ToUtf8();
	// Taken before the move below, which leaves Created empty.
	Renderer = Created.get();
	Engine = NewObject<UGameEngine>();
	FEngineStartupParams Params;
	Params.Options.bUnpaced = true;
	Params.Renderer = std::move(Created);
	ASSERT_TRUE(Engine->Start(std::move(Params)));
	Application.Install(*Engine, nullptr);

	TSharedPtr<SButton> HoveredTab;
	TSharedPtr<SButton> IdleTab;
	TSharedPtr<SButton> FocusedButton;
	TSharedPtr<SInputKeySelector> WaitingSelector;
	TSharedPtr<SEditableTextBox> TypedBox;
	TSharedPtr<STextBlock> Title;
	TSharedPtr<SScrollBox> Scroll;
	TSharedPtr<SVerticalBox> Body;
	TSharedPtr<SHorizontalBox> Tabs;
	// A local copy, so the changes on the next line do not reach the shared core style.
	FTextBlockStyle KeyStyle = FCoreStyle::Get().GetWidgetStyle<FTextBlockStyle>(FName(TEXT("NormalText")));
	KeyStyle.SetFont(Regular(12)).SetColorAndOpacity(TextColour);

	// Tabs and Body are created empty here and filled through the pointers further down. The
	// scroll box has the only fill slot, so it gets the height that the title, tabs and footer
	// rows leave.
	const TSharedRef<SBorder> Root =
		SNew(SBorder)
			.BorderImage(FCoreStyle::Get().GetBrush(FName(TEXT("WhiteBrush"))))
			.BorderBackgroundColor(Panel)
			.Padding(FMargin(36.0f, 24.0f))[SNew(SVerticalBox)
				+ SVerticalBox::Slot().AutoHeight()[SAssignNew(Title, STextBlock)
														.Text(ToText(TEXT("ESKARVEN  /  VELDRAN")))
														.Font(Regular(22))
														.ColorAndOpacity(Heading)]
				+ SVerticalBox::Slot().AutoHeight().Padding(0.0f,
					4.0f)[MenuText(TEXT("PROTOTIPO 0.3.14  //  INDIVIDUAL - PC  |  progreso local"), 12, Muted)]
				+ SVerticalBox::Slot().AutoHeight().Padding(0.0f, 10.0f)[SAssignNew(Tabs, SHorizontalBox)]
				+ SVerticalBox::Slot().FillHeight(
					1.0f)[SAssignNew(Scroll, SScrollBox) + SScrollBox::Slot()[SAssignNew(Body, SVerticalBox)]]
				+ SVerticalBox::Slot().AutoHeight().Padding(0.0f,
					12.0f)[MenuText(TEXT("PROTOTIPO JUGABLE  /  arte provisional  /  solo individual"), 11, Muted)]];
	const TCHAR* const TabNames[] = {TEXT("MISION"), TEXT("EQUIPO"), TEXT("FABRICA"), TEXT("OPCIONES"), TEXT("AYUDA")};
	for (int32 Tab = 0; Tab < 5; ++Tab)
	{
		// Tabs 1 and 2 are both built with TabIdle; only tab 3 has the active fill. Any difference
		// in colour between these two therefore comes from hovering.
		TSharedPtr<SButton>* Keep = Tab == 1 ? &HoveredTab : (Tab == 2 ? &IdleTab : nullptr);
		Tabs->AddSlot().AutoWidth().Padding(0.0f, 0.0f, 7.0f,
			0.0f)[MenuButton(TabNames[Tab], Tab == 3 ? TabActive : TabIdle, Keep)];
	}

	Body->AddSlot().AutoHeight().Padding(0.0f, 4.0f)[MenuText(TEXT("Ajustes confirmados y guardados."), 14, Amber)];
	// Long enough to need wrapping, and its accented letters bring glyphs beyond ASCII into the
	// picture.
	Body->AddSlot().AutoHeight().Padding(0.0f, 4.0f)[MenuText(
		TEXT(
			"HIPÓTESIS DE ADAPTACIÓN: soporte mineral del relé, organización en bastidor y conductores, activación por "
			"la captura existente, efecto visible en su indicador. No añade potencia, recursos ni reglas; el "
			"fabricante, "
			"la autonomía y la tecnología del T0 siguen siendo propuestas."),
		13, TextColour)];
	for (int32 Row = 0; Row < 3; ++Row)
	{
		static const TCHAR* const Actions[] = {TEXT("Avanzar"), TEXT("Saltar"), TEXT("Apuntar")};
		const FKey Keys[] = {EKeys::W, EKeys::SpaceBar, EKeys::RightMouseButton};
		TSharedPtr<SInputKeySelector> Selector;
		Body->AddSlot().AutoHeight().Padding(0.0f, 3.0f)[SNew(SHorizontalBox)
			+ SHorizontalBox::Slot().FillWidth(0.6f).VAlign(VAlign_Center)[MenuText(Actions[Row], 13, TextColour)]
			+ SHorizontalBox::Slot().FillWidth(0.4f)[SAssignNew(Selector, SInputKeySelector)
														 .SelectedKey(Keys[Row])
														 .TextStyle(&KeyStyle)
														 .KeySelectionText(ToText(TEXT("Pulsa tecla / ESC cancela")))]];
		// Only the last selector is kept, to be put into its waiting state for the second picture.
		if (Row == 2)
		{
			WaitingSelector = Selector;
		}
	}
	Body->AddSlot().AutoHeight().Padding(0.0f, 9.0f, 0.0f,
		0.0f)[SNew(STextBlock).Text(ToText(TEXT("General: 75%"))).Font(Regular(14))];
	Body->AddSlot().AutoHeight().Padding(0.0f, 8.0f)[SNew(SSlider).Value(0.75f).StepSize(0.05f)];
	Body->AddSlot().AutoHeight().Padding(0.0f,
		5.0f)[SNew(SEditableTextBox)
				  .HintText(ToText(TEXT("Que funciono, que no y como reproducirlo...")))
				  .Font(Regular(12))];
	Body->AddSlot().AutoHeight().Padding(0.0f, 5.0f)[SAssignNew(TypedBox, SEditableTextBox).Font(Regular(12))];
	Body->AddSlot().AutoHeight().Padding(0.0f, 5.0f)[SNew(SHorizontalBox)
		+ SHorizontalBox::Slot().FillWidth(1.0f)[MenuButton(TEXT("CONSERVAR GRAFICOS"), ButtonFill, &FocusedButton)]
		+ SHorizontalBox::Slot().FillWidth(1.0f).Padding(8.0f, 0.0f)[MenuButton(TEXT("REVERTIR AHORA"), ButtonFill)]];
	// These rows make the body taller than the scroll area, which the check for a visible scroll
	// bar depends on.
	for (int32 Row = 0; Row < 12; ++Row)
	{
		const FString Line = FString::Printf(TEXT("Fila %d de la lista: ALMACEN  |  Hierro 12  |  Cobre 4"), Row + 1);
		Body->AddSlot().AutoHeight().Padding(0.0f, 4.0f)[MenuText(Line, 13, Muted)];
	}
	Body->AddSlot().AutoHeight().Padding(0.0f, 2.0f)[SNew(SBox).HeightOverride(24.0f)[SNew(SSpacer)]];
	Application.GetGameViewport().AddViewportWidgetContent(Root, 100);

	// The first tick lays the page out. Without it the cached geometry that the clicks below aim
	// at would not be there yet.
	Engine->Tick();
	// The folder lasts as long as this object, so it is declared in the test's own scope and
	// outlives both captures.
	const FTempDirectory Temp;
	ASSERT_TRUE(Temp.IsValid());
	const FString Folder = Temp.Path();
	// The request is served by the tick that follows it, so the file is looked for only after that
	// tick. The pixels are then read from the renderer's last frame, not decoded from the PNG.
	const auto Capture = [&](const TCHAR* Name, FRenderImage& OutImage)
	{
		const FString Path = FPaths::Combine(Folder, FString(Name));
		Engine->RequestScreenshot(Path);
		Engine->Tick();
		EXPECT_TRUE(FPaths::FileExists(Path)) << Path.ToUtf8();
		EXPECT_TRUE(Renderer->CaptureLastFrame(OutImage));
		EXPECT_EQ(OutImage.Width, 1280);
		EXPECT_EQ(OutImage.Height, 720);
	};
	// Samples 5 px in from the left at half height. The buttons have 12 px of side padding, so
	// this point shows the fill and not a letter of the label.
	const auto FillOf = [](const FRenderImage& Image, const SWidget& Widget)
	{
		const FGeometry& Geometry = Widget.GetCachedGeometry();
		return PixelAt(Image, Geometry.GetAbsolutePosition() + FVector2D(5.0, Geometry.GetLocalSize().Y * 0.5));
	};
	// Half a pixel is added before the fraction is dropped, which picks the row nearest the top
	// edge: a widget at y = 100.7 is read at row 101. Ten pixels in keeps the point away from the
	// corner.
	const auto TopEdgeOf = [](const FRenderImage& Image, const SWidget& Widget)
	{ return PixelAt(Image, Widget.GetCachedGeometry().GetAbsolutePosition() + FVector2D(10.0, 0.5)); };

	// First picture: a tab under the pointer and a text box being typed in (focused: accent edge and caret).
	ASSERT_TRUE(Click(Application, CentreOf(*TypedBox)));
	ASSERT_TRUE(Application.ProcessInputEvent(TextEvent(FString(TEXT("La escala del mecha se siente bien")))));
	EXPECT_TRUE(Application.ProcessInputEvent(PointerMove(CentreOf(*HoveredTab))));
	FRenderImage Typing;
	Capture(TEXT("widget-gallery-typing-720p.png"), Typing);
	EXPECT_TRUE(Scroll->IsScrollBarVisible());
	// Text is drawn: the title's rectangle holds pixels far brighter than the panel.
	const FColor PanelPixel = PixelAt(Typing, FVector2D(8.0, 8.0));
	// The reference pixel at (8, 8) lies inside the root's 36 by 24 padding, so it shows the bare
	// panel. The margin of 300 is on the 0 to 765 scale of summed channels.
	EXPECT_GT(Brightest(Typing, Title->GetCachedGeometry()), (PanelPixel.R + PanelPixel.G + PanelPixel.B) + 300);
	// Both samples come from the same frame, at the same relative point of two tabs with the same
	// base colour.
	const FColor Hovered = FillOf(Typing, *HoveredTab);
	const FColor Idle = FillOf(Typing, *IdleTab);
	EXPECT_GT(Hovered.G, Idle.G + 10) << "hovered " << int(Hovered.G) << ", idle " << int(Idle.G);
	EXPECT_GT(TopEdgeOf(Typing, *TypedBox).G, 180) << "the focused box's accent edge";

	// Second picture: a key selector waiting for a key (amber edge, waiting text) and a focused, hovered button.
	ASSERT_TRUE(Click(Application, CentreOf(*FocusedButton)));
	EXPECT_EQ(Application.GetKeyboardFocusedWidget(), TSharedPtr<SWidget>(FocusedButton));
	ASSERT_TRUE(Click(Application, CentreOf(*WaitingSelector)));
	ASSERT_TRUE(WaitingSelector->GetIsSelectingKey());
	// The pointer leaves the selector without ending its wait and now hovers the tab that served
	// as the idle one in the first picture.
	EXPECT_TRUE(Application.ProcessInputEvent(PointerMove(CentreOf(*IdleTab))));
	FRenderImage Waiting;
	Capture(TEXT("widget-gallery-waiting-720p.png"), Waiting);
	const FColor WaitingEdge = TopEdgeOf(Waiting, *WaitingSelector);
	// High red alone would also match a white edge; the limit on blue is what tells amber apart.
	EXPECT_GT(WaitingEdge.R, 200);
	EXPECT_LT(WaitingEdge.B, 160);
	// Compares the same box across the two pictures: its green must have dropped by more than 40
	// since it lost focus.
	EXPECT_LT(TopEdgeOf(Waiting, *TypedBox).G + 40, TopEdgeOf(Typing, *TypedBox).G) << "unfocused: the plain edge";
	// The tab is measured against its own colour from the first picture, where it was not hovered.
	EXPECT_GT(FillOf(Waiting, *IdleTab).G, Idle.G + 10);
}
