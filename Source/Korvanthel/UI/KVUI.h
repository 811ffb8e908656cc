#pragma once

// KVUI: the widget helpers every menu page builds its rows with, the menu's palette (linear colours named by role)
// and the menu module's two pieces of process state: the text style of the last rebuild and its text scale.
// Sizes are integer points before the text scale; a scaled size is RoundToInt(Size x scale) in float, halves up.
// Everything here runs on the game thread.

#include "Core/Array.h"
#include "Core/Function.h"
#include "Core/LinearColor.h"
#include "Core/SharedPointer.h"
#include "Core/String.h"
#include "Slate/Margin.h"
#include "Slate/TextBlockStyle.h"

class FGameViewport;
class SButton;
class STextBlock;
class SVerticalBox;
class UKVGameInstance;
struct FKVPreferences;

namespace KVUI
{
// Palette of the frame and the pages.
namespace Palette
{
constexpr FLinearColor Panel(0.015f, 0.035f, 0.045f, 0.98f);  // background of the whole menu
constexpr FLinearColor Text(0.8f, 0.89f, 0.89f, 1.0f);        // ordinary text, button labels, the text style
constexpr FLinearColor Heading(0.25f, 0.85f, 0.84f, 1.0f);    // title and page headings
constexpr FLinearColor Amber(1.0f, 0.65f, 0.24f, 1.0f);       // notice, trial banner, warnings, laboratory line
constexpr FLinearColor Muted(0.47f, 0.65f, 0.67f, 1.0f);      // build line, footer, explanatory notes
constexpr FLinearColor Alarm(1.0f, 0.3f, 0.15f, 1.0f);        // saving-blocked notice
constexpr FLinearColor Button(0.08f, 0.22f, 0.25f, 1.0f);     // ordinary buttons
constexpr FLinearColor TabActive(0.18f, 0.38f, 0.39f, 1.0f);  // the tab of the page on screen
constexpr FLinearColor TabIdle(0.06f, 0.12f, 0.15f, 1.0f);    // the other tabs
constexpr FLinearColor Deploy(0.12f, 0.4f, 0.34f, 1.0f);      // "SALIR DE EXPEDICION"
constexpr FLinearColor Abandon(0.32f, 0.13f, 0.09f, 1.0f);    // the way to the abandon confirmation
constexpr FLinearColor ConfirmLoss(0.4f, 0.12f, 0.08f, 1.0f); // "CONFIRMAR ABANDONO"
} // namespace Palette

constexpr int32 ButtonLabelSize = 12;              // points, before the text scale
constexpr float ButtonPaddingX = 12.0f;            // content padding left and right
constexpr float ButtonPaddingY = 7.0f;             // content padding top and bottom
constexpr float TextRowPaddingY = 4.0f;            // text rows: 0 left and right, 4 top and bottom
constexpr float WrapMarginPx = 96.0f;              // wrapped rows: viewport widget width minus this
constexpr float MinWrapWidthPx = 320.0f;           // ... never below this
constexpr float FallbackViewportWidthPx = 1280.0f; // without a viewport (or its widget): wraps at 1184

// The text style of the last rebuild (key selectors point at it) and its text scale (1 until the first rebuild).
// Process state written only by AKVController::RebuildMenu on the game thread; docs/menu.md says why these two
// live outside any object.
extern FTextBlockStyle GKVMenuTextStyle;
extern float GKVMenuTextScale;
// The viewport whose widget width the wrapped rows of the rebuild in progress read; nullptr outside a rebuild
// (the rows then wrap at 1184). Set for the rebuild's length by FMenuBuildScope.
extern FGameViewport* GKVMenuViewport;

// The engine defaults ("NormalText") in GKVMenuTextStyle and scale 1; called when the module starts.
void InitMenuTextStyle();
// Puts the style back to an empty text style and the scale to 1 (process exit, tests).
void DestroyMenuTextStyle();

// Makes Viewport the one wrapped rows read for the life of the object and puts the previous one back after.
class FMenuBuildScope
{
public:
	explicit FMenuBuildScope(FGameViewport* Viewport);
	~FMenuBuildScope();
	FMenuBuildScope(const FMenuBuildScope&) = delete;
	FMenuBuildScope& operator=(const FMenuBuildScope&) = delete;

private:
	FGameViewport* Previous = nullptr;
};

// RoundToInt(Size x GKVMenuTextScale) with the product in float, halves up (15 x 1.3f = 19.5f gives 20).
int32 ScaleTextSize(int32 Size);
// Size x Scale rounded the same way, for a given scale.
int32 ScaleTextSizeBy(int32 Size, float Scale);

// A text block: the default font, typeface "Regular", the scaled size, Colour, automatic wrapping to its slot.
TSharedRef<STextBlock> MakeText(const FString& Text, int32 Size, const FLinearColor& Colour);
// A button in the default style tinted Colour, content padding 12 / 7, labelled MakeText(Label, 12, text). A
// click runs OnClick and is reported handled; OnClick may rebuild the tree the button sits in.
TSharedRef<SButton> MakeButton(const FString& Label, TFunction<void()> OnClick, const FLinearColor& Colour);
// Appends an automatic-height slot, padding 0 left and right and 4 top and bottom, holding MakeText.
void AddTextRow(const TSharedPtr<SVerticalBox>& Box, const FString& Text, int32 Size, const FLinearColor& Colour);
// AddTextRow with a fixed wrap width as well: GetWrapWidth() when the row is made.
void AddWrappedTextRow(const TSharedPtr<SVerticalBox>& Box, const FString& Text, int32 Size,
	const FLinearColor& Colour);
// The wrap width of a wrapped row now: GKVMenuViewport's widget width minus 96, at least 320; 1184 without one.
float GetWrapWidth();
// Appends a button in an automatic-height slot with padding 0 left and right and PaddingY top and bottom.
void AddButtonRow(const TSharedPtr<SVerticalBox>& Box, const FString& Label, TFunction<void()> OnClick, float PaddingY,
	const FLinearColor& Colour = Palette::Button);

// Items n units apart: exactly Gap between neighbours, as leading padding on each item after the first (Index 0
// gets none). Vertical lists lead with the top edge, horizontal ones with the left edge.
FMargin GapBeforeVertical(int32 Index, float Gap);
FMargin GapBeforeHorizontal(int32 Index, float Gap);

// "Aleacion 2  |  Electronicos 3  |  ...": each resource name, a blank and its amount, for at most the six
// resources (zeros included), joined by "  |  ".
FString FormatMaterialList(const TArray<int32>& Amounts);
// "%02lld:%02lld:%02lld" of the seconds rounded up (0 when not positive or not a number); hours are not limited to
// two digits; values beyond 1e15 s (a damaged end time) are clamped before the integer conversion.
FString FormatHMS(double Seconds);
// Names[Index], or the fallback "sin datos" for an index outside the table (a damaged record never indexes out).
FString CatalogueName(const TArray<FString>& Names, int32 Index);
// (Value + 1) mod Count in 0..Count - 1, also for a stored value outside that range.
int32 NextInCycle(int32 Value, int32 Count);

// "General: 100%" (row 0, the master gain) or "Efectos: 80%" (row 1, the effects gain): "%s: %.0f%%" of the gain
// x 100. Any other row reads as the master's.
FString FormatVolumeLabel(int32 Row, const FKVPreferences& Preferences);
// Longest feedback note kept, in UTF-16 units; the note box takes no more.
constexpr int32 MaxFeedbackNoteUnits = 2000;

// "CONFIRMAR PANTALLA: %.0f s restantes. ..." with the trial's remaining monotonic seconds, never below 0.
// Empty without a game instance.
FString FormatGraphicsCountdown(const UKVGameInstance* GameInstance);
} // namespace KVUI
