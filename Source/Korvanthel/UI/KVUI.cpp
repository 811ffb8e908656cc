/*
 * Builds the menu's rows and formats its labels. The row helpers append to a box, and their text
 * goes through MakeText, which fixes the font size from the global text scale at creation, so the
 * scale must be set before rows are made. Wrapped rows also read the viewport installed by
 * FMenuBuildScope, so they need to be built while that scope is alive.
 */
#include "Korvanthel/UI/KVUI.h"

#include "Core/PlatformTime.h"
#include "Core/Text.h"
#include "Slate/Button.h"
#include "Slate/CoreStyle.h"
#include "Slate/GameViewport.h"
#include "Slate/TextBlock.h"
#include "Slate/VerticalBox.h"
#include "Slate/Viewport.h"

#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Persistence/KVGameInstance.h"

#include <cmath>

FTextBlockStyle KVUI::GKVMenuTextStyle;
float KVUI::GKVMenuTextScale = 1.0f;
FGameViewport* KVUI::GKVMenuViewport = nullptr;

namespace
{
const FName RegularTypeface(TEXT("Regular"));
} // namespace

void KVUI::InitMenuTextStyle()
{
	GKVMenuTextStyle = FCoreStyle::Get().GetWidgetStyle<FTextBlockStyle>(FName(TEXT("NormalText")));
	GKVMenuTextScale = 1.0f;
}

void KVUI::DestroyMenuTextStyle()
{
	GKVMenuTextStyle = FTextBlockStyle();
	GKVMenuTextScale = 1.0f;
}

// Previous is captured in the initialiser list, before the body overwrites the global, which lets
// scopes nest: each one restores what it found.
KVUI::FMenuBuildScope::FMenuBuildScope(FGameViewport* Viewport)
	: Previous(GKVMenuViewport)
{
	GKVMenuViewport = Viewport;
}

KVUI::FMenuBuildScope::~FMenuBuildScope()
{
	GKVMenuViewport = Previous;
}

int32 KVUI::ScaleTextSizeBy(int32 Size, float Scale)
{
	// The product stays in float: 15 x 1.3f is 19.5f and rounds to 20, where the double product would give 19.
	const float Scaled = static_cast<float>(Size) * Scale;
	// A NaN or infinite product has no defined integer conversion, so the unscaled size stands in.
	if (!std::isfinite(Scaled))
	{
		return Size;
	}
	// Adding a half before floor rounds to nearest: 13.4 becomes 13.9 and gives 13, while 13.5
	// becomes 14.0 and gives 14.
	return static_cast<int32>(std::floor(Scaled + 0.5f));
}

int32 KVUI::ScaleTextSize(int32 Size)
{
	return ScaleTextSizeBy(Size, GKVMenuTextScale);
}

TSharedRef<STextBlock> KVUI::MakeText(const FString& Text, int32 Size, const FLinearColor& Colour)
{
	return SNew(STextBlock)
		.Text(FText::FromString(Text))
		.Font(FCoreStyle::GetDefaultFontStyle(RegularTypeface, ScaleTextSize(Size)))
		.ColorAndOpacity(Colour)
		.AutoWrapText(true);
}

TSharedRef<SButton> KVUI::MakeButton(const FString& Label, TFunction<void()> OnClick, const FLinearColor& Colour)
{
	return SNew(SButton)
		.ButtonColorAndOpacity(Colour)
		.ContentPadding(FMargin(ButtonPaddingX, ButtonPaddingY))
		.OnClicked(
			[Action = std::move(OnClick)]()
			{
				// An empty OnClick must not be called; such a button still consumes the click.
				if (Action)
				{
					Action();
				}
				return FReply::Handled();
			})[MakeText(Label, ButtonLabelSize, Palette::Text)];
}

void KVUI::AddTextRow(const TSharedPtr<SVerticalBox>& Box, const FString& Text, int32 Size, const FLinearColor& Colour)
{
	if (!Box)
	{
		return;
	}
	Box->AddSlot().AutoHeight().Padding(0.0f, TextRowPaddingY)[MakeText(Text, Size, Colour)];
}

float KVUI::GetWrapWidth()
{
	float Width = FallbackViewportWidthPx;
	if (GKVMenuViewport != nullptr)
	{
		if (const TSharedPtr<SViewport> Widget = GKVMenuViewport->GetGameViewportWidget())
		{
			Width = static_cast<float>(Widget->GetCachedGeometry().GetLocalSize().X);
		}
	}
	const float Wrap = Width - WrapMarginPx;
	// A widget 1000 wide wraps at 904; one 400 wide would give 304 and is raised to 320. A NaN
	// width fails the comparison and also gives 320.
	return Wrap > MinWrapWidthPx ? Wrap : MinWrapWidthPx;
}

void KVUI::AddWrappedTextRow(const TSharedPtr<SVerticalBox>& Box, const FString& Text, int32 Size,
	const FLinearColor& Colour)
{
	if (!Box)
	{
		return;
	}
	const TSharedRef<STextBlock> Block = MakeText(Text, Size, Colour);
	// The width is read once here, so a later viewport resize does not change this row's fixed
	// wrap until the row is rebuilt.
	Block->SetWrapTextAt(GetWrapWidth());
	Box->AddSlot().AutoHeight().Padding(0.0f, TextRowPaddingY)[Block];
}

void KVUI::AddButtonRow(const TSharedPtr<SVerticalBox>& Box, const FString& Label, TFunction<void()> OnClick,
	float PaddingY, const FLinearColor& Colour)
{
	if (!Box)
	{
		return;
	}
	Box->AddSlot().AutoHeight().Padding(0.0f, PaddingY)[MakeButton(Label, std::move(OnClick), Colour)];
}

FMargin KVUI::GapBeforeVertical(int32 Index, float Gap)
{
	// Three items with a gap of 8 get 0, 8 and 8, so no space is left before the first or after
	// the last.
	return FMargin(0.0f, Index > 0 ? Gap : 0.0f, 0.0f, 0.0f);
}

FMargin KVUI::GapBeforeHorizontal(int32 Index, float Gap)
{
	return FMargin(Index > 0 ? Gap : 0.0f, 0.0f, 0.0f, 0.0f);
}

FString KVUI::FormatGraphicsCountdown(const UKVGameInstance* GameInstance)
{
	if (GameInstance == nullptr)
	{
		return FString();
	}
	double Remaining = GameInstance->GraphicsTrialDeadline - FPlatformTime::Seconds();
	// Written as a negated test so that NaN becomes 0 too, as an expired deadline does.
	if (!(Remaining > 0.0))
	{
		Remaining = 0.0;
	}
	return FString::Printf(
		TEXT("CONFIRMAR PANTALLA: %.0f s restantes. Sin confirmar se restaura; tambien tras cerrar."), Remaining);
}

FString KVUI::FormatMaterialList(const TArray<int32>& Amounts)
{
	const TArray<FString>& Names = GetResourceNames();
	FString Text;
	// The shorter length bounds the loop, so surplus amounts without a name, or names without an
	// amount, are left out.
	const int32 Count = Amounts.Num() < Names.Num() ? Amounts.Num() : Names.Num();
	for (int32 Index = 0; Index < Count; ++Index)
	{
		if (Index > 0)
		{
			Text += TEXT("  |  ");
		}
		Text += FString::Printf(TEXT("%s %d"), *Names[Index], Amounts[Index]);
	}
	return Text;
}

FString KVUI::CatalogueName(const TArray<FString>& Names, int32 Index)
{
	return Names.IsValidIndex(Index) ? Names[Index] : FString(TEXT("sin datos"));
}

int32 KVUI::NextInCycle(int32 Value, int32 Count)
{
	if (Count <= 0)
	{
		return 0;
	}
	// The remainder keeps the sign of Value in C++, so Count is added and the remainder taken
	// again. With Count 4, -1 becomes 3 and the result is 0; 9 becomes 1 and the result is 2.
	const int32 Current = ((Value % Count) + Count) % Count;
	return (Current + 1) % Count;
}
