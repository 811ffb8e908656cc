// Frame cost of the GL renderer offscreen at 1280 x 720 (llvmpipe where there is no GPU): a level of 2,000 tinted
// blocks under two suns, a sky light and the sky sphere, with 60 pawns of 25 tinted parts each walking in
// circles, seen from above. Each measured frame is a whole engine frame (ticks, HUD, present) plus the wait for
// the GPU to finish it. Arg 0 draws no HUD; arg 1 adds the HUD's load: a label panel, text and leader line per
// pawn, projected through the canvas. Counters: draw calls, instances and triangles per frame, the renderer's own
// milliseconds and the GPU's.

#include "Core/Logging.h"
#include "Core/MathUtility.h"
#include "Core/RandomStream.h"
#include "CoreUObject/GarbageCollection.h"
#include "CoreUObject/Reflection.h"
#include "Engine/AssetRegistry.h"
#include "Engine/CameraComponent.h"
#include "Engine/Canvas.h"
#include "Engine/DirectionalLight.h"
#include "Engine/DirectionalLightComponent.h"
#include "Engine/GameEngine.h"
#include "Engine/GameModeBase.h"
#include "Engine/HUD.h"
#include "Engine/MaterialInstanceDynamic.h"
#include "Engine/Pawn.h"
#include "Engine/PlayerController.h"
#include "Engine/SkyLight.h"
#include "Engine/SkyLightComponent.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/StaticMeshComponent.h"
#include "Engine/World.h"
#include "Render/GLRenderer.h"
#include "Render/RenderStats.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int32 BlockColumns = 50;
constexpr int32 BlockRows = 40; // 2,000 blocks
// The grid spans about 12,500 by 10,000 cm.
constexpr double BlockSpacingCm = 250.0;
constexpr int32 Pawns = 60;
constexpr int32 PartsPerPawn = 25; // the mech's body blocks
constexpr double PawnCircleCm = 600.0;
constexpr double PawnTurnRadPerSecond = 0.8;
constexpr int32 ViewWidth = 1280;
constexpr int32 ViewHeight = 720;
constexpr float FrameSeconds = 1.0f / 60.0f;

// Creates a new material instance on each call, owned by the given object, so every block and
// walker part carries its own. The level makes 2,000 for blocks and 60 * 25 = 1,500 for walkers.
UMaterialInstanceDynamic* MakeTint(UObject* Owner, const FLinearColor& Color)
{
	UMaterialInterface* Base = LoadObject<UMaterialInterface>(nullptr, TEXT("/Game/Prototype/M_Prototype.M_Prototype"));
	// Falls back to the engine's basic shape material when the project's own material does not
	// load.
	if (Base == nullptr)
	{
		Base =
			LoadObject<UMaterialInterface>(nullptr, TEXT("/Engine/BasicShapes/BasicShapeMaterial.BasicShapeMaterial"));
	}
	UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(Base, Owner);
	Instance->SetVectorParameterValue(FName(TEXT("Tint")), Color);
	return Instance;
}
} // namespace

// A walker of 25 tinted cubes that circles its start point.
class ABenchWalker : public APawn
{
	DECLARE_CLASS(ABenchWalker, APawn)

public:
	ABenchWalker()
	{
		// Without this the actor is not ticked and the walkers would stand still.
		PrimaryActorTick.bCanEverTick = true;
		Root = CreateDefaultSubobject<USceneComponent>(FName(TEXT("Root")));
		for (int32 Part = 0; Part < PartsPerPawn; ++Part)
		{
			// Subobject names must differ within one actor; the index gives Part_00 to Part_24.
			UStaticMeshComponent* Block =
				CreateDefaultSubobject<UStaticMeshComponent>(FName(*FString::Printf(TEXT("Part_%02d"), Part)));
			Block->SetupAttachment(Root);
			Block->SetCollisionEnabled(ECollisionEnabled::NoCollision);
			Parts.Add(Block);
		}
	}

	// Call once after spawning at the start point and before the first tick: the current location
	// becomes the centre of the circle, and Tick would otherwise circle the world origin.
	void Dress(UStaticMesh* Cube, const FLinearColor& Color)
	{
		for (int32 Part = 0; Part < Parts.Num(); ++Part)
		{
			UStaticMeshComponent* Block = Parts[Part];
			Block->SetStaticMesh(Cube);
			Block->SetRelativeScale3D(FVector(0.3, 0.3, 0.2));
			// Lays the parts out as a 5 by 5 grid with three alternating heights. Part 7 gives
			// column 0, row -1 and height step 1, so it sits at (0, -35, 55).
			Block->SetRelativeLocation(FVector((Part % 5 - 2) * 35.0, (Part / 5 - 2) * 35.0, 30.0 + (Part % 3) * 25.0));
			// Parts 0, 4, 8 and so on up to 24 are orange, seven in all; the other 18 take the
			// walker's colour.
			Block->SetMaterial(0, MakeTint(Block, Part % 4 == 0 ? FLinearColor(1.0f, 0.65f, 0.1f) : Color));
		}
		Center = GetActorLocation();
	}

	void Tick(float DeltaSeconds) override
	{
		Super::Tick(DeltaSeconds);
		Angle += PawnTurnRadPerSecond * DeltaSeconds;
		// The position is computed from the centre each time, so errors do not build up in it.
		// Adding 90 degrees faces the walker along its path: at angle 0 it stands at +X, moves
		// towards +Y and has yaw 90. The speed is 0.8 * 600 = 480 cm/s.
		SetActorLocationAndRotation(Center + FVector(std::cos(Angle), std::sin(Angle), 0.0) * PawnCircleCm,
			FRotator(0.0, FMath::RadiansToDegrees(Angle) + 90.0, 0.0));
	}

	USceneComponent* Root = nullptr;
	TArray<UStaticMeshComponent*> Parts;
	FVector Center = FVector::ZeroVector;
	// In radians; BuildLevel sets a different starting value per walker.
	double Angle = 0.0;
};

// The overview camera.
class ABenchCameraPawn : public APawn
{
	DECLARE_CLASS(ABenchCameraPawn, APawn)

public:
	ABenchCameraPawn()
	{
		Camera = CreateDefaultSubobject<UCameraComponent>(FName(TEXT("Camera")));
		Camera->SetFieldOfView(80.0f);
		// Keeps the controller's yaw from replacing the rotation the benchmark gives this pawn.
		bUseControllerRotationYaw = false;
	}

	UCameraComponent* Camera = nullptr;
};

// Labels every walker as the game's HUD labels enemies: a panel, a line of text and a leader line.
class ABenchHUD : public AHUD
{
	DECLARE_CLASS(ABenchHUD, AHUD)

public:
	bool bDrawLabels = false;

	void DrawHUD() override
	{
		if (!bDrawLabels || Canvas == nullptr)
		{
			return;
		}
		const FLinearColor Panel(0.01f, 0.03f, 0.04f, 0.9f);
		const FLinearColor Text(0.80f, 0.89f, 0.89f, 1.0f);
		// A 20 pixel margin on both sides: at a width of 1280 the bar is 1240 wide.
		DrawRect(Panel, 20.0f, 14.0f, Canvas->ClipX - 40.0f, 30.0f);
		DrawText(FString(TEXT("VELDRAN 0.3.14 | [E] terminal | ESC menu | escala provisional")), Text, 30.0f, 18.0f);
		int32 Index = 0;
		for (const ABenchWalker* Walker : Walkers)
		{
			FVector2D Screen;
			// Anchors the label 150 cm above the walker's location. Walkers that do not project
			// are skipped and do not advance Index, so the printed number counts labels drawn in
			// this frame and does not identify a walker.
			if (!Canvas->ProjectToScreen(Walker->GetActorLocation() + FVector(0.0, 0.0, 150.0), Screen))
			{
				continue;
			}
			const FString Label = FString::Printf(TEXT("Centinela %d PV [DEBILITADO]"), 100 + Index++);
			float Width = 0.0f;
			float Height = 0.0f;
			GetTextSize(Label, Width, Height);
			// Centres the text on the anchor. With a width of 200 and an anchor at 640, text
			// starts at 540 and the panel reaches from 532 to 748.
			const float X = static_cast<float>(Screen.X) - Width * 0.5f;
			const float Y = static_cast<float>(Screen.Y) - 40.0f;
			const float LineX = static_cast<float>(Screen.X);
			// The line rises 20 pixels from the anchor. Line, panel and text are drawn in that
			// order so that the text ends up on top.
			DrawLine(LineX, static_cast<float>(Screen.Y), LineX, Y + 20.0f, Text, 1.0f);
			DrawRect(Panel, X - 8.0f, Y - 5.0f, Width + 16.0f, Height + 10.0f);
			DrawText(Label, Text, X, Y);
		}
	}

	// Filled by BuildLevel; DrawHUD uses the entries without a null check.
	TArray<ABenchWalker*> Walkers;
};

// Picks the camera pawn and HUD that the engine creates for the player. The benchmark casts the
// player's HUD to ABenchHUD and moves the player's pawn, so it depends on both choices.
class ABenchGameMode : public AGameModeBase
{
	DECLARE_CLASS(ABenchGameMode, AGameModeBase)

public:
	ABenchGameMode()
	{
		DefaultPawnClass = ABenchCameraPawn::StaticClass();
		HUDClass = ABenchHUD::StaticClass();
	}
};

BEGIN_CLASS(ABenchWalker, "/Script/RenderBenchmarks")
FIELD_NOSAVE(Root)
FIELD_NOSAVE(Parts)
END_CLASS()
BEGIN_CLASS(ABenchCameraPawn, "/Script/RenderBenchmarks")
FIELD_NOSAVE(Camera)
END_CLASS()
BEGIN_CLASS(ABenchHUD, "/Script/RenderBenchmarks")
END_CLASS()
BEGIN_CLASS(ABenchGameMode, "/Script/RenderBenchmarks")
END_CLASS()

namespace
{
// Fills a running world and hands the walkers to the HUD. Both benchmark arguments build the same
// level, since the random stream starts from a fixed seed.
void BuildLevel(UWorld& World, ABenchHUD& HUD)
{
	UStaticMesh* Cube = LoadObject<UStaticMesh>(nullptr, TEXT("/Engine/BasicShapes/Cube.Cube"));
	UStaticMesh* Sphere = LoadObject<UStaticMesh>(nullptr, TEXT("/Engine/BasicShapes/Sphere.Sphere"));
	FRandomStream Stream(73129);
	for (int32 Row = 0; Row < BlockRows; ++Row)
	{
		for (int32 Column = 0; Column < BlockColumns; ++Column)
		{
			// Integer halves put column 0 at -6250 and column 49 at 6000, row 0 at -5000 and row
			// 39 at 4750.
			const FVector Location((Column - BlockColumns / 2) * BlockSpacingCm, (Row - BlockRows / 2) * BlockSpacingCm,
				50.0);
			AStaticMeshActor* Block = World.SpawnActor<AStaticMeshActor>(Location, FRotator::ZeroRotator);
			UStaticMeshComponent* Mesh = Block->GetStaticMeshComponent();
			Mesh->SetStaticMesh(Cube);
			// Height scale lies between 0.5 and 2.5, so the blocks are not all alike.
			Mesh->SetRelativeScale3D(FVector(1.0, 1.0, 0.5 + Stream.FRand() * 2.0));
			Mesh->SetMaterial(0,
				MakeTint(Mesh,
					FLinearColor(0.1f + 0.5f * Stream.FRand(), 0.2f + 0.3f * Stream.FRand(),
						0.25f + 0.3f * Stream.FRand())));
		}
	}
	for (int32 Index = 0; Index < Pawns; ++Index)
	{
		// Ten walkers per row, six rows, 1200 cm apart. Index 23 gives (3 - 5) * 1200 = -2400 and
		// (2 - 3) * 1200 = -1200.
		const FVector Start((Index % 10 - 5) * 1200.0, (Index / 10 - 3) * 1200.0, 120.0);
		ABenchWalker* Walker = World.SpawnActor<ABenchWalker>(Start, FRotator::ZeroRotator);
		Walker->Dress(Cube, FLinearColor(0.22f, 0.52f, 0.59f));
		// Offsets each walker by 0.37 rad from the one before, so they do not circle in step.
		Walker->Angle = Index * 0.37;
		HUD.Walkers.Add(Walker);
	}
	const FVector LightPlace(0.0, 0.0, 10000.0);
	ADirectionalLight* Sun = World.SpawnActor<ADirectionalLight>(LightPlace, FRotator(-55.0, -35.0, 0.0));
	Sun->GetLightComponent()->SetIntensity(2.0f);
	// Yaw 145 is 180 degrees from the first light's -35, so the weaker light fills the sides
	// turned away from it.
	ADirectionalLight* Fill = World.SpawnActor<ADirectionalLight>(LightPlace, FRotator(-30.0, 145.0, 0.0));
	Fill->GetLightComponent()->SetIntensity(1.0f);
	World.SpawnActor<ASkyLight>()->GetLightComponent()->SetIntensity(0.65f);
	AStaticMeshActor* SkySphere = World.SpawnActor<AStaticMeshActor>();
	SkySphere->GetStaticMeshComponent()->SetStaticMesh(Sphere);
	SkySphere->GetStaticMeshComponent()->SetRelativeScale3D(FVector(15000.0));
	// The sky material is optional; the sphere is spawned whether or not it loads.
	if (UMaterialInterface* SkyMaterial = LoadObject<UMaterialInterface>(nullptr, TEXT("/Game/Prototype/M_Sky.M_Sky")))
	{
		SkySphere->GetStaticMeshComponent()->SetMaterial(0, SkyMaterial);
	}
}

// Runs once per argument and builds everything anew: renderer, engine, level, then warm-up,
// measured frames and shutdown. Failures to start are reported as a skipped benchmark.
void BM_GLRenderer_BlocksAndWalkers(benchmark::State& State)
{
	// Keeps engine log lines out of the benchmark's printed results. Each way out of this function
	// turns the output on again.
	FLog::SetStdoutEnabled(false);
	FGLRendererSettings Settings;
	Settings.Size = FViewportSize{ViewWidth, ViewHeight};
	Settings.bOffscreen = true;
	FString Error;
	std::unique_ptr<FGLRenderer> Created = FGLRenderer::Create(Settings, &Error);
	if (Created == nullptr)
	{
		FLog::SetStdoutEnabled(true);
		State.SkipWithError(("OpenGL could not start offscreen: " + Error.ToUtf8()).c_str());
		return;
	}
	// Ownership moves into the start parameters below, so this plain pointer is kept for the waits
	// and statistics. All its uses come before the engine shuts down.
	FGLRenderer* Renderer = Created.get();
	UGameEngine* Engine = NewObject<UGameEngine>();
	FEngineStartupParams Params;
	Params.Options.bUnpaced = true;
	Params.Options.ResX = ViewWidth;
	Params.Options.ResY = ViewHeight;
	Params.GameModeClass = ABenchGameMode::StaticClass();
	Params.Renderer = std::move(Created);
	if (!Engine->Start(std::move(Params)))
	{
		FLog::SetStdoutEnabled(true);
		State.SkipWithError("the engine did not start");
		return;
	}
	(void)Engine->SetFixedFrameRate(1.0f / FrameSeconds);
	// Each tick advances the world by 1/60 s however long the frame really takes, so the walkers
	// follow the same path on fast and slow machines.
	Engine->SetUseFixedFrameRate(true);
	UWorld* World = Engine->GetWorld();
	APlayerController* Player = World->GetFirstPlayerController();
	ABenchHUD* HUD = Cast<ABenchHUD>(Player->GetHUD());
	HUD->bDrawLabels = State.range(0) != 0;
	BuildLevel(*World, *HUD);
	// Places the camera just outside the first column at X = -6250, looking along +X and 30
	// degrees down over the level. The pawn exists only once the engine has started.
	Player->GetPawn()->SetActorLocationAndRotation(FVector(-6500.0, 0.0, 3200.0), FRotator(-30.0, 0.0, 0.0));
	// Five unmeasured frames keep first-use work, such as uploads, out of the results.
	for (int32 Warm = 0; Warm < 5; ++Warm)
	{
		Engine->Tick();
		Renderer->WaitForGpu();
	}

	double RenderSeconds = 0.0;
	double GpuSeconds = 0.0;
	for (auto _ : State)
	{
		Engine->Tick();
		// Waiting before the timings are read puts the GPU's work inside the measured frame and
		// keeps frames from queueing up.
		Renderer->WaitForGpu();
		RenderSeconds += Renderer->GetLastRenderSeconds();
		GpuSeconds += Renderer->GetLastGpuSeconds();
	}
	// The counts taken from here describe the last frame only, while RenderMs and GpuMs are
	// averages over the measured frames.
	const FRenderFrameStats& Stats = Renderer->GetLastFrameStats();
	State.counters["DrawCalls"] = Stats.DrawCalls;
	State.counters["MeshBatches"] = Stats.MeshBatches;
	State.counters["Instances"] = Stats.MeshInstances;
	State.counters["Culled"] = Stats.CulledInstances;
	State.counters["Triangles"] = static_cast<double>(Stats.Triangles);
	State.counters["Glyphs"] = Stats.GlyphsDrawn;
	const double Frames = static_cast<double>(State.iterations());
	State.counters["RenderMs"] = Frames > 0.0 ? RenderSeconds * 1000.0 / Frames : 0.0;
	State.counters["GpuMs"] = Frames > 0.0 ? GpuSeconds * 1000.0 / Frames : 0.0;
	State.SetLabel(Renderer->GetAdapterDescription().ToUtf8());

	// Comes after the last use of Renderer, World and HUD. The object system is shut down after
	// the engine, and the next argument starts with new objects.
	Engine->Shutdown();
	ShutdownObjectSystem();
	FLog::SetStdoutEnabled(true);
}
// Wall-clock time is used because waiting for the GPU may take little CPU time on this thread.
BENCHMARK(BM_GLRenderer_BlocksAndWalkers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
