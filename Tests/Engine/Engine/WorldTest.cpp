/*
 * Checks how a world creates, places, iterates, destroys and pauses its actors. Each test starts
 * an engine with ATestGameMode, which leaves four actors in the world before the first frame: game
 * mode, controller, HUD and pawn. Destruction has two stages that the tests keep apart: the actor
 * becomes invalid and leaves the world's list at once, while its memory is reclaimed after a
 * frame. Order is judged from the shared event log and from tick counts.
 */
#include "Engine/World.h"

#include "CoreUObject/GarbageCollection.h"
#include "CoreUObject/WeakObjectPtr.h"
#include "Engine/ActorIterator.h"
#include "Engine/Engine/TestActors.h"
#include "Engine/Engine/WorldTestFixture.h"
#include "Engine/GameModeBase.h"
#include "Engine/PlayerController.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/StaticMeshComponent.h"

#include <gtest/gtest.h>

namespace
{
// Direction vectors come out of a rotation, so they are compared with a small tolerance instead of
// exactly.
constexpr double ExactTolerance = 1.e-9;

class FWorldTest : public FEngineFixture
{
protected:
	void SetUp() override
	{
		// Must come before StartEngine: starting already logs the BeginPlay lines that the first
		// test compares.
		GetTestEventLog().Clear();
		StartEngine(ATestGameMode::StaticClass());
	}
};

TEST_F(FWorldTest, BeginPlaySpawnsGameModeControllerHudAndPossessedPawnInThatOrder)
{
	const TArray<AActor*> Actors = World->GetActors();
	ASSERT_EQ(Actors.Num(), 4);
	EXPECT_TRUE(Actors[0]->IsA<ATestGameMode>());
	EXPECT_TRUE(Actors[1]->IsA<ATestPlayerController>());
	EXPECT_TRUE(Actors[2]->IsA<ATestHUD>());
	EXPECT_TRUE(Actors[3]->IsA<ATestPawn>());
	APlayerController* Player = World->GetFirstPlayerController();
	ASSERT_NE(Player, nullptr);
	EXPECT_EQ(Player->GetPawn(), Actors[3]);
	EXPECT_EQ(Cast<APawn>(Actors[3])->GetController(), Player);
	EXPECT_EQ(Player->GetHUD(), Actors[2]);
	EXPECT_EQ(Player->GetHUD()->GetOwningPlayerController(), Player);
	EXPECT_EQ(World->GetAuthGameMode<ATestGameMode>(), Actors[0]);
	// Every actor begins play once play starts, in spawn order, after all of them exist.
	const std::vector<std::string> Expected = {"GameMode.BeginPlay", "Controller.BeginPlay", "Pawn.BeginPlay"};
	// Four actors but three lines, because ATestHUD does not override BeginPlay and so logs
	// nothing there.
	EXPECT_EQ(GetTestEventLog().Events, Expected);
}

TEST_F(FWorldTest, SpawnPlacesTheRootAtTheTransformOrTheDefault)
{
	AStaticMeshActor* Placed =
		World->SpawnActor<AStaticMeshActor>(FVector(100.0, -20.0, 5.5), FRotator(0.0, 90.0, 0.0));
	ASSERT_NE(Placed, nullptr);
	EXPECT_EQ(Placed->GetActorLocation(), FVector(100.0, -20.0, 5.5));
	EXPECT_EQ(Placed->GetActorRotation(), FRotator(0.0, 90.0, 0.0));
	// Yaw 90 turns forward from +X to +Y and right from +Y to -X.
	EXPECT_TRUE(Placed->GetActorForwardVector().Equals(FVector(0.0, 1.0, 0.0), ExactTolerance));
	EXPECT_TRUE(Placed->GetActorRightVector().Equals(FVector(-1.0, 0.0, 0.0), ExactTolerance));
	EXPECT_EQ(Placed->GetRootComponent(), Placed->GetStaticMeshComponent());
	EXPECT_TRUE(Placed->HasActorBegunPlay());

	AStaticMeshActor* Default = World->SpawnActor<AStaticMeshActor>();
	ASSERT_NE(Default, nullptr);
	EXPECT_EQ(Default->GetActorLocation(), FVector::ZeroVector);
	EXPECT_EQ(Default->GetActorScale3D(), FVector::OneVector);

	// Spawning never tests for overlap: a second actor at the same place still appears.
	AStaticMeshActor* Overlapping = World->SpawnActor<AStaticMeshActor>(FVector(100.0, -20.0, 5.5), FRotator());
	EXPECT_NE(Overlapping, nullptr);
}

TEST_F(FWorldTest, SpawnRefusesClassesThatAreNotActors)
{
	// The switch is not tied to this test, so it is turned back on after the refused spawns.
	FLog::SetStdoutEnabled(false);
	EXPECT_EQ(World->SpawnActorOfClass(UStaticMeshComponent::StaticClass(), FTransform::Identity), nullptr);
	EXPECT_EQ(World->SpawnActorOfClass(nullptr, FTransform::Identity), nullptr);
	// A static mesh actor can be spawned, but it is not an APawn, so the typed call has to yield
	// null.
	EXPECT_EQ(World->SpawnActorOfClassAs<APawn>(AStaticMeshActor::StaticClass(), FTransform::Identity), nullptr);
	FLog::SetStdoutEnabled(true);
}

TEST_F(FWorldTest, DestroyInvalidatesAtOnceAndReclaimsAfterTheFrame)
{
	ATestTickActor* Actor = World->SpawnActor<ATestTickActor>();
	Actor->Label = TEXT("Doomed");
	ATestTickActor* Survivor = World->SpawnActor<ATestTickActor>();
	// Watches the object without keeping it alive, so both stages can be observed: invalid at
	// once, stale once reclaimed.
	const TWeakObjectPtr<ATestTickActor> Weak(Actor);
	const int32 ActorsBefore = World->GetNumActors();
	GetTestEventLog().Clear();

	EXPECT_TRUE(Actor->Destroy());
	EXPECT_FALSE(IsValid(Actor));
	EXPECT_TRUE(Actor->IsActorBeingDestroyed());
	EXPECT_FALSE(Weak.IsValid());
	EXPECT_EQ(World->GetNumActors(), ActorsBefore - 1);
	EXPECT_FALSE(World->GetActors().Contains(Actor));
	const std::vector<std::string> Expected = {"Doomed.EndPlay.Destroyed"};
	EXPECT_EQ(GetTestEventLog().Events, Expected);
	// A second destroy is harmless and does not end play again.
	EXPECT_TRUE(Actor->Destroy());
	EXPECT_EQ(GetTestEventLog().Events, Expected);

	RunFrames(1);
	// Reclaimed after the frame: the weak pointer is stale and the survivor still ticks.
	EXPECT_TRUE(Weak.IsStale());
	EXPECT_EQ(Weak.Get(true), nullptr);
	EXPECT_TRUE(IsValid(Survivor));
	// Exactly one tick for the one frame run, so removing its neighbour neither skipped nor
	// repeated it.
	EXPECT_EQ(Survivor->TickCount, 1);
}

TEST_F(FWorldTest, DestroyingDuringIterationAndTicksIsSafe)
{
	TArray<ATestTickActor*> Spawned;
	for (int32 Index = 0; Index < 6; ++Index)
	{
		ATestTickActor* Actor = World->SpawnActor<ATestTickActor>();
		Actor->Label = FString::Printf(TEXT("A%d"), Index);
		Spawned.Add(Actor);
	}
	// Iteration destroys every other actor as it goes, and the one two ahead: those are skipped.
	int32 Visited = 0;
	// The first step visits A0, which destroys A2 and then itself. The iterator must cope with
	// losing both its current actor and one it has not reached yet.
	for (TActorIterator<ATestTickActor> It(World); It; ++It)
	{
		++Visited;
		if (*It == Spawned[0])
		{
			Spawned[2]->Destroy();
		}
		It->Destroy();
	}
	// A0, A1, A3, A4 and A5 are visited; A2 was destroyed before its turn.
	EXPECT_EQ(Visited, 5);
	// What remains are the four actors made at start: game mode, controller, HUD and pawn.
	EXPECT_EQ(World->GetNumActors(), 4);

	// During ticks: the first ticker destroys the next one, which then does not tick.
	ATestTickActor* First = World->SpawnActor<ATestTickActor>();
	// Spawned after First, so its turn to tick comes later in the same frame, when First has
	// already destroyed it.
	ATestTickActor* Second = World->SpawnActor<ATestTickActor>();
	Second->OnTick = [](ATestTickActor& Self) { ADD_FAILURE() << "a destroyed actor ticked"; };
	const TWeakObjectPtr<ATestTickActor> WeakSecond(Second);
	// Holds a weak pointer because the callback runs again in the second frame, after Second has
	// been reclaimed; Get then gives null and a raw pointer would dangle.
	First->OnTick = [WeakSecond](ATestTickActor& Self)
	{
		if (ATestTickActor* Live = WeakSecond.Get())
		{
			Live->Destroy();
		}
	};
	RunFrames(2);
	EXPECT_EQ(First->TickCount, 2);
	EXPECT_TRUE(WeakSecond.IsStale());
}

TEST_F(FWorldTest, ActorsSpawnedDuringAFrameTickFromTheNextOne)
{
	ATestTickActor* Spawner = World->SpawnActor<ATestTickActor>();
	ATestTickActor* Child = nullptr;
	Spawner->OnTick = [&Child](ATestTickActor& Self)
	{
		// Child is captured by reference, so this spawns once only and lets the test reach the new
		// actor after the frame.
		if (Child == nullptr)
		{
			Child = Self.GetWorld()->SpawnActor<ATestTickActor>();
			Child->Label = TEXT("Child");
		}
	};
	RunFrames(1);
	ASSERT_NE(Child, nullptr);
	EXPECT_TRUE(Child->HasActorBegunPlay());
	// Spawned in the middle of the frame: play has begun for it, but its first tick waits for the
	// next frame.
	EXPECT_EQ(Child->TickCount, 0);
	RunFrames(1);
	EXPECT_EQ(Child->TickCount, 1);
}

TEST_F(FWorldTest, IterationByClassAndTags)
{
	AStaticMeshActor* Tagged = World->SpawnActor<AStaticMeshActor>();
	Tagged->Tags.Add(FName(TEXT("KV_COSMETIC_SKY")));
	World->SpawnActor<AStaticMeshActor>();
	World->SpawnActor<ATestTickActor>();

	TArray<AActor*> Meshes;
	World->GetActorsOfClass(AStaticMeshActor::StaticClass(), Meshes);
	EXPECT_EQ(Meshes.Num(), 2);
	// The result keeps spawn order, so the tagged actor comes first; the tick actor is not a
	// static mesh actor and is left out.
	EXPECT_EQ(Meshes[0], Tagged);
	int32 Pawns = 0;
	for (TActorIterator<APawn> It(World); It; ++It)
	{
		++Pawns;
	}
	// Only the player's own pawn, spawned when the engine started.
	EXPECT_EQ(Pawns, 1);
	// Names compare without regard to case, so the lower-case spelling finds the tag added in
	// capitals.
	EXPECT_TRUE(Tagged->ActorHasTag(FName(TEXT("kv_cosmetic_sky"))));
	EXPECT_FALSE(Tagged->ActorHasTag(FName(TEXT("Other"))));
	// The empty name must not match, even on an actor that has tags.
	EXPECT_FALSE(Tagged->ActorHasTag(NAME_None));
}

TEST_F(FWorldTest, DestroyedPawnIsReleasedByItsController)
{
	APlayerController* Player = World->GetFirstPlayerController();
	APawn* Pawn = Player->GetPawn();
	ASSERT_NE(Pawn, nullptr);
	Pawn->Destroy();
	// Checked before any frame runs: the controller lets go during Destroy itself, not when the
	// object is reclaimed later.
	EXPECT_EQ(Player->GetPawn(), nullptr);
	APawn* Replacement = World->SpawnActor<ATestPawn>();
	Player->Possess(Replacement);
	EXPECT_EQ(Player->GetPawn(), Replacement);
	EXPECT_EQ(Replacement->GetController(), Player);
	// Runs a frame so that the old pawn is reclaimed while the controller already holds the
	// replacement.
	RunFrames(1);
}

TEST_F(FWorldTest, TimeStopsWhilePausedButRealTimeRuns)
{
	Engine->SetUseFixedFrameRate(true);
	ASSERT_TRUE(Engine->SetFixedFrameRate(50.0f));
	RunFrames(5);
	// Five frames of 1/50 s give 5 x 0.02 = 0.1.
	EXPECT_NEAR(World->GetTimeSeconds(), 0.1, 1.e-6);
	World->SetPaused(true);
	RunFrames(5);
	EXPECT_NEAR(World->GetTimeSeconds(), 0.1, 1.e-6);
	// Real time counts the paused frames too: 10 x 0.02 = 0.2.
	EXPECT_NEAR(World->GetRealTimeSeconds(), 0.2, 1.e-6);
	// The frame's delta stays 0.02 while paused; only the accumulated world time stands still.
	EXPECT_FLOAT_EQ(World->GetDeltaSeconds(), 0.02f);
	EXPECT_DOUBLE_EQ(Engine->GetAppDeltaSeconds(), 0.02);
}
} // namespace
