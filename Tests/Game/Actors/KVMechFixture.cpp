/*
 * Builds and drives one complete world per test. SetUp puts the audio device, collision, game
 * instance and profile in place, lets play begin and then picks up the controller and pawn that
 * this produced; TearDown ends play before it removes what the world relied on. The other helpers
 * queue input, add blocks, move the mech or read the recorded sounds. Within the fixture time
 * advances only through Frame, which Frames and Settle repeat.
 */
#include "Game/Actors/KVMechFixture.h"

#include "CoreUObject/GarbageCollection.h"
#include "CoreUObject/Reflection.h"
#include "Engine/AssetRegistry.h"
#include "Engine/HUD.h"
#include "Engine/InputCoreTypes.h"
#include "Engine/SoundBase.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/StaticMeshComponent.h"
#include "Movement/CharacterMovementComponent.h"

#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/KVModule.h"

BEGIN_CLASS(AKVMechTestGameMode, "/Script/KorvanthelActorTests")
END_CLASS()

AKVMechTestGameMode::AKVMechTestGameMode()
{
	DefaultPawnClass = AKVPawn::StaticClass();
	PlayerControllerClass = AKVController::StaticClass();
	HUDClass = nullptr;
}

void AKVMechTestGameMode::BeginPlay()
{
	// The engine's base class is called by name, which skips AKVGameMode's own start; a test that
	// needs what that start caches, such as GI and Robot, sets it by hand.
	AGameModeBase::BeginPlay();
}

void AKVMechTestGameMode::Tick(float DeltaSeconds)
{
	AGameModeBase::Tick(DeltaSeconds);
}

namespace KVMechTest
{
FKVLoadout MakeBaseLoadout(float ReferenceHeight, float ReferenceWidth)
{
	FKVLoadout Loadout;
	Loadout.ReferenceHeight = ReferenceHeight;
	Loadout.ReferenceWidth = ReferenceWidth;
	Loadout.Slots.SetNum(AKVPawn::NumBodyParts);
	for (int32 Slot = 0; Slot < AKVPawn::NumBodyParts; ++Slot)
	{
		Loadout.Slots[Slot].Part = Slot;
	}
	return Loadout;
}
} // namespace KVMechTest

void FKVMechFixture::SetUp()
{
	KVRegisterModule();
	std::unique_ptr<FNullAudioDevice> Device = std::make_unique<FNullAudioDevice>();
	// Taken before the move: SetMain becomes the owner, and Audio stays a plain view for reading
	// the record.
	Audio = Device.get();
	PreviousAudio = FAudioDevice::SetMain(std::move(Device));

	World = NewObject<UWorld>();
	// Rooted, like the game instance below, because a raw pointer in the fixture does not keep an
	// object from garbage collection.
	World->AddToRoot();
	Collision.Install(*World);
	GI = NewObject<UKVGameInstance>();
	GI->AddToRoot();
	GI->Profile = NewObject<UKVProfile>(GI);
	// Set before play begins, so that actors created by BeginPlay can already reach the game
	// instance and its profile.
	World->SetGameInstance(GI);
	ASSERT_TRUE(World->BeginPlay(AKVMechTestGameMode::StaticClass()));
	GameMode = Cast<AKVMechTestGameMode>(World->GetAuthGameMode());
	ASSERT_NE(GameMode, nullptr);
	Controller = Cast<AKVController>(World->GetFirstPlayerController());
	ASSERT_NE(Controller, nullptr);
	Mech = Cast<AKVPawn>(Controller->GetPawn());
	ASSERT_NE(Mech, nullptr);
	Mech->ApplyBuild(KVMechTest::MakeBaseLoadout(), TArray<FKVModCopy>());
	GI->ApplyBindings(Controller);
	Frame(1.0f / 60.0f);
	// Sounds of the start-up and of the first frame are dropped, so a test starts with an empty
	// record.
	ClearSounds();
}

void FKVMechFixture::TearDown()
{
	// The test framework calls TearDown even when an assertion stopped SetUp, so either object may
	// still be null.
	if (World != nullptr)
	{
		World->EndPlay(EEndPlayReason::RemovedFromWorld);
		Collision.Uninstall();
		World->RemoveFromRoot();
	}
	if (GI != nullptr)
	{
		GI->RemoveFromRoot();
	}
	// The null device goes away with this call, so Audio must not be used after it.
	FAudioDevice::SetMain(std::move(PreviousAudio));
	ShutdownObjectSystem();
}

void FKVMechFixture::Frame(float Seconds)
{
	// Read once before the input step, so that step sees the pause state the frame began with.
	const bool bPaused = World->IsPaused();
	for (APlayerController* Player : World->GetPlayerControllers())
	{
		Player->ProcessPlayerInput(Seconds, bPaused);
	}
	World->Tick(Seconds);
	World->EndFrame();
}

void FKVMechFixture::Frames(int32 Count, float Seconds)
{
	for (int32 Index = 0; Index < Count; ++Index)
	{
		Frame(Seconds);
	}
}

AStaticMeshActor* FKVMechFixture::SpawnBlock(const FVector& Center, const FVector& SizeCm, const FRotator& Rotation)
{
	AStaticMeshActor* Block = World->SpawnActor<AStaticMeshActor>(Center, Rotation);
	UStaticMeshComponent* Mesh = Block->GetStaticMeshComponent();
	Mesh->SetStaticMesh(LoadObject<UStaticMesh>(nullptr, TEXT("/Engine/BasicShapes/Cube.Cube")));
	// The engine's cube measures 100 cm a side, so a 60 cm edge needs a scale of 0.6.
	Mesh->SetWorldScale3D(SizeCm * 0.01);
	return Block;
}

AStaticMeshActor* FKVMechFixture::SpawnFloor(const FVector& TopCenter, double SizeXCm, double SizeYCm)
{
	return SpawnBlock(TopCenter - FVector(0.0, 0.0, 30.0), FVector(SizeXCm, SizeYCm, 60.0));
}

void FKVMechFixture::PlaceMech(const FVector& FloorPoint, double Yaw)
{
	FKVPlayerState Start = Mech->State;
	// Half the height plus 3 cm of clearance: at H 350 the centre is 178 cm above the floor point.
	// The mech still has to drop, which is what Settle waits for. The rest of its state is kept.
	Start.Location = FloorPoint + FVector(0.0, 0.0, Mech->Stats.HeightUnit * 0.5 + 3.0);
	Start.Velocity = FVector::ZeroVector;
	Start.Rotation = FRotator(0.0, Yaw, 0.0);
	Mech->RestoreState(Start);
}

void FKVMechFixture::Settle(int32 Rate)
{
	const float Step = 1.0f / static_cast<float>(Rate);
	// At Rate 60 this makes at most 60 frames, plus the one below. Rate must be above zero, and a
	// mech that has not landed by then is not reported.
	for (int32 Index = 0; Index < Rate && !Mech->GetCharacterMovement()->IsMovingOnGround(); ++Index)
	{
		Frame(Step);
	}
	Frame(Step);
}

TArray<FString> FKVMechFixture::SoundNames() const
{
	TArray<FString> Names;
	for (const FAudioPlayRecord& Play : Audio->GetPlays())
	{
		Names.Add(FString::Printf(TEXT("%s@%.2f"), *Play.SoundPath, Play.Volume));
	}
	return Names;
}

int32 FKVMechFixture::CountSound(const TCHAR* Name) const
{
	const FString Suffix = FString::Printf(TEXT("S_%s.S_%s"), Name, Name);
	int32 Count = 0;
	for (const FAudioPlayRecord& Play : Audio->GetPlays())
	{
		Count += Play.SoundPath.EndsWith(Suffix) ? 1 : 0;
	}
	return Count;
}

void FKVMechFixture::Press(const TCHAR* KeyName)
{
	// Fails the test when the controller does not take the key. The bound action follows in the
	// input step of the next Frame.
	EXPECT_TRUE(Controller->InputKey(FKey(KeyName), IE_Pressed, 1.0f));
}

void FKVMechFixture::Release(const TCHAR* KeyName)
{
	EXPECT_TRUE(Controller->InputKey(FKey(KeyName), IE_Released, 1.0f));
}
