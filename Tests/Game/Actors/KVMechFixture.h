#pragma once

// A playing world for the mech's tests: the game's game instance with a fresh profile (nothing on disk), a game
// mode of the game's class that only names the pawn and controller (its own start-up and rules stay out), the
// player's AKVController possessing an AKVPawn with the default build applied and the key bindings mapped, the
// null audio device recording every sound, and level blocks made of the basic cube. A frame is what the engine
// does: the controller's input step, then the world's tick (the mech, then its movement).

#include "Collision/WorldCollision.h"
#include "Core/Array.h"
#include "Core/Rotator.h"
#include "Core/Vector.h"
#include "Engine/AudioDevice.h"
#include "Engine/NullAudioDevice.h"
#include "Engine/World.h"

#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Data/KVLoadout.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/UI/KVController.h"
#include "Korvanthel/World/KVGameMode.h"

#include <gtest/gtest.h>

#include <memory>

class AStaticMeshActor;

// The game's game mode class without its start-up, level and rules: BeginPlay and Tick stop at the engine's.
class AKVMechTestGameMode : public AKVGameMode
{
	DECLARE_CLASS(AKVMechTestGameMode, AKVGameMode)

public:
	AKVMechTestGameMode();
	void BeginPlay() override;
	void Tick(float DeltaSeconds) override;
};

namespace KVMechTest
{
// Slot i holds base design i: the default build (revision 1, reference 200 x 90: H 350, W 157.5).
FKVLoadout MakeBaseLoadout(float ReferenceHeight = 200.0f, float ReferenceWidth = 90.0f);
} // namespace KVMechTest

class FKVMechFixture : public testing::Test
{
protected:
	void SetUp() override;
	void TearDown() override;

	// One engine frame of Seconds.
	void Frame(float Seconds);
	void Frames(int32 Count, float Seconds);
	// A blocking cube block of SizeCm centred at Center.
	AStaticMeshActor* SpawnBlock(const FVector& Center, const FVector& SizeCm, const FRotator& Rotation = FRotator());
	// A floor slab 60 cm thick with its top centre at TopCenter.
	AStaticMeshActor* SpawnFloor(const FVector& TopCenter, double SizeXCm, double SizeYCm);
	// Places the mech standing over a floor top at FloorZ, facing Yaw, with the control rotation the same.
	void PlaceMech(const FVector& FloorPoint, double Yaw);
	// Runs frames at Rate until the mech stands on the ground (at most one second), then one more.
	void Settle(int32 Rate);
	// The sounds played since the last ClearSounds, as "Name@volume" of the sound's object name.
	TArray<FString> SoundNames() const;
	int32 CountSound(const TCHAR* Name) const;
	void ClearSounds() { Audio->ClearPlays(); }
	void Press(const TCHAR* KeyName);
	void Release(const TCHAR* KeyName);

	UWorld* World = nullptr;
	UKVGameInstance* GI = nullptr;
	AKVMechTestGameMode* GameMode = nullptr;
	AKVController* Controller = nullptr;
	AKVPawn* Mech = nullptr;
	FNullAudioDevice* Audio = nullptr;
	FWorldCollision Collision;

private:
	std::unique_ptr<FAudioDevice> PreviousAudio;
};
