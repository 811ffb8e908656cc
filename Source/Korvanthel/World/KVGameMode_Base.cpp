/*
 * Builds the base area where the player prepares equipment, and holds the spawn and cleanup
 * helpers that the level code also uses. BuildBase empties the world, applies the profile's
 * loadout to the robot, and only then sizes the floor, walls and furniture from the robot's height
 * unit H. SpawnBlock records its blocks in Scenery, and ClearWorld destroys that list along with
 * enemies, props and shots, so a rebuild does not pile up on the old layout.
 */
#include "Korvanthel/World/KVGameMode.h"

#include "Core/Logging.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/StaticMeshComponent.h"
#include "Engine/World.h"
#include "Movement/CharacterMovementComponent.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProjectile.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/Actors/KVShapes.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Persistence/KVGameInstance.h"

namespace
{
constexpr double CubeSizeToScale = 0.01; // the basic cube is 100 cm on each side
// Half of the 80 cm thickness below zero, so the top of the floor lies at Z = 0.
constexpr double FloorCenterZCm = -40.0;
constexpr double FloorThicknessCm = 80.0;
constexpr double WallThicknessCm = 50.0;
constexpr int32 TerminalCount = 4;
constexpr int32 RulerMarkCount = 8; // a mark every 50 cm from 0 to 350
constexpr double RulerStepCm = 50.0;
constexpr double RaisedBlockCenterZCm = 60.0;
constexpr double RaisedBlockHeightCm = 120.0;
constexpr double MechStandOffsetCm = 5.0; // above the floor, so the first frame lands it
const FVector RulerMarkSize(30.0, 15.0, 5.0);
const FRotator BaseMechRotation(-8.0, 90.0, 0.0);

const FLinearColor FloorColor(0.055f, 0.09f, 0.11f, 1.0f);
const FLinearColor WallColor(0.14f, 0.23f, 0.25f, 1.0f);
const FLinearColor TerminalColors[2] = {FLinearColor(0.08f, 0.55f, 0.65f, 1.0f),
	FLinearColor(0.75f, 0.42f, 0.08f, 1.0f)};
const FLinearColor ReferenceColor(0.6f, 0.47f, 0.29f, 1.0f);
const FLinearColor RulerColor(0.8f, 0.8f, 0.6f, 1.0f);
const FLinearColor RaisedBlockColor(0.2f, 0.3f, 0.32f, 1.0f);

// IsValid skips null entries and actors already being destroyed. Emptying the list keeps no
// pointer to a removed actor.
template <typename TActor>
void DestroyAndEmpty(TArray<TActor*>& List)
{
	for (TActor* Actor : List)
	{
		if (IsValid(Actor))
		{
			Actor->Destroy();
		}
	}
	List.Empty();
}
} // namespace

void AKVGameMode::BuildBase()
{
	if (Robot == nullptr || GI == nullptr || GI->Profile == nullptr)
	{
		return;
	}
	ClearWorld();
	bInBase = true;

	const UKVProfile& Profile = *GI->Profile;
	Robot->ApplyBuild(Profile.Loadout, Profile.Mods);
	// Health is read after ApplyBuild, since it has to match the loadout and mods just applied.
	const float MaxHealth = Robot->Stats.Stats[EKVMechStat::Health];
	Robot->State = FKVPlayerState();
	Robot->State.Health = MaxHealth;

	const double H = Robot->Stats.HeightUnit;
	const FRotator Flat = FRotator::ZeroRotator;
	SpawnBlock(FVector(0.0, 0.0, FloorCenterZCm), FVector(18.0 * H, 16.0 * H, FloorThicknessCm), FloorColor, Flat,
		true);
	// The floor is 16 H wide, so walls centred at Y = -8 H and 8 H sit on its edges. A centre
	// height of 0.25 H rests a 0.5 H wall on the floor.
	for (const double Side : {-1.0, 1.0})
	{
		SpawnBlock(FVector(0.0, Side * 8.0 * H, 0.25 * H), FVector(18.0 * H, WallThicknessCm, 0.5 * H), WallColor, Flat,
			true);
	}
	for (const double Side : {-1.0, 1.0})
	{
		SpawnBlock(FVector(Side * 9.0 * H, 0.0, 0.25 * H), FVector(WallThicknessCm, 16.0 * H, 0.5 * H), WallColor, Flat,
			true);
	}
	// X runs through -4.5 H, -1.5 H, 1.5 H and 4.5 H, a row centred on the origin with alternating
	// colours.
	for (int32 Index = 0; Index < TerminalCount; ++Index)
	{
		SpawnBlock(FVector((Index - 1.5) * 3.0 * H, 2.0 * H, 0.3 * H), FVector(0.8 * H, 0.6 * H, 0.6 * H),
			TerminalColors[Index % 2], Flat, true);
	}
	const double ReferenceHeight = Profile.Loadout.ReferenceHeight;
	const double ReferenceWidth = Profile.Loadout.ReferenceWidth;
	SpawnBlock(FVector(4.0 * H, -2.0 * H, ReferenceHeight / 2.0),
		FVector(ReferenceWidth, ReferenceWidth, ReferenceHeight), ReferenceColor, Flat, true);
	for (int32 Index = 0; Index < RulerMarkCount; ++Index)
	{
		// The marks do not block, so the robot can walk through the ruler beside the reference
		// block.
		SpawnBlock(FVector(3.5 * H, -2.0 * H, RulerStepCm * Index), RulerMarkSize, RulerColor, Flat, false);
	}
	SpawnBlock(FVector(-3.0 * H, -2.0 * H, RaisedBlockCenterZCm), FVector(3.0 * H, 2.0 * H, RaisedBlockHeightCm),
		RaisedBlockColor, Flat, true);

	FKVPlayerState Placement;
	Placement.Location = FVector(0.0, -3.0 * H, 0.5 * H + MechStandOffsetCm);
	Placement.Rotation = BaseMechRotation;
	Placement.Health = MaxHealth;
	Robot->RestoreState(Placement);
	if (UCharacterMovementComponent* Movement = Robot->GetCharacterMovement())
	{
		Movement->StopMovementImmediately();
	}

	StatusText = TEXT("BASE // Equipo y mods se preparan aqui. [") + GI->GetKeyLabel(FName(TEXT("Interact")))
		+ TEXT("]: terminal. ESC: menu.");
	StatusSeconds = BaseStatusSeconds;
}

void AKVGameMode::ClearWorld()
{
	if (Robot != nullptr)
	{
		// The lock is dropped before the enemies are destroyed, so the robot does not keep
		// pointing at a removed actor.
		Robot->Locked = nullptr;
		Robot->ClearControls();
		Robot->State.DashTime = 0.0f;
	}
	DestroyAndEmpty(Scenery);
	DestroyAndEmpty(Enemies);
	DestroyAndEmpty(Props);
	DestroyAndEmpty(Shots);
	ExtractionSeconds = 0.0f;
	bExtracting = false;
}

AActor* AKVGameMode::SpawnBlock(const FVector& Location, const FVector& Size, const FLinearColor& Color,
	const FRotator& Rotation, bool bBlocking)
{
	UWorld* World = GetWorld();
	AStaticMeshActor* Block = World != nullptr ? World->SpawnActor<AStaticMeshActor>(Location, Rotation) : nullptr;
	if (Block == nullptr)
	{
		UE_LOG(LogTemp, Error, TEXT("The game mode could not spawn a level block"));
		return nullptr;
	}
	UStaticMeshComponent* Mesh = Block->GetStaticMeshComponent();
	// A static mesh actor starts with static mobility, which refuses mesh changes at run time, so
	// this comes before ConfigureShapeMesh.
	Mesh->SetMobility(EComponentMobility::Movable);
	ConfigureShapeMesh(Mesh, TEXT("Cube"), Color, Size * CubeSizeToScale);
	// Without this the component would take its collision from the mesh asset instead of the
	// settings below.
	Mesh->bUseDefaultCollision = false;
	if (bBlocking)
	{
		Mesh->SetCollisionEnabled(ECollisionEnabled::QueryAndPhysics);
		static_cast<void>(Mesh->SetCollisionProfileName(FName(TEXT("BlockAll"))));
	}
	else
	{
		Mesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
		static_cast<void>(Mesh->SetCollisionProfileName(FName(TEXT("NoCollision"))));
	}
	Block->SetActorEnableCollision(bBlocking);
	Scenery.Add(Block);
	return Block;
}
