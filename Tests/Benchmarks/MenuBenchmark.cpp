// The menu's costs on the real engine in-process (-NoRender: real font metrics, no GL): a rebuild plus the first
// layout of a 300-row page, a steady frame with that page open and one in which it scrolled, and a rebuild plus
// first layout of EQUIPO on a large arsenal (44 pieces, 256 mod copies, technical details, slot 19), and of
// FABRICA on a long factory history (2,048 closed and 5 open orders).

#include "Collision/WorldCollision.h"
#include "Core/CommandLine.h"
#include "Core/Guid.h"
#include "CoreUObject/GarbageCollection.h"
#include "Engine/GameEngine.h"
#include "Engine/World.h"
#include "Render/RendererFactory.h"
#include "Slate/ScrollBox.h"
#include "Slate/SlateApplication.h"
#include "Slate/VerticalBox.h"

#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/KVModule.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/UI/KVController.h"
#include "Korvanthel/UI/KVUI.h"
#include "Korvanthel/World/KVGameMode.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
constexpr int32 StubPageRows = 300;
constexpr int32 LargeArsenalMods = 256;
constexpr int32 FactoryClosedOrders = 2048;
constexpr int32 FactoryOpenOrders = 5;

// The game started on a fresh save root with the menu open, torn down after.
class FMenuGame
{
public:
	FMenuGame()
	{
		KVRegisterModule();
		Root = std::filesystem::temp_directory_path() / ("kv-menu-bench-" + std::to_string(getpid()));
		std::filesystem::create_directories(Root);
		FCommandLine::Set(FString::Printf(TEXT("-KRVLSaveRoot=\"%s\""), *FString::FromUtf8(Root.string())));
		Engine = NewObject<UGameEngine>();
		Engine->AddToRoot();
		FEngineStartupParams Params;
		Params.Options.bUnpaced = true;
		Params.Options.bNoRender = true;
		Params.GameInstanceClass = UKVGameInstance::StaticClass();
		Params.GameModeClass = AKVGameMode::StaticClass();
		Params.Renderer = CreatePlatformRenderer(Params.Options);
		Params.OnWorldCreated = [this](UWorld& World) { Collision.Install(World); };
		Widgets.Install(*Engine, nullptr);
		bStarted = Engine->Start(std::move(Params));
		for (int32 Frame = 0; Frame < 3 && bStarted; ++Frame)
		{
			Engine->Tick();
		}
	}
	~FMenuGame()
	{
		if (bStarted)
		{
			Engine->Shutdown();
		}
		Widgets.GetGameViewport().RemoveAllViewportWidgets();
		Widgets.Uninstall();
		Collision.Uninstall();
		Engine->RemoveFromRoot();
		FCommandLine::Reset();
		ShutdownObjectSystem();
		std::error_code Ignored;
		std::filesystem::remove_all(Root, Ignored);
	}

	AKVController* Controller() const { return Cast<AKVController>(Engine->GetWorld()->GetFirstPlayerController()); }
	UKVGameInstance* Instance() const { return Cast<UKVGameInstance>(Engine->GetGameInstance()); }
	std::filesystem::path Root;
	UGameEngine* Engine = nullptr;
	FSlateApplication Widgets;
	FWorldCollision Collision;
	bool bStarted = false;
};

// True when the game started; else the benchmark is skipped with the reason.
bool StartedOrSkipped(const FMenuGame& Game, benchmark::State& State)
{
	if (!Game.bStarted)
	{
		State.SkipWithError("the game did not start");
	}
	return Game.bStarted;
}

// Each iteration: Page rebuilt whole, then one frame (its first layout).
void MeasureRebuildAndFirstFrame(FMenuGame& Game, const TCHAR* Page, benchmark::State& State)
{
	AKVController& Controller = *Game.Controller();
	Controller.OpenMenu(Page);
	for (auto _ : State)
	{
		Controller.RebuildMenu();
		Game.Engine->Tick();
		benchmark::DoNotOptimize(Controller.MenuWidget.Get());
	}
}

// 300 text rows in the body of the tree just rebuilt: the page a long report or list makes.
void AddStubRows(AKVController& Controller)
{
	const TSharedPtr<SWidget> Body = Controller.MenuScrollBox->GetChildren()->GetChildAt(0);
	const TSharedPtr<SVerticalBox> Box = StaticCastSharedPtr<SVerticalBox>(Body);
	for (int32 Row = 0; Row < StubPageRows; ++Row)
	{
		KVUI::AddTextRow(Box, FString::Printf(TEXT("Fila %d de la pagina de prueba: texto de una linea"), Row), 13,
			KVUI::Palette::Text);
	}
}

void BM_Menu_RebuildAndFirstLayout300Rows(benchmark::State& State)
{
	FMenuGame Game;
	if (!StartedOrSkipped(Game, State))
	{
		return;
	}
	AKVController& Controller = *Game.Controller();
	Controller.OpenMenu(TEXT("AYUDA"));
	for (auto _ : State)
	{
		Controller.RebuildMenu();
		AddStubRows(Controller);
		Game.Engine->Tick();
		benchmark::DoNotOptimize(Controller.MenuWidget.Get());
	}
}
BENCHMARK(BM_Menu_RebuildAndFirstLayout300Rows)->Unit(benchmark::kMillisecond);

// The menu open on a page of 300 stub rows, laid out once; nullptr (the benchmark skipped) when the game did not
// start.
AKVController* OpenStubPage(FMenuGame& Game, benchmark::State& State)
{
	if (!StartedOrSkipped(Game, State))
	{
		return nullptr;
	}
	AKVController* Controller = Game.Controller();
	Controller->OpenMenu(TEXT("AYUDA"));
	AddStubRows(*Controller);
	Game.Engine->Tick();
	return Controller;
}

void BM_Menu_SteadyFrameWith300RowsOpen(benchmark::State& State)
{
	FMenuGame Game;
	if (OpenStubPage(Game, State) == nullptr)
	{
		return;
	}
	for (auto _ : State)
	{
		Game.Engine->Tick();
	}
}
BENCHMARK(BM_Menu_SteadyFrameWith300RowsOpen)->Unit(benchmark::kMicrosecond);

// The same page with its scroll offset moved before every frame, as on a wheel notch: each frame lays the whole
// tree out again (the cost of any frame in which something shown changed).
void BM_Menu_ScrolledFrameWith300RowsOpen(benchmark::State& State)
{
	FMenuGame Game;
	AKVController* Controller = OpenStubPage(Game, State);
	if (Controller == nullptr)
	{
		return;
	}
	float Offset = 0.0f;
	for (auto _ : State)
	{
		Offset = Offset == 0.0f ? SScrollBox::WheelStepPx : 0.0f;
		Controller->MenuScrollBox->SetScrollOffset(Offset);
		Game.Engine->Tick();
	}
}
BENCHMARK(BM_Menu_ScrolledFrameWith300RowsOpen)->Unit(benchmark::kMicrosecond);

// The baseline of the frame above: the same game with the menu closed.
void BM_Menu_SteadyFrameMenuClosed(benchmark::State& State)
{
	FMenuGame Game;
	if (!StartedOrSkipped(Game, State))
	{
		return;
	}
	Game.Controller()->CloseMenu();
	Game.Engine->Tick();
	for (auto _ : State)
	{
		Game.Engine->Tick();
	}
}
BENCHMARK(BM_Menu_SteadyFrameMenuClosed)->Unit(benchmark::kMicrosecond);

void BM_Menu_EquipoRebuildLargeArsenal(benchmark::State& State)
{
	FMenuGame Game;
	if (!StartedOrSkipped(Game, State))
	{
		return;
	}
	UKVGameInstance& GI = *Game.Instance();
	UKVProfile& Profile = *GI.Profile;
	Profile.Pieces.Empty();
	for (int32 Design = 0; Design < GetPieceDesigns().Num(); ++Design)
	{
		FKVPiece Piece;
		Piece.Id = FGuid::NewGuid();
		Piece.Design = Design;
		Profile.Pieces.Add(Piece);
		if (Design < EKVBodySlot::Num && Profile.Loadout.Slots.IsValidIndex(Design))
		{
			Profile.Loadout.Slots[Design].PieceId = Piece.Id;
		}
	}
	Profile.Mods.Empty();
	for (int32 Index = 0; Index < LargeArsenalMods; ++Index)
	{
		FKVModCopy Copy;
		Copy.Id = FGuid::NewGuid();
		Copy.Kind = Index % GetModDesigns().Num();
		Profile.Mods.Add(Copy);
	}
	GI.bShowTechnicalDetails = true;
	GI.SelectedSlot = EKVBodySlot::HandLeft;
	MeasureRebuildAndFirstFrame(Game, TEXT("EQUIPO"), State);
}
BENCHMARK(BM_Menu_EquipoRebuildLargeArsenal)->Unit(benchmark::kMillisecond);

// FABRICA on a long factory history: 2,048 closed orders (delivered and cancelled, never listed but walked at
// every rebuild) and five open ones, with the laboratory button and the whole recipe list.
void BM_Menu_FabricaRebuildLongOrderHistory(benchmark::State& State)
{
	FMenuGame Game;
	if (!StartedOrSkipped(Game, State))
	{
		return;
	}
	UKVGameInstance& GI = *Game.Instance();
	UKVProfile& Profile = *GI.Profile;
	const double Now = GI.GetProfileClock();
	const int32 Specials = GetPieceDesigns().Num() - EKVPieceDesign::FirstSpecial;
	Profile.Orders.Empty();
	for (int32 Index = 0; Index < FactoryClosedOrders + FactoryOpenOrders; ++Index)
	{
		const bool bClosed = Index < FactoryClosedOrders;
		FKVOrder Order;
		Order.Id = FGuid::NewGuid();
		Order.Design = EKVPieceDesign::FirstSpecial + Index % Specials;
		Order.StartUtc = Now - 3600.0;
		Order.EndUtc = bClosed ? Now - 60.0 : Now + 600.0 * (Index - FactoryClosedOrders);
		Order.Cost = {10, 5, 0, 0, 0, 0};
		Order.Delivered = bClosed && Index % 2 == 0;
		Order.Cancelled = bClosed && Index % 2 == 1;
		Profile.Orders.Add(Order);
	}
	GI.bQaProfile = true;
	MeasureRebuildAndFirstFrame(Game, TEXT("FABRICA"), State);
}
BENCHMARK(BM_Menu_FabricaRebuildLongOrderHistory)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
