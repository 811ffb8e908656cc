#pragma once

// UWorld: the one level of the process: its actors in spawn order, time, pause, next-tick timers, the game
// mode, the player controllers and the debug drawing.
//
// A frame (Tick) runs, in this order: every tick allowed on this frame, then the next-tick timers. Tick order:
// the game mode; the first player's pawn; every other actor in spawn order; the controllers in spawn order.
// Each actor's components tick right after it, in creation order (a pawn's movement component right after the
// pawn). An actor with a tick prerequisite waits until that actor (and its components) ticked this frame, then
// ticks at once; prerequisites take effect from the frame after they are added. The tick list is fixed at the
// start of the frame: actors spawned during a frame tick from the next one; an actor destroyed or switched off
// during the frame is skipped when its turn comes. While paused only ticks marked to tick when paused run
// (a player controller also when bShouldPerformFullTickWhenPaused), the world time stands still and the timers
// wait; the real time and the delta given to the ticks that run go on.
//
// Spawning never fails for a valid actor class (there is no collision test). The spawn transform replaces the
// root's location and rotation and multiplies its scale.

#include "Core/Array.h"
#include "Core/Name.h"
#include "Core/Rotator.h"
#include "Core/Transform.h"
#include "Core/Vector.h"
#include "CoreUObject/Class.h"
#include "CoreUObject/Object.h"
#include "Engine/CollisionQueryParams.h"
#include "Engine/CollisionResponseParams.h"
#include "Engine/DebugDrawList.h"
#include "Engine/EngineTypes.h"
#include "Engine/TimerManager.h"

class AActor;
class AGameModeBase;
class APlayerController;
class IPrimitiveListener;
class IWorldCollision;
struct FCollisionShape;
struct FHitResult;
struct FOverlapResult;
class UGameEngine;
class UGameInstance;
class UPrimitiveComponent;

struct FActorSpawnParameters
{
	AActor* Owner = nullptr; // the spawned actor's owner
	FName Name;              // None: "<ClassName>_<N>"
};

class UWorld : public UObject
{
	DECLARE_CLASS(UWorld, UObject)

public:
	UWorld();

	// Spawning ------------------------------------------------------------------------------------------------
	// A new actor of Class at Transform; nullptr (logged) only when Class is not a concrete actor class.
	AActor* SpawnActorOfClass(UClass* Class, const FTransform& Transform,
		const FActorSpawnParameters& Parameters = FActorSpawnParameters());
	// The rotation is kept exactly as given (GetActorRotation reads it back unchanged).
	AActor* SpawnActorOfClassAt(UClass* Class, const FVector& Location, const FRotator& Rotation,
		const FActorSpawnParameters& Parameters = FActorSpawnParameters());
	template <typename T>
	T* SpawnActor(const FVector& Location, const FRotator& Rotation,
		const FActorSpawnParameters& Parameters = FActorSpawnParameters())
	{
		return static_cast<T*>(SpawnActorOfClassAt(T::StaticClass(), Location, Rotation, Parameters));
	}
	template <typename T>
	T* SpawnActor(const FTransform& Transform, const FActorSpawnParameters& Parameters = FActorSpawnParameters())
	{
		return static_cast<T*>(SpawnActorOfClass(T::StaticClass(), Transform, Parameters));
	}
	// At the default transform (origin, no rotation, unit scale).
	template <typename T>
	T* SpawnActor(const FActorSpawnParameters& Parameters = FActorSpawnParameters())
	{
		return static_cast<T*>(SpawnActorOfClass(T::StaticClass(), FTransform::Identity, Parameters));
	}
	// Class must derive from T; nullptr otherwise.
	template <typename T>
	T* SpawnActorOfClassAs(UClass* Class, const FTransform& Transform,
		const FActorSpawnParameters& Parameters = FActorSpawnParameters())
	{
		if (Class == nullptr || !Class->IsChildOf(T::StaticClass()))
		{
			return nullptr;
		}
		return static_cast<T*>(SpawnActorOfClass(Class, Transform, Parameters));
	}
	// Same as Actor->Destroy().
	bool DestroyActor(AActor* Actor);

	// Actors --------------------------------------------------------------------------------------------------
	// Live actors in spawn order (destroyed ones are gone at once).
	TArray<AActor*> GetActors() const;
	int32 GetNumActors() const { return NumLiveActors; }
	// Every live actor that is a Class, in spawn order (OutActors emptied first).
	void GetActorsOfClass(const UClass* Class, TArray<AActor*>& OutActors) const;
	// Internal (iterators): the spawn-order slots, destroyed ones nullptr until the end of the frame.
	const TArray<AActor*>& GetActorSlots() const { return Actors; }

	// Framework -------------------------------------------------------------------------------------------------
	AGameModeBase* GetAuthGameMode() const { return GameMode; }
	// The game mode as a T, or nullptr.
	template <typename T>
	T* GetAuthGameMode() const
	{
		return Cast<T>(GetGameModeObject());
	}
	APlayerController* GetFirstPlayerController() const;
	// Live player controllers in spawn order.
	TArray<APlayerController*> GetPlayerControllers() const;
	UGameInstance* GetGameInstance() const { return GameInstance; }
	void SetGameInstance(UGameInstance* InGameInstance) { GameInstance = InGameInstance; }
	// The engine running this world, or nullptr for a world made without one (tests).
	UGameEngine* GetEngine() const { return Engine; }
	void SetEngine(UGameEngine* InEngine) { Engine = InEngine; }

	// Play -------------------------------------------------------------------------------------------------------
	// Spawns the game mode of GameModeClass (AGameModeBase when nullptr or not a game mode), lets it start play
	// (player controller, HUD, pawn), then begins play of every actor in spawn order. Once only; false after.
	bool BeginPlay(UClass* GameModeClass);
	bool HasBegunPlay() const { return bBegunPlay; }
	// Ends play of every live actor in spawn order with Reason, then destroys them all. Once only.
	void EndPlay(EEndPlayReason Reason);
	bool HasEndedPlay() const { return bEndedPlay; }

	// One frame of ticks and timers with the frame's delta in seconds (negative or not finite counts as 0).
	void Tick(float DeltaSeconds);
	// After the frame is presented: expires debug draws and drops destroyed actors from the slots.
	// True when actors were destroyed since the last call (their memory can be reclaimed now).
	bool EndFrame();

	// Time and pause ------------------------------------------------------------------------------------------------
	// Seconds of unpaused play.
	double GetTimeSeconds() const { return TimeSeconds; }
	// Seconds of play, paused ones included.
	double GetRealTimeSeconds() const { return RealTimeSeconds; }
	// The delta of the current (or last) frame.
	float GetDeltaSeconds() const { return DeltaSeconds; }
	// Frames ticked so far (the current frame's number during a tick, 1 for the first).
	int64 GetFrameNumber() const { return FrameNumber; }
	void SetPaused(bool bInPaused) { bPaused = bInPaused; }
	bool IsPaused() const { return bPaused; }

	FTimerManager& GetTimerManager() { return TimerManager; }
	const FTimerManager& GetTimerManager() const { return TimerManager; }
	FDebugDrawList& GetDebugDrawList() { return DebugDraws; }
	const FDebugDrawList& GetDebugDrawList() const { return DebugDraws; }

	// Primitive listeners -------------------------------------------------------------------------------------------
	// Adds a listener (once); with bNotifyExisting every primitive already in the world is reported as added.
	void AddPrimitiveListener(IPrimitiveListener* Listener, bool bNotifyExisting = true);
	void RemovePrimitiveListener(IPrimitiveListener* Listener);
	// Internal: called by primitive components.
	void NotifyPrimitiveAdded(UPrimitiveComponent* Component);
	void NotifyPrimitiveMoved(UPrimitiveComponent* Component);
	void NotifyPrimitiveChanged(UPrimitiveComponent* Component);
	void NotifyPrimitiveRemoved(UPrimitiveComponent* Component);

	// Collision queries ------------------------------------------------------------------------------------------
	// Forwarded to the collision provider (not owned; it must outlive its installation); without one nothing is
	// hit. The rules of each query are IWorldCollision's (Engine/WorldCollision.h).
	void SetWorldCollision(IWorldCollision* InCollision) { Collision = InCollision; }
	IWorldCollision* GetWorldCollision() const { return Collision; }
	// True when OutHit is a blocking hit; OutHit is reset first (TraceStart and TraceEnd set).
	bool LineTraceSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End,
		ECollisionChannel TraceChannel, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam,
		const FCollisionResponseParams& ResponseParam = FCollisionResponseParams::DefaultResponseParam) const;
	bool SweepSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rot,
		ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape,
		const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam,
		const FCollisionResponseParams& ResponseParam = FCollisionResponseParams::DefaultResponseParam) const;
	bool OverlapBlockingTestByChannel(const FVector& Pos, const FQuat& Rot, ECollisionChannel TraceChannel,
		const FCollisionShape& CollisionShape,
		const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam,
		const FCollisionResponseParams& ResponseParam = FCollisionResponseParams::DefaultResponseParam) const;
	// Every blocking overlap of a capsule at Pos with its minimum translation (OutOverlaps reset); the count.
	int32 ComputePenetrationsByChannel(TArray<FOverlapResult>& OutOverlaps, const FVector& Pos,
		ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape,
		const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const;

	// Internal: the actor-side half of Destroy.
	void RemoveDestroyedActor(AActor* Actor);

private:
	struct FTickEntry;
	UObject* GetGameModeObject() const;
	AActor* SpawnActorPlaced(UClass* Class, const FVector& Location, const FRotator& Rotation, const FVector& Scale,
		const FActorSpawnParameters& Parameters);
	void BuildTickList(TArray<FTickEntry>& OutEntries) const;
	void RunTicks(TArray<FTickEntry>& Entries, float FrameDeltaSeconds);
	bool CanTickThisFrame(const AActor* Actor) const;

	TArray<AActor*> Actors;
	int32 NumLiveActors = 0;
	int64 NextSpawnSerial = 0;
	AGameModeBase* GameMode = nullptr;
	UGameInstance* GameInstance = nullptr;
	UGameEngine* Engine = nullptr;
	TArray<IPrimitiveListener*> PrimitiveListeners;
	IWorldCollision* Collision = nullptr;
	FTimerManager TimerManager;
	FDebugDrawList DebugDraws;
	double TimeSeconds = 0.0;
	double RealTimeSeconds = 0.0;
	float DeltaSeconds = 0.0f;
	int64 FrameNumber = 0;
	bool bPaused = false;
	bool bBegunPlay = false;
	bool bEndedPlay = false;
	bool bDestroyedSinceEndFrame = false;
	bool bReportedPrerequisiteCycle = false;
};
