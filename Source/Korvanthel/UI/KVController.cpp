/*
 * Shows, rebuilds and removes the game menu, one Slate tree laid over the game viewport. The page
 * name lives on the game instance: opening the menu or clicking a tab stores it there, then the
 * rebuild reads it, discards the old tree and builds a new one from the current state. The frame,
 * alarm and notice rows are made here, and KVMenuPages fills the rest of the body. Scroll
 * positions outlive the trees because each rebuild saves the outgoing offset before it changes the
 * scroll key.
 */
#include "Korvanthel/UI/KVController.h"

#include "Core/Text.h"
#include "CoreUObject/Reflection.h"
#include "CoreUObject/WeakObjectPtr.h"
#include "Engine/World.h"
#include "Slate/Border.h"
#include "Slate/Button.h"
#include "Slate/CoreStyle.h"
#include "Slate/GameViewport.h"
#include "Slate/HorizontalBox.h"
#include "Slate/ScrollBox.h"
#include "Slate/SlateApplication.h"
#include "Slate/TextBlock.h"
#include "Slate/VerticalBox.h"

#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Data/KVMechStats.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/UI/KVMenuPages.h"
#include "Korvanthel/UI/KVUI.h"
#include "Korvanthel/World/KVGameMode.h"

BEGIN_CLASS(AKVController, "/Script/Korvanthel")
END_CLASS()

namespace
{
using namespace KVUI;

constexpr int32 MenuZOrder = 100;
constexpr float RootPaddingX = 36.0f;
constexpr float RootPaddingY = 24.0f;
constexpr float BuildLinePaddingY = 4.0f;
constexpr float TabBarPaddingY = 10.0f;
constexpr float TabGapRight = 7.0f;
constexpr float NoticePaddingY = 4.0f;
constexpr float BannerPaddingY = 4.0f;
constexpr float FooterPaddingY = 12.0f;
constexpr int32 TitleSize = 22;
constexpr int32 BuildLineSize = 12;
constexpr int32 BannerSize = 14; // not scaled: the countdown keeps its size at every text scale
constexpr int32 NoticeSize = 14;
constexpr int32 SaveBlockedSize = 16;
constexpr int32 FooterSize = 11;
constexpr int32 MenuTextStyleSize = 12;

// Each label is also the page name its button stores in MenuPage, so changing a text here changes
// which page is requested.
const TCHAR* const TabNames[] = {TEXT("MISION"), TEXT("EQUIPO"), TEXT("FABRICA"), TEXT("OPCIONES"), TEXT("AYUDA"),
	TEXT("OBJETIVO")};

const FName RegularTypeface(TEXT("Regular"));

// The map key of a scroll key: TMap compares exactly, so keys are stored upper-cased.
FString FoldScrollKey(const FString& Key)
{
	return Key.ToUpper();
}
} // namespace

AKVController::AKVController()
{
	PrimaryActorTick.bCanEverTick = true;
	PrimaryActorTick.bTickEvenWhenPaused = true;
	bShouldPerformFullTickWhenPaused = true;
}

void AKVController::OpenMenu(const FString& Page)
{
	if (UKVGameInstance* GameInstance = Cast<UKVGameInstance>(GetGameInstance()))
	{
		// Stored before the rebuild below, which takes the page from the game instance and not
		// from a parameter.
		GameInstance->MenuPage = Page;
	}
	bShowMouseCursor = true;
	bMenuOpen = true;
	FlushPressedKeys();
	(void)SetPause(true);
	RebuildMenu();
	// Must follow the rebuild, which replaces MenuWidget; set earlier, the focus would go to the
	// tree being discarded.
	SetInputMode(FInputModeGameAndUI().SetWidgetToFocus(MenuWidget));
}

void AKVController::CloseMenu()
{
	const UKVGameInstance* GameInstance = Cast<UKVGameInstance>(GetGameInstance());
	// Only a blocked save holds the menu open; without a game instance it still closes.
	if (GameInstance != nullptr && GameInstance->bSaveBlocked)
	{
		return;
	}
	if (MenuWidget)
	{
		if (FGameViewport* Viewport = FSlateApplication::FindGameViewport(GetWorld()))
		{
			Viewport->RemoveViewportWidgetContent(MenuWidget.ToSharedRef());
		}
		MenuWidget.Reset();
	}
	bShowMouseCursor = false;
	bMenuOpen = false;
	(void)SetPause(false);
	SetInputMode(FInputModeGameOnly());
	FlushPressedKeys();
}

std::optional<float> AKVController::FindScrollOffset(const FString& Key) const
{
	if (const float* Offset = ScrollOffsets.Find(FoldScrollKey(Key)))
	{
		return *Offset;
	}
	return std::nullopt;
}

void AKVController::BuildFrameHeader(const TSharedRef<SVerticalBox>& Root, const UKVGameInstance& GameInstance)
{
	Root->AddSlot().AutoHeight()[MakeText(FString(TEXT("ESKARVEN  /  VELDRAN")), TitleSize, Palette::Heading)];
	const FString BuildLine = GameInstance.bQaProfile
		? FString(TEXT("PROTOTIPO 0.3.14  //  LABORATORIO: perfil aislado, recursos y reloj de prueba"))
		: FString(TEXT("PROTOTIPO 0.3.14  //  INDIVIDUAL - PC  |  progreso local"));
	Root->AddSlot().AutoHeight().Padding(0.0f, BuildLinePaddingY)[MakeText(BuildLine, BuildLineSize,
		GameInstance.bQaProfile ? Palette::Amber : Palette::Muted)];

	const TSharedRef<SHorizontalBox> Tabs = SNew(SHorizontalBox);
	// The click handlers live in the Slate tree, which does not keep this controller alive, so
	// they hold it weakly and do nothing once it is gone.
	const TWeakObjectPtr<AKVController> WeakThis(this);
	for (const TCHAR* Tab : TabNames)
	{
		const FString TabName(Tab);
		// A page without a tab of its own, such as "INFORME", leaves every tab idle.
		const bool bActive = GameInstance.MenuPage.Equals(TabName, ESearchCase::IgnoreCase);
		Tabs->AddSlot().AutoWidth().Padding(0.0f, 0.0f, TabGapRight, 0.0f)[MakeButton(
			TabName,
			[WeakThis, TabName]()
			{
				AKVController* Controller = WeakThis.Get();
				UKVGameInstance* Instance =
					Controller != nullptr ? Cast<UKVGameInstance>(Controller->GetGameInstance()) : nullptr;
				if (Instance == nullptr)
				{
					return;
				}
				Instance->MenuPage = TabName;
				Instance->Notice.Empty();
				Controller->RebuildMenu();
			},
			bActive ? Palette::TabActive : Palette::TabIdle)];
	}
	Root->AddSlot().AutoHeight().Padding(0.0f, TabBarPaddingY)[Tabs];
}

void AKVController::BuildTrialBanner(const TSharedRef<SVerticalBox>& Root, UKVGameInstance& GameInstance)
{
	const TWeakObjectPtr<UKVGameInstance> WeakInstance(&GameInstance);
	const TWeakObjectPtr<AKVController> WeakThis(this);
	const TSharedRef<STextBlock> Countdown =
		SNew(STextBlock)
			.Text(TAttribute<FText>(
				[WeakInstance]() { return FText::FromString(FormatGraphicsCountdown(WeakInstance.Get())); }))
			.Font(FCoreStyle::GetDefaultFontStyle(RegularTypeface, BannerSize))
			.ColorAndOpacity(Palette::Amber)
			.AutoWrapText(true);
	Root->InsertSlot(3).AutoHeight().Padding(0.0f, BannerPaddingY)[Countdown];

	const TSharedRef<SHorizontalBox> Buttons = SNew(SHorizontalBox);
	Buttons->AddSlot().FillWidth(1.0f)[MakeButton(
		FString(TEXT("CONSERVAR GRAFICOS")),
		[WeakThis, WeakInstance]()
		{
			UKVGameInstance* Instance = WeakInstance.Get();
			if (Instance != nullptr)
			{
				(void)Instance->ConfirmGraphics();
			}
			// Rebuilds whatever the confirmation returned; the banner disappears only if the trial
			// is no longer active by then.
			if (AKVController* Controller = WeakThis.Get())
			{
				Controller->RebuildMenu();
			}
		},
		Palette::Button)];
	Buttons->AddSlot().FillWidth(1.0f)[MakeButton(
		FString(TEXT("REVERTIR AHORA")),
		[WeakThis, WeakInstance]()
		{
			if (UKVGameInstance* Instance = WeakInstance.Get())
			{
				Instance->RevertGraphics();
			}
			if (AKVController* Controller = WeakThis.Get())
			{
				Controller->RebuildMenu();
			}
		},
		Palette::Button)];
	Root->InsertSlot(4).AutoHeight()[Buttons];
}

void AKVController::RebuildMenu()
{
	UWorld* World = GetWorld();
	UKVGameInstance* GameInstance = Cast<UKVGameInstance>(GetGameInstance());
	AKVGameMode* GameMode = World != nullptr ? Cast<AKVGameMode>(World->GetAuthGameMode()) : nullptr;
	FGameViewport* Viewport = FSlateApplication::FindGameViewport(World);
	if (GameInstance == nullptr || GameMode == nullptr || Viewport == nullptr)
	{
		return;
	}
	++RebuildCount;
	const FMenuBuildScope BuildScope(Viewport);

	// ScrollKey still names the outgoing body here. Going from slot 3 to slot 4 of EQUIPO saves
	// the offset under "EQUIPO/3" before the key becomes "EQUIPO/4"; saving after that change
	// would file it under the wrong body.
	if (MenuScrollBox)
	{
		ScrollOffsets.Add(FoldScrollKey(ScrollKey), MenuScrollBox->GetScrollOffset());
	}
	const FString& Page = GameInstance->MenuPage;
	// Each EQUIPO slot and each OPCIONES tab remembers its own offset; other pages use 0.
	int32 SubKey = 0;
	if (Page.Equals(TEXT("EQUIPO"), ESearchCase::IgnoreCase))
	{
		SubKey = GameInstance->SelectedSlot;
	}
	else if (Page.Equals(TEXT("OPCIONES"), ESearchCase::IgnoreCase))
	{
		SubKey = GameInstance->OptionsTab;
	}
	ScrollKey = FString::Printf(TEXT("%s/%d"), *Page, SubKey);

	// The text scale and style are shared globals, refreshed on each rebuild before the first
	// widget of the new tree is made.
	GKVMenuTextScale = GameInstance->Preferences.TextScale;
	GKVMenuTextStyle = FCoreStyle::Get().GetWidgetStyle<FTextBlockStyle>(FName(TEXT("NormalText")));
	GKVMenuTextStyle.SetFont(FCoreStyle::GetDefaultFontStyle(RegularTypeface, ScaleTextSize(MenuTextStyleSize)));
	GKVMenuTextStyle.SetColorAndOpacity(Palette::Text);

	// The old tree has to leave the viewport before MenuWidget is reassigned, or the reference
	// needed to remove it would be lost and it would stay on screen.
	if (MenuWidget)
	{
		Viewport->RemoveViewportWidgetContent(MenuWidget.ToSharedRef());
	}

	const TSharedRef<SVerticalBox> Root = SNew(SVerticalBox);
	const TSharedRef<SVerticalBox> Body = SNew(SVerticalBox);
	TSharedPtr<SScrollBox> Scroll;
	MenuWidget = SNew(SBorder)
					 .BorderImage(FCoreStyle::Get().GetBrush(FName(TEXT("WhiteBrush"))))
					 .BorderBackgroundColor(Palette::Panel)
					 .Padding(FMargin(RootPaddingX, RootPaddingY))[Root];
	BuildFrameHeader(Root, *GameInstance);
	// Only the body scrolls. It takes the remaining height, so the frame header above and the
	// footer added later stay in view.
	Root->AddSlot().FillHeight(1.0f)[SAssignNew(Scroll, SScrollBox) + SScrollBox::Slot()[Body]];
	MenuScrollBox = Scroll;

	if (GameInstance->bGraphicsTrialActive)
	{
		BuildTrialBanner(Root, *GameInstance);
	}

	UKVProfile* Profile = GameInstance->Profile.Get();
	const bool bRunActive = Profile != nullptr && Profile->Run.Active;
	// Without a profile the pages get default stats, no active run and a null Profile.
	const FKVMechStats Stats = Profile != nullptr ? ComputeMechStats(Profile->Loadout, Profile->Mods) : FKVMechStats();

	// CloseMenu refuses to close while this flag is set, so the first row of the body tells the
	// player why and where the save folder is.
	if (GameInstance->bSaveBlocked)
	{
		AddTextRow(Body, GameInstance->SaveError + TEXT("\nRuta: ") + GameInstance->SaveDir, SaveBlockedSize,
			Palette::Alarm);
	}

	const TWeakObjectPtr<UKVGameInstance> WeakInstance(GameInstance);
	// Text and visibility are bound to the live notice, so a handler that sets one without
	// rebuilding still gets it shown.
	const TSharedRef<STextBlock> NoticeLine =
		SNew(STextBlock)
			.Text(TAttribute<FText>(
				[WeakInstance]()
				{
					const UKVGameInstance* Instance = WeakInstance.Get();
					return FText::FromString(Instance != nullptr ? Instance->Notice : FString());
				}))
			.Font(FCoreStyle::GetDefaultFontStyle(RegularTypeface, ScaleTextSize(NoticeSize)))
			.ColorAndOpacity(Palette::Amber)
			.AutoWrapText(true);
	NoticeLine->SetVisibility(TAttribute<EVisibility>(
		[WeakInstance]()
		{
			const UKVGameInstance* Instance = WeakInstance.Get();
			// Collapsed takes no layout space, so an empty notice leaves no gap above the page.
			return Instance != nullptr && !Instance->Notice.IsEmpty() ? EVisibility::Visible : EVisibility::Collapsed;
		}));
	Body->AddSlot().AutoHeight().Padding(0.0f, NoticePaddingY)[NoticeLine];

	const FKVMenuPageContext Context{*this, Body, *GameInstance, *GameMode, Profile, bRunActive, Stats};
	KVMenuPages::BuildPage(Page, Context);

	Root->AddSlot().AutoHeight().Padding(0.0f, FooterPaddingY)[MakeText(
		FString(TEXT("PROTOTIPO JUGABLE  /  arte provisional  /  solo individual  /  sin cambios de build durante la "
					 "mision")),
		FooterSize, Palette::Muted)];

	// ScrollKey and MenuScrollBox now belong to the new tree. Rebuilding the same page finds the
	// offset saved at the start of this call; a body seen for the first time starts at the top.
	const std::optional<float> Offset = FindScrollOffset(ScrollKey);
	MenuScrollBox->SetScrollOffset(Offset.has_value() ? *Offset : 0.0f);
	Viewport->AddViewportWidgetContent(MenuWidget.ToSharedRef(), MenuZOrder);
}

void AKVController::Tick(float DeltaSeconds)
{
	APlayerController::Tick(DeltaSeconds);
	UKVGameInstance* GameInstance = Cast<UKVGameInstance>(GetGameInstance());
	// The trial is ticked before bMenuOpen is tested, so it also runs out with the menu closed.
	// Swapping the two operands would stop its expiry whenever the menu is hidden.
	if (GameInstance != nullptr && GameInstance->TickGraphicsTrial() && bMenuOpen)
	{
		RebuildMenu();
	}
}

void AKVController::FlushPressedKeys()
{
	APlayerController::FlushPressedKeys();
	// With no pawn, or one of another class, only the base flush happens.
	if (AKVPawn* Mech = Cast<AKVPawn>(GetPawn()))
	{
		Mech->ClearControls();
	}
}

bool AKVController::FlushKeysOnFocusChange() const
{
	return true;
}

void AKVController::EndPlay(EEndPlayReason Reason)
{
	// Removes the tree directly because CloseMenu returns early while saving is blocked, which
	// would leave the menu on the viewport after this controller has ended.
	if (MenuWidget)
	{
		if (FGameViewport* Viewport = FSlateApplication::FindGameViewport(GetWorld()))
		{
			Viewport->RemoveViewportWidgetContent(MenuWidget.ToSharedRef());
		}
		MenuWidget.Reset();
	}
	APlayerController::EndPlay(Reason);
}
