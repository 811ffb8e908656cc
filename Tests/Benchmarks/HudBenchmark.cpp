// The HUD's draw on the recording canvas (real font metrics, no GL) at 1280 x 720, in an expedition on seed 73129
// whose enemies, props and shots are replaced by a known load: 0, 12 or 60 enemies within 8 H of the mech and in
// front of its camera, 2 props and 20 shots. Caches are warmed by a few draws first; the counters report the text
// cache's hits and misses per draw, so a cache that stops hitting shows here.

#include "Engine/CameraComponent.h"
#include "Engine/Canvas.h"
#include "Engine/World.h"
#include "Render/RecordingCanvas.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProjectile.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/UI/KVController.h"
#include "Korvanthel/UI/KVHUD.h"
#include "Korvanthel/World/KVGameMode.h"

#include "KVPlayFieldBench.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int32 BenchSeed = 73129;
constexpr int32 WarmDraws = 6;
constexpr int32 BenchProps = 2;
constexpr int32 BenchShots = 20;
constexpr int32 CanvasWidth = 1280;
constexpr int32 CanvasHeight = 720;

// The shared headless game, deployed on the seed with the menu closed.
class FHudGame : public FKVPlayFieldBench
{
public:
	FHudGame()
	{
		GameMode->ContractSeed = BenchSeed;
		bStarted = GameMode->StartExpedition(false, -1);
		Controller = bStarted ? Cast<AKVController>(GameMode->Robot->GetController()) : nullptr;
		Hud = Controller != nullptr ? Cast<AKVHUD>(Controller->GetHUD()) : nullptr;
		bStarted = Hud != nullptr;
		if (bStarted)
		{
			Controller->bMenuOpen = false;
			Engine->Tick();
		}
	}

	// The level's own enemies, props and shots removed; the scenery stays, so labels still trace against walls.
	void ReplaceLoad(int32 EnemyCount)
	{
		for (AActor* Actor : GameMode->Enemies)
		{
			Actor->Destroy();
		}
		for (AActor* Actor : GameMode->Props)
		{
			Actor->Destroy();
		}
		for (AActor* Actor : GameMode->Shots)
		{
			Actor->Destroy();
		}
		GameMode->Enemies.Empty();
		GameMode->Props.Empty();
		GameMode->Shots.Empty();

		const double H = GameMode->GetHeightUnit();
		const FVector Base = GameMode->Robot->GetActorLocation();
		const FVector Ahead = GameMode->Robot->Camera->GetForwardVector().GetSafeNormal2D();
		const FVector Side(-Ahead.Y, Ahead.X, 0.0);
		int32 NextId = 1000;
		for (int32 Index = 0; Index < EnemyCount; ++Index)
		{
			// Spread over a fan ahead of the camera, 2 to 8 H away.
			const double Across = (static_cast<double>(Index % 12) / 11.0 - 0.5) * 1.4;
			const double Distance = 2.0 * H + 6.0 * H * static_cast<double>(Index / 12 + 1) / 6.0;
			FKVEnemyState Record;
			Record.Id = NextId++;
			Record.Kind = Index % 5;
			Record.Location = Base + Ahead * Distance + Side * (Across * Distance);
			Record.Windup = Index % 4 == 0 ? 0.5f : 0.0f;
			GameMode->SpawnEnemy(Record);
		}
		for (int32 Index = 0; Index < BenchProps; ++Index)
		{
			FKVPropState Record;
			Record.Id = NextId++;
			Record.Kind = Index;
			Record.Objective = 0;
			Record.Index = Index;
			Record.Location = Base + Ahead * (3.0 * H) + Side * ((Index == 0 ? -1.5 : 1.5) * H);
			GameMode->SpawnProp(Record);
		}
		for (int32 Index = 0; Index < BenchShots; ++Index)
		{
			FKVShotState Record;
			Record.Id = NextId++;
			Record.Hostile = Index % 2 == 0;
			Record.Location = Base + Ahead * (1.0 * H + 0.3 * H * Index) + FVector(0.0, 0.0, 0.5 * H);
			Record.Velocity = Ahead * (40.0 * H);
			Record.Remaining = static_cast<float>(30.0 * H);
			GameMode->SpawnProjectile(Record);
		}
	}

	void Draw()
	{
		FRenderView View;
		Controller->GetPlayerViewPoint(View.Location, View.Rotation);
		View.bValid = true;
		Canvas.BeginFrame(FViewportSize{CanvasWidth, CanvasHeight}, View);
		Hud->PostRender(Canvas.GetCanvas());
	}

	FRecordingCanvas Canvas;
	AKVController* Controller = nullptr;
	AKVHUD* Hud = nullptr;
	bool bStarted = false;
};

void BM_Hud_DrawAt720p(benchmark::State& State)
{
	FHudGame Game;
	if (!Game.bStarted)
	{
		State.SkipWithError("the game did not deploy");
		return;
	}
	Game.ReplaceLoad(static_cast<int32>(State.range(0)));
	for (int32 Draw = 0; Draw < WarmDraws; ++Draw)
	{
		Game.Draw();
	}
	const int32 Hits = Game.Hud->TextCache.Hits;
	const int32 Misses = Game.Hud->TextCache.Misses;
	int64 Draws = 0;
	for (auto _ : State)
	{
		Game.Draw();
		++Draws;
	}
	const double PerDraw = Draws > 0 ? 1.0 / static_cast<double>(Draws) : 0.0;
	State.counters["hits_per_draw"] = static_cast<double>(Game.Hud->TextCache.Hits - Hits) * PerDraw;
	State.counters["misses_per_draw"] = static_cast<double>(Game.Hud->TextCache.Misses - Misses) * PerDraw;
	State.counters["labels_drawn"] = Game.Hud->DrawnLabelCount;
	State.counters["labels_hidden"] = Game.Hud->HiddenLabelCount;
}
BENCHMARK(BM_Hud_DrawAt720p)->Arg(0)->Arg(12)->Arg(60)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
