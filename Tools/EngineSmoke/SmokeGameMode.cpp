/*
 * Builds a small lit scene from basic shapes in code and keeps one piece of it turning. The
 * constructor picks the pawn and HUD classes; BeginPlay then spawns the lights, calls
 * BuildTestScene, and places the player's view and the HUD's label. Every shape goes through
 * SpawnShape, which turns a size in centimetres into a scale and gives the actor its own tint.
 * BuildTestScene stores the turning slab in Turner, which Tick rotates each frame.
 */
#include "EngineSmoke/SmokeGameMode.h"

#include "CoreUObject/Reflection.h"
#include "Engine/AssetRegistry.h"
#include "Engine/DirectionalLight.h"
#include "Engine/DirectionalLightComponent.h"
#include "Engine/MaterialInstanceDynamic.h"
#include "Engine/PlayerController.h"
#include "Engine/SkyLight.h"
#include "Engine/SkyLightComponent.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/StaticMeshComponent.h"
#include "Engine/World.h"
#include "EngineSmoke/SmokeHUD.h"
#include "EngineSmoke/SmokeLog.h"
#include "EngineSmoke/SmokePawn.h"

BEGIN_CLASS(ASmokeGameMode, "/Script/EngineSmoke")
FIELD_NOSAVE(Turner)
END_CLASS()

namespace
{
// Where the scene's sun sits and how it is turned (degrees): high, slanting down.
constexpr double SunHeightCm = 10000.0;
constexpr double SunPitchDeg = -55.0;
constexpr double SunYawDeg = -35.0;
// The scene's unit: the blocks are laid out in multiples of it, about the height of a two-storey house.
constexpr double UnitCm = 350.0;
constexpr double SkyScale = 15000.0; // the basic sphere is 100 cm across: a 7.5 km sky
constexpr double TurnDegPerSecond = 20.0;
// The view: above and behind the scene's south wall, looking north across it.
const FVector ViewLocation(0.0, -2600.0, 460.0);
const FRotator ViewRotation(-12.0, 90.0, 0.0);

// Location is the block's centre and SizeCm its full size, so a block resting on the floor sits at
// half its height.
struct FBlock
{
	FVector Location;
	FVector SizeCm;
	FLinearColor Color;
};

AStaticMeshActor* SpawnShape(UWorld& World, const TCHAR* Shape, const FVector& Location, const FVector& SizeCm,
	const FLinearColor& Color)
{
	AStaticMeshActor* Actor = World.SpawnActor<AStaticMeshActor>(Location, FRotator::ZeroRotator);
	UStaticMeshComponent* Mesh = Actor->GetStaticMeshComponent();
	Mesh->SetStaticMesh(
		LoadObject<UStaticMesh>(nullptr, FString::Printf(TEXT("/Engine/BasicShapes/%s.%s"), Shape, Shape)));
	// The basic shapes are 100 cm across, so a size of 240 cm becomes a scale of 2.4.
	Mesh->SetRelativeScale3D(SizeCm * 0.01);
	UMaterialInterface* Material =
		LoadObject<UMaterialInterface>(nullptr, TEXT("/Game/Prototype/M_Prototype.M_Prototype"));
	// Falls back to the engine's own material when the prototype one does not load. If neither
	// loads, the mesh keeps the material it came with and gets no tint.
	if (Material == nullptr)
	{
		Material =
			LoadObject<UMaterialInterface>(nullptr, TEXT("/Engine/BasicShapes/BasicShapeMaterial.BasicShapeMaterial"));
	}
	if (Material != nullptr)
	{
		// One instance per actor, so setting this tint does not recolour other shapes that share
		// the material.
		UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(Material, Mesh);
		Instance->SetVectorParameterValue(FName(TEXT("Tint")), Color);
		Mesh->SetMaterial(0, Instance);
	}
	return Actor;
}
} // namespace

ASmokeGameMode::ASmokeGameMode()
{
	DefaultPawnClass = ASmokePawn::StaticClass();
	HUDClass = ASmokeHUD::StaticClass();
	// Needed for the slab to turn, since that happens in Tick.
	PrimaryActorTick.bCanEverTick = true;
}

void ASmokeGameMode::BeginPlay()
{
	Super::BeginPlay();
	UE_LOG(LogEngineSmoke, Display, TEXT("Building the lit test scene"));
	UWorld* World = GetWorld();
	if (World == nullptr)
	{
		return;
	}
	ADirectionalLight* Sun =
		World->SpawnActor<ADirectionalLight>(FVector(0.0, 0.0, SunHeightCm), FRotator(SunPitchDeg, SunYawDeg, 0.0));
	Sun->GetLightComponent()->SetIntensity(2.0f);
	Sun->GetLightComponent()->SetLightColor(FLinearColor(1.0f, 0.91f, 0.76f, 1.0f), true);
	Sun->GetLightComponent()->ForwardShadingPriority = 1;
	ASkyLight* Sky = World->SpawnActor<ASkyLight>();
	Sky->GetLightComponent()->SetIntensity(0.65f);
	Sky->GetLightComponent()->bLowerHemisphereIsBlack = false;
	// The fill's yaw of 145 is the sun's -35 plus 180, so it lights the sides the sun leaves dark.
	// It casts no shadows, so the sun's stay the only ones from a directional light.
	ADirectionalLight* Fill =
		World->SpawnActor<ADirectionalLight>(FVector(0.0, 0.0, SunHeightCm), FRotator(-30.0, 145.0, 0.0));
	Fill->GetLightComponent()->SetIntensity(1.0f);
	Fill->GetLightComponent()->SetLightColor(FLinearColor(0.65f, 0.83f, 1.0f, 1.0f), true);
	Fill->GetLightComponent()->SetCastShadows(false);
	BuildTestScene(*World);
	// Without a player, pawn or matching HUD the scene still stands; only the view or label is
	// skipped.
	if (APlayerController* Player = World->GetFirstPlayerController())
	{
		if (APawn* Pawn = Player->GetPawn())
		{
			Pawn->SetActorLocationAndRotation(ViewLocation, ViewRotation);
		}
		if (ASmokeHUD* HUD = Cast<ASmokeHUD>(Player->GetHUD()))
		{
			// The centre of the top face of the 200 cm post in BuildTestScene. Move both together.
			HUD->LabelPoint = FVector(4.0 * UnitCm, -2.0 * UnitCm, 200.0);
		}
	}
}

void ASmokeGameMode::BuildTestScene(UWorld& World)
{
	const FLinearColor Wall(0.14f, 0.23f, 0.25f, 1.0f);
	// The floor is 80 cm thick and centred at -40, which puts its top at height 0. Walls are 0.5
	// units (175 cm) high and centred at 87.5, so they stand on it. The four coloured blocks are 3
	// units apart, at x = -1575, -525, 525 and 1575.
	const FBlock Blocks[] = {
		{FVector(0.0, 0.0, -40.0), FVector(18.0 * UnitCm, 16.0 * UnitCm, 80.0),
			FLinearColor(0.055f, 0.09f, 0.11f, 1.0f)},
		{FVector(0.0, -8.0 * UnitCm, 0.25 * UnitCm), FVector(18.0 * UnitCm, 50.0, 0.5 * UnitCm), Wall},
		{FVector(0.0, 8.0 * UnitCm, 0.25 * UnitCm), FVector(18.0 * UnitCm, 50.0, 0.5 * UnitCm), Wall},
		{FVector(-9.0 * UnitCm, 0.0, 0.25 * UnitCm), FVector(50.0, 16.0 * UnitCm, 0.5 * UnitCm), Wall},
		{FVector(9.0 * UnitCm, 0.0, 0.25 * UnitCm), FVector(50.0, 16.0 * UnitCm, 0.5 * UnitCm), Wall},
		{FVector(-1.5 * 3.0 * UnitCm, 2.0 * UnitCm, 0.3 * UnitCm), FVector(0.8, 0.6, 0.6) * UnitCm,
			FLinearColor(0.08f, 0.55f, 0.65f, 1.0f)},
		{FVector(-0.5 * 3.0 * UnitCm, 2.0 * UnitCm, 0.3 * UnitCm), FVector(0.8, 0.6, 0.6) * UnitCm,
			FLinearColor(0.75f, 0.42f, 0.08f, 1.0f)},
		{FVector(0.5 * 3.0 * UnitCm, 2.0 * UnitCm, 0.3 * UnitCm), FVector(0.8, 0.6, 0.6) * UnitCm,
			FLinearColor(0.08f, 0.55f, 0.65f, 1.0f)},
		{FVector(1.5 * 3.0 * UnitCm, 2.0 * UnitCm, 0.3 * UnitCm), FVector(0.8, 0.6, 0.6) * UnitCm,
			FLinearColor(0.75f, 0.42f, 0.08f, 1.0f)},
		{FVector(4.0 * UnitCm, -2.0 * UnitCm, 100.0), FVector(90.0, 90.0, 200.0),
			FLinearColor(0.6f, 0.47f, 0.29f, 1.0f)},
		{FVector(-3.0 * UnitCm, -2.0 * UnitCm, 60.0), FVector(3.0 * UnitCm, 2.0 * UnitCm, 120.0),
			FLinearColor(0.2f, 0.3f, 0.32f, 1.0f)},
	};
	for (const FBlock& Block : Blocks)
	{
		SpawnShape(World, TEXT("Cube"), Block.Location, Block.SizeCm, Block.Color);
	}
	// A height scale beside the post: marks every 50 cm from 0 to 350, the last at exactly one
	// unit.
	for (int32 Mark = 0; Mark < 8; ++Mark)
	{
		SpawnShape(World, TEXT("Cube"), FVector(3.5 * UnitCm, -2.0 * UnitCm, 50.0 * Mark), FVector(30.0, 15.0, 5.0),
			FLinearColor(0.8f, 0.8f, 0.6f, 1.0f));
	}
	// The ball's lowest point is at 90 cm and the slab below it ends at 80, so the slab turns
	// without touching it.
	SpawnShape(World, TEXT("Sphere"), FVector(0.0, 0.0, 160.0), FVector(140.0), FLinearColor(1.0f, 0.22f, 0.06f, 1.0f));
	Turner = SpawnShape(World, TEXT("Cube"), FVector(0.0, 0.0, 60.0), FVector(240.0, 240.0, 40.0),
		FLinearColor(0.25f, 0.85f, 0.84f, 1.0f));

	// SpawnShape takes centimetres, so the scale is multiplied by 100 here and divided again
	// there.
	AStaticMeshActor* SkySphere =
		SpawnShape(World, TEXT("Sphere"), FVector::ZeroVector, FVector(SkyScale * 100.0), FLinearColor::White);
	UStaticMeshComponent* SkyMesh = SkySphere->GetStaticMeshComponent();
	// The sphere encloses the whole scene, so it must not block or be hit by anything inside it.
	SkyMesh->SetCollisionProfileName(FName(TEXT("NoCollision")));
	SkySphere->SetActorEnableCollision(false);
	// Replaces the tinted material from SpawnShape, which stays in place if the sky material does
	// not load.
	if (UMaterialInterface* SkyMaterial = LoadObject<UMaterialInterface>(nullptr, TEXT("/Game/Prototype/M_Sky.M_Sky")))
	{
		SkyMesh->SetMaterial(0, SkyMaterial);
	}
}

void ASmokeGameMode::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	// Turner is unset until BeginPlay has built the scene, and the actor may be destroyed later.
	if (IsValid(Turner))
	{
		FRotator Rotation = Turner->GetActorRotation();
		// Scaling by the frame time makes a full turn take 18 s at any frame rate. Normalising
		// stops the angle from growing without limit: 180.5 becomes -179.5.
		Rotation.Yaw = FRotator::NormalizeAxis(Rotation.Yaw + TurnDegPerSecond * DeltaSeconds);
		Turner->SetActorRotation(Rotation);
	}
}
