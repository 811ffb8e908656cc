#pragma once

// Test support for the menu suites: the real engine in-process with the game (its game instance, a game mode of
// the game with the game's controller, pawn and HUD, the widget layer and the world's collision), a fresh save
// root per test, the renderer of -NoRender (text measured by the real fonts, no GL) or of -Offscreen (GL, for
// screenshots); scripted platform events (keys, pointer moves, clicks at a widget's centre, wheel steps, text)
// replayed through the input router exactly as the SDL pump routes them; tree helpers with the checks'
// semantics; a row dump of a vertical box; screenshots into a temporary folder (or one named for review).

#include "Collision/WorldCollision.h"
#include "Core/Array.h"
#include "Core/CommandLine.h"
#include "Core/FileHelper.h"
#include "Core/FileManager.h"
#include "Core/ManualClock.h"
#include "Core/Paths.h"
#include "Core/ScopedClockOverride.h"
#include "Core/SharedPointer.h"
#include "Core/String.h"
#include "CoreUObject/GarbageCollection.h"
#include "Engine/GameEngine.h"
#include "Engine/GameUserSettings.h"
#include "Engine/InputRouter.h"
#include "Engine/PlatformEvents.h"
#include "Engine/PlatformInputEvent.h"
#include "Engine/World.h"
#include "Render/PngCodec.h"
#include "Render/RenderImage.h"
#include "Render/RendererFactory.h"
#include "Slate/Border.h"
#include "Slate/BoxPanel.h"
#include "Slate/Button.h"
#include "Slate/ScrollBox.h"
#include "Slate/SlateApplication.h"
#include "Slate/Slider.h"
#include "Slate/TextBlock.h"
#include "Slate/VerticalBox.h"
#include "Slate/Widget.h"

#include "Korvanthel/KVModule.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/UI/KVController.h"
#include "Korvanthel/World/KVGameMode.h"
#include "Engine/Slate/SlateTestSupport.h"
#include "Game/Support/KVTestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// The game's own game mode with the game's controller, pawn and HUD named, whatever the base constructor names.
class AKVMenuTestGameMode : public AKVGameMode
{
	DECLARE_CLASS(AKVMenuTestGameMode, AKVGameMode)

public:
	AKVMenuTestGameMode();
};

namespace KVMenuTest
{
constexpr float OffsetTolerance = 1e-8f;

// Platform events queued by the test and routed at the start of the next frame, as the SDL pump does.
class FScriptedPlatformEvents final : public IPlatformEvents
{
public:
	explicit FScriptedPlatformEvents(FInputRouter& InRouter)
		: Router(InRouter)
	{
	}
	void Add(const FPlatformInputEvent& Event) { Queue.Add(Event); }
	void PumpEvents(UGameEngine& Engine) override
	{
		const TArray<FPlatformInputEvent> Events = std::move(Queue);
		Queue.Empty();
		for (const FPlatformInputEvent& Event : Events)
		{
			Router.Route(Engine, Event);
		}
	}
	int32 NumQueued() const { return Queue.Num(); }

private:
	FInputRouter& Router;
	TArray<FPlatformInputEvent> Queue;
};

using SlateTest::KeyEvent;
using SlateTest::PointerMove;

inline FPlatformInputEvent MakeSimpleEvent(EPlatformInputKind Kind)
{
	FPlatformInputEvent Event;
	Event.Kind = Kind;
	return Event;
}

using SlateTest::CentreOf;

// Tree walks ------------------------------------------------------------------------------------------------------

// Depth first, parents before children, children in index order (the count re-read after each child).
template <typename FunctionType>
void WalkWidgets(const TSharedPtr<SWidget>& Widget, FunctionType&& Visit)
{
	if (!Widget)
	{
		return;
	}
	Visit(Widget);
	const FChildren* Children = Widget->GetChildren();
	if (Children == nullptr)
	{
		return;
	}
	for (int32 Index = 0; Index < Children->Num(); ++Index)
	{
		WalkWidgets(Children->GetChildAt(Index), Visit);
	}
}

// Every text block under Widget in tree order.
template <typename FunctionType>
void WalkTextBlocks(const TSharedPtr<SWidget>& Widget, FunctionType&& Visit)
{
	WalkWidgets(Widget,
		[&Visit](const TSharedPtr<SWidget>& Each)
		{
			if (Each->GetTypeAsString() == TEXT("STextBlock"))
			{
				Visit(StaticCastSharedPtr<STextBlock>(Each));
			}
		});
}

// The texts of every text block under Widget, joined by " | ".
inline FString GatherText(const TSharedPtr<SWidget>& Widget)
{
	FString Text;
	WalkTextBlocks(Widget,
		[&Text](const TSharedPtr<STextBlock>& Block)
		{
			if (!Text.IsEmpty())
			{
				Text += TEXT(" | ");
			}
			Text += Block->GetText().ToString();
		});
	return Text;
}

// The last SButton in depth-first order whose gathered text starts with Label, ignoring case; nullptr when none.
inline TSharedPtr<SButton> FindButtonByLabel(const TSharedPtr<SWidget>& Root, const FString& Label)
{
	TSharedPtr<SButton> Found;
	WalkWidgets(Root,
		[&Found, &Label](const TSharedPtr<SWidget>& Each)
		{
			if (Each->GetTypeAsString() == TEXT("SButton")
				&& GatherText(Each).StartsWith(Label, ESearchCase::IgnoreCase))
			{
				Found = StaticCastSharedPtr<SButton>(Each);
			}
		});
	return Found;
}

// Every button label under Root in tree order.
inline std::vector<std::string> CollectButtonLabels(const TSharedPtr<SWidget>& Root)
{
	std::vector<std::string> Labels;
	WalkWidgets(Root,
		[&Labels](const TSharedPtr<SWidget>& Each)
		{
			if (Each->GetTypeAsString() == TEXT("SButton"))
			{
				Labels.push_back(GatherText(Each).ToUtf8());
			}
		});
	return Labels;
}

// Every slider under Root in tree order.
inline TArray<TSharedPtr<SSlider>> CollectSliders(const TSharedPtr<SWidget>& Root)
{
	TArray<TSharedPtr<SSlider>> Sliders;
	WalkWidgets(Root,
		[&Sliders](const TSharedPtr<SWidget>& Each)
		{
			if (Each->GetTypeAsString() == TEXT("SSlider"))
			{
				Sliders.Add(StaticCastSharedPtr<SSlider>(Each));
			}
		});
	return Sliders;
}

// The first text block under Root whose text starts with Prefix (exact case), or nullptr.
inline TSharedPtr<STextBlock> FindTextBlockStartingWith(const TSharedPtr<SWidget>& Root, const FString& Prefix)
{
	TSharedPtr<STextBlock> Found;
	WalkTextBlocks(Root,
		[&Found, &Prefix](const TSharedPtr<STextBlock>& Block)
		{
			if (!Found && Block->GetText().ToString().StartsWith(Prefix, ESearchCase::CaseSensitive))
			{
				Found = Block;
			}
		});
	return Found;
}

// Row dump ------------------------------------------------------------------------------------------------------

// One slot of a vertical box as the player sees it.
struct FMenuRow
{
	std::string Type;    // the slot widget's type name
	std::string Text;    // its gathered text
	int32 Size = 0;      // the font size of its first text block (0 without one)
	FLinearColor Colour; // a button's colour, else the first text block's colour
	FMargin Padding;     // the slot padding
	bool bFill = false;  // a fill slot
	bool bCollapsed = false;
};

inline std::vector<FMenuRow> DumpRows(const TSharedPtr<SWidget>& BoxWidget)
{
	std::vector<FMenuRow> Rows;
	if (!BoxWidget)
	{
		return Rows;
	}
	const SBoxPanel* Box = static_cast<const SBoxPanel*>(BoxWidget.Get());
	for (int32 Index = 0; Index < Box->NumSlots(); ++Index)
	{
		const SBoxPanel::FSlotBase* Slot = Box->GetSlotAt(Index);
		FMenuRow Row;
		Row.Type = Slot->Widget->GetTypeAsString().ToUtf8();
		Row.Text = GatherText(Slot->Widget.ToSharedPtr()).ToUtf8();
		Row.Padding = Slot->SlotPadding;
		Row.bFill = Slot->bFill;
		Row.bCollapsed = Slot->Widget->GetVisibility() == EVisibility::Collapsed;
		TSharedPtr<STextBlock> First;
		WalkTextBlocks(Slot->Widget.ToSharedPtr(),
			[&First](const TSharedPtr<STextBlock>& Block)
			{
				if (!First)
				{
					First = Block;
				}
			});
		if (First)
		{
			Row.Size = First->GetFont().Size;
			Row.Colour = First->GetColorAndOpacity();
		}
		if (Row.Type == "SButton")
		{
			Row.Colour = static_cast<const SButton*>(&Slot->Widget.Get())->GetButtonColorAndOpacity();
		}
		Rows.push_back(Row);
	}
	return Rows;
}

inline std::string DescribeRows(const std::vector<FMenuRow>& Rows)
{
	std::string Text;
	for (const FMenuRow& Row : Rows)
	{
		Text += Row.Type + " [" + std::to_string(Row.Size) + "] pad(" + std::to_string(Row.Padding.Left) + ","
			+ std::to_string(Row.Padding.Top) + ") " + Row.Text + "\n";
	}
	return Text;
}

inline bool SameColour(const FLinearColor& A, const FLinearColor& B)
{
	return A.R == B.R && A.G == B.G && A.B == B.B && A.A == B.A;
}

// The in-process game ---------------------------------------------------------------------------------------------

enum class EMenuRenderer : uint8
{
	NoRender,  // real font metrics, no GL
	Offscreen, // GL without a window: screenshots
};

class FKVMenuTest : public testing::Test
{
protected:
	void TearDown() override { StopGame(); }

	// Starts the game at Width x Height with ExtraSwitches on the command line (after the save root) and runs
	// Frames frames (the game mode's deferred start runs in the second).
	void StartGame(int32 Width = 1280, int32 Height = 720, EMenuRenderer Kind = EMenuRenderer::NoRender,
		const FString& ExtraSwitches = FString(), int32 Frames = 2)
	{
		KVRegisterModule();
		ASSERT_TRUE(Folder.IsValid());
		Clock.SetMonotonicNanoseconds(StartMonotonicNanoseconds);
		Clock.SetUtcUnixMilliseconds(StartUtcMilliseconds);
		ClockOverride = std::make_unique<FScopedClockOverride>(Clock);
		FCommandLine::Set(
			FString::Printf(TEXT("-KRVLSaveRoot=\"%s\" %s"), *FString::FromUtf8(Folder.NativePath()), *ExtraSwitches));
		Engine = NewObject<UGameEngine>();
		Engine->AddToRoot();
		FEngineStartupParams Params;
		Params.Options.bUnpaced = true;
		Params.Options.bNoRender = Kind == EMenuRenderer::NoRender;
		Params.Options.bOffscreen = Kind == EMenuRenderer::Offscreen;
		Params.Options.ResX = Width;
		Params.Options.ResY = Height;
		Params.GameInstanceClass = UKVGameInstance::StaticClass();
		Params.GameModeClass = AKVMenuTestGameMode::StaticClass();
		Params.Renderer = CreatePlatformRenderer(Params.Options);
		ASSERT_NE(Params.Renderer, nullptr) << "the renderer could not start";
		Params.OnWorldCreated = [this](UWorld& World) { Collision.Install(World); };
		Widgets.Install(*Engine, &Router);
		ASSERT_TRUE(Engine->Start(std::move(Params)));
		Engine->SetPlatformEvents(&Events);
		bStarted = true;
		RunFrames(Frames);
		KeepViewportSize(Width, Height);
	}

	// The deferred start applies the profile's video settings, whose size (1280 x 720 by default) replaces the
	// start size; a test that asked for another size gets it back here, so its pictures and layouts are taken at
	// the size it names.
	void KeepViewportSize(int32 Width, int32 Height)
	{
		UGameUserSettings* Settings = Engine->GetGameUserSettings();
		if (Settings == nullptr || Settings->GetScreenResolution() == FIntPoint(Width, Height))
		{
			return;
		}
		Settings->SetScreenResolution(FIntPoint(Width, Height));
		EXPECT_TRUE(Settings->ApplyResolutionSettings()) << "the renderer refused " << Width << " x " << Height;
		RunFrames(1);
	}

	void StopGame()
	{
		if (Engine == nullptr)
		{
			return;
		}
		if (bStarted)
		{
			Engine->Shutdown();
			Engine->SetPlatformEvents(nullptr);
		}
		Widgets.GetGameViewport().RemoveAllViewportWidgets();
		Widgets.Uninstall();
		Collision.Uninstall();
		Engine->RemoveFromRoot();
		Engine = nullptr;
		bStarted = false;
		FCommandLine::Reset();
		ShutdownObjectSystem();
		ClockOverride.reset();
	}

	void RunFrames(int32 Frames)
	{
		for (int32 Index = 0; Index < Frames && !Engine->IsExitRequested(); ++Index)
		{
			Engine->Tick();
		}
	}

	UWorld* World() const { return Engine->GetWorld(); }
	AKVController* Controller() const { return Cast<AKVController>(World()->GetFirstPlayerController()); }
	UKVGameInstance* Instance() const { return Cast<UKVGameInstance>(Engine->GetGameInstance()); }
	AKVGameMode* GameMode() const { return Cast<AKVGameMode>(World()->GetAuthGameMode()); }
	TSharedPtr<SWidget> Root() const { return Controller()->MenuWidget; }

	// The root vertical box of the menu (the border's content), or nullptr.
	TSharedPtr<SWidget> RootBox() const
	{
		const TSharedPtr<SWidget> Menu = Root();
		return Menu ? static_cast<SBorder*>(Menu.Get())->GetContent().ToSharedPtr() : nullptr;
	}
	// The page body's vertical box, or nullptr.
	TSharedPtr<SWidget> BodyBox() const
	{
		const TSharedPtr<SScrollBox> Scroll = Controller()->MenuScrollBox;
		return Scroll && Scroll->NumSlots() > 0 ? Scroll->GetChildren()->GetChildAt(0) : nullptr;
	}

	// Input, routed at the start of the next frame --------------------------------------------------------------
	void QueueKey(const FKey& Key, EInputEvent Type) { Events.Add(KeyEvent(Key, Type, Pointer)); }
	// A press in one frame and the release in the next.
	void TapKey(const FKey& Key)
	{
		QueueKey(Key, IE_Pressed);
		RunFrames(1);
		QueueKey(Key, IE_Released);
		RunFrames(1);
	}
	void MovePointer(const FVector2D& Position)
	{
		Pointer = Position;
		Events.Add(PointerMove(Position));
	}
	// Pointer to Position, left press and release there, one frame.
	void ClickAt(const FVector2D& Position)
	{
		MovePointer(Position);
		Events.Add(KeyEvent(EKeys::LeftMouseButton, IE_Pressed, Position));
		Events.Add(KeyEvent(EKeys::LeftMouseButton, IE_Released, Position));
		RunFrames(1);
	}
	// A click at the centre of Widget's cached geometry.
	void ClickWidget(const TSharedPtr<SWidget>& Widget)
	{
		ASSERT_TRUE(Widget) << "no widget to click";
		ClickAt(CentreOf(*Widget));
	}
	// The button found by label, clicked at its centre; false when there is none.
	bool ClickButton(const FString& Label)
	{
		TSharedPtr<SButton> Button = FindButtonByLabel(Root(), Label);
		if (Button && Button->GetCachedGeometry().GetLocalSize().X <= 0.0)
		{
			// A tree that has not been laid out yet (right after a rebuild): lay it out first.
			RunFrames(1);
			Button = FindButtonByLabel(Root(), Label);
		}
		if (!Button)
		{
			ADD_FAILURE() << "no button starting with " << Label.ToUtf8();
			return false;
		}
		if (!ScrollIntoView(*Button))
		{
			ADD_FAILURE() << "the button " << Label.ToUtf8() << " cannot be scrolled into view";
			return false;
		}
		ClickAt(CentreOf(*Button));
		return true;
	}
	// Wheels over the page body, a notch a frame, until Widget's centre lies inside the body's view, as a player
	// scrolls to a button below the fold; true at once for a widget outside the body or already shown there.
	bool ScrollIntoView(const SWidget& Widget)
	{
		const TSharedPtr<SScrollBox> Scroll = Controller()->MenuScrollBox;
		bool bInBody = false;
		WalkWidgets(Scroll, [&bInBody, &Widget](const TSharedPtr<SWidget>& Each) { bInBody |= Each.Get() == &Widget; });
		if (!bInBody)
		{
			return true;
		}
		constexpr int32 MaxNotches = 200;
		for (int32 Notch = 0; Notch < MaxNotches; ++Notch)
		{
			const FGeometry& View = Scroll->GetCachedGeometry();
			const double Top = View.GetAbsolutePosition().Y;
			const double Bottom = Top + View.GetAbsoluteSize().Y;
			const double Y = CentreOf(Widget).Y;
			if (Y > Top && Y < Bottom)
			{
				return true;
			}
			const float Before = Scroll->GetScrollOffset();
			WheelAt(CentreOf(*Scroll), Y >= Bottom ? 1 : -1);
			RunFrames(1);
			if (Scroll->GetScrollOffset() == Before)
			{
				return false;
			}
		}
		return false;
	}
	// Steps wheel notches at Position (positive scrolls down), one frame.
	void WheelAt(const FVector2D& Position, int32 Steps)
	{
		MovePointer(Position);
		const FKey Key = Steps > 0 ? EKeys::MouseScrollDown : EKeys::MouseScrollUp;
		const int32 Count = Steps > 0 ? Steps : -Steps;
		for (int32 Index = 0; Index < Count; ++Index)
		{
			Events.Add(KeyEvent(Key, IE_Pressed, Position));
			Events.Add(KeyEvent(Key, IE_Released, Position));
		}
		RunFrames(1);
	}

	// Screenshots ---------------------------------------------------------------------------------------------------
	// Captures the next frame into <folder>/<Subfolder>/<Name>.png (no subfolder when it is empty) and returns the
	// path. The folder is a temporary one of the test, removed after it, unless the environment names a folder to
	// keep the pictures in for review (KV_MENU_SCREENSHOT_DIR, made when missing); never the build tree.
	FString TakeScreenshot(const FString& Name, const TCHAR* Subfolder = TEXT(""))
	{
		const char* Keep = std::getenv("KV_MENU_SCREENSHOT_DIR");
		FString Dir = Keep != nullptr && *Keep != '\0' ? FString::FromUtf8(Keep) : ShotFolder.Path();
		if (*Subfolder != 0)
		{
			Dir = FPaths::Combine(Dir, FString(Subfolder));
		}
		EXPECT_TRUE(IFileManager::Get().MakeDirectory(Dir, true));
		const FString Path = FPaths::Combine(Dir, Name + TEXT(".png"));
		Engine->RequestScreenshot(Path);
		RunFrames(1);
		return Path;
	}
	// The decoded picture of a screenshot file (empty, with a failure, when it does not read).
	static FRenderImage ReadScreenshot(const FString& Path)
	{
		TArray<uint8> Bytes;
		EXPECT_TRUE(FFileHelper::LoadFileToArray(Bytes, Path)) << Path.ToUtf8();
		FRenderImage Image;
		EXPECT_TRUE(FPngCodec::Decode(Bytes, Image, nullptr));
		return Image;
	}

	// The platform clock of the whole test (the frame pacer, the graphics trial, the profile clock): it only moves
	// when the test moves it.
	static constexpr uint64 StartMonotonicNanoseconds = 1000ull * 1000000000ull;
	static constexpr int64 StartUtcMilliseconds = 1798761600000ll; // 2027-01-01 00:00 UTC
	FManualClock Clock;
	std::unique_ptr<FScopedClockOverride> ClockOverride;
	FKVTestFolder Folder;
	FKVTestFolder ShotFolder; // the screenshots' temporary folder, apart from the save root
	UGameEngine* Engine = nullptr;
	FInputRouter Router;
	FScriptedPlatformEvents Events{Router};
	FSlateApplication Widgets;
	FWorldCollision Collision;
	FVector2D Pointer = FVector2D(640.0, 360.0);
	bool bStarted = false;
};

// Screenshot tables ---------------------------------------------------------------------------------------------

// Each 8-bit sRGB channel of Seen within Tolerance of Expected's.
inline bool IsNearColour(const FColor& Seen, const FColor& Expected, int32 Tolerance)
{
	return std::abs(Seen.R - Expected.R) <= Tolerance && std::abs(Seen.G - Expected.G) <= Tolerance
		&& std::abs(Seen.B - Expected.B) <= Tolerance;
}

// The test name of a screenshot case: its Name with every '-' as '_'.
template <typename CaseType>
std::string ScreenshotCaseName(const testing::TestParamInfo<CaseType>& Info)
{
	std::string Name = Info.param.Name;
	for (char& Each : Name)
	{
		Each = Each == '-' ? '_' : Each;
	}
	return Name;
}

// A table of screenshot cases, each with a Name, a Width and Height in pixels and a text Scale.
template <typename CaseType>
class FKVScreenshotTable : public FKVMenuTest, public testing::WithParamInterface<CaseType>
{
protected:
	// The game started offscreen at 1280 x 720, then the viewport at the case's size and the case's text scale.
	void StartAtCaseSize()
	{
		const CaseType& Case = this->GetParam();
		StartGame(1280, 720, EMenuRenderer::Offscreen);
		ASSERT_TRUE(Engine->SetViewportSize(FViewportSize{Case.Width, Case.Height}));
		Instance()->Preferences.TextScale = Case.Scale;
	}
};
} // namespace KVMenuTest
