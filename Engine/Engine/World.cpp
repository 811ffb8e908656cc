/*
 * Keeps the list of actors and takes them from spawn to destruction, along with the start and end
 * of play and the calls to primitive listeners. Spawning appends a slot; destroying only empties
 * it, and EndFrame closes the gaps later, so an index walk over the slots survives callbacks that
 * destroy actors. The flags for begun and ended play decide whether a new actor begins at once,
 * waits for the walk in BeginPlay or is refused. NumLiveActors must change with the slots, since
 * EndFrame compares it with their count.
 */
#include "Engine/World.h"

#include "CoreUObject/Reflection.h"
#include "Engine/Actor.h"
#include "Engine/EngineLog.h"
#include "Engine/GameInstance.h"
#include "Engine/GameModeBase.h"
#include "Engine/PlayerController.h"
#include "Engine/PrimitiveComponent.h"
#include "Engine/PrimitiveListener.h"

#include <cmath>

BEGIN_CLASS(UWorld, "/Script/Engine")
FIELD_NOSAVE(Actors)
FIELD_NOSAVE(GameMode)
FIELD_NOSAVE(GameInstance)
END_CLASS()

UWorld::UWorld() {}

// Takes the transform apart, so the rotation is converted to a rotator here; SpawnActorOfClassAt
// hands its rotator on untouched.
AActor* UWorld::SpawnActorOfClass(UClass* Class, const FTransform& Transform, const FActorSpawnParameters& Parameters)
{
	return SpawnActorPlaced(Class, Transform.GetLocation(), Transform.Rotator(), Transform.GetScale3D(), Parameters);
}

AActor* UWorld::SpawnActorOfClassAt(UClass* Class, const FVector& Location, const FRotator& Rotation,
	const FActorSpawnParameters& Parameters)
{
	return SpawnActorPlaced(Class, Location, Rotation, FVector::OneVector, Parameters);
}

AActor* UWorld::SpawnActorPlaced(UClass* Class, const FVector& Location, const FRotator& Rotation, const FVector& Scale,
	const FActorSpawnParameters& Parameters)
{
	if (Class == nullptr || !Class->IsChildOf(AActor::StaticClass()) || Class->IsAbstract())
	{
		UE_LOG(LogEngine, Error, TEXT("SpawnActor: '%s' is not a concrete actor class"),
			Class != nullptr ? *Class->GetName() : TEXT("(null)"));
		return nullptr;
	}
	if (bEndedPlay)
	{
		UE_LOG(LogEngine, Warning, TEXT("SpawnActor: the world has ended play; '%s' not spawned"), *Class->GetName());
		return nullptr;
	}
	AActor* Actor = NewObject<AActor>(this, Class, Parameters.Name);
	if (Actor == nullptr)
	{
		return nullptr;
	}
	Actor->SetSpawnSerial(NextSpawnSerial++);
	Actor->SetOwner(Parameters.Owner);
	// The actor has its slot before its components register, so code called from there on already
	// finds it in the world.
	Actors.Add(Actor);
	++NumLiveActors;
	Actor->RegisterAllComponents(Location, Rotation, Scale);
	Actor->PostInitializeComponents();
	// PostInitializeComponents may have destroyed the actor, so it is checked again. Before play
	// has begun, the call is left to the walk in BeginPlay.
	if (bBegunPlay && IsValid(Actor))
	{
		Actor->DispatchBeginPlay();
	}
	return Actor;
}

bool UWorld::DestroyActor(AActor* Actor)
{
	if (Actor == nullptr || Actor->IsGarbage() || Actor->IsActorBeingDestroyed())
	{
		return true;
	}
	// Marked before any callback runs, so a second destroy from inside Destroyed or EndPlay
	// returns at the top instead of repeating the sequence. The garbage mark comes last because
	// IsValid refuses the actor from then on.
	Actor->MarkBeingDestroyed();
	Actor->Destroyed();
	Actor->RouteEndPlay(EEndPlayReason::Destroyed);
	Actor->DestroyAllComponents();
	RemoveDestroyedActor(Actor);
	Actor->MarkAsGarbage();
	return true;
}

void UWorld::RemoveDestroyedActor(AActor* Actor)
{
	const int32 Index = Actors.Find(Actor);
	if (Index != INDEX_NONE)
	{
		// The slot is emptied, not removed: with slots A, B, C, taking A out would move B to index
		// 0, and a walk about to step to index 1 would miss it.
		Actors[Index] = nullptr;
		--NumLiveActors;
	}
	if (GameMode == Actor)
	{
		GameMode = nullptr;
	}
	bDestroyedSinceEndFrame = true;
}

TArray<AActor*> UWorld::GetActors() const
{
	TArray<AActor*> Live;
	Live.Reserve(NumLiveActors);
	for (AActor* Actor : Actors)
	{
		if (IsValid(Actor))
		{
			Live.Add(Actor);
		}
	}
	return Live;
}

void UWorld::GetActorsOfClass(const UClass* Class, TArray<AActor*>& OutActors) const
{
	OutActors.Reset();
	for (AActor* Actor : Actors)
	{
		if (IsValid(Actor) && Actor->IsA(Class))
		{
			OutActors.Add(Actor);
		}
	}
}

UObject* UWorld::GetGameModeObject() const
{
	return GameMode;
}

APlayerController* UWorld::GetFirstPlayerController() const
{
	for (AActor* Actor : Actors)
	{
		// An actor in the middle of DestroyActor still fills its slot and is not garbage yet; the
		// second test keeps callbacks from being handed a controller on its way out.
		if (IsValid(Actor) && !Actor->IsActorBeingDestroyed())
		{
			if (APlayerController* Controller = Cast<APlayerController>(Actor))
			{
				return Controller;
			}
		}
	}
	return nullptr;
}

TArray<APlayerController*> UWorld::GetPlayerControllers() const
{
	TArray<APlayerController*> Controllers;
	for (AActor* Actor : Actors)
	{
		if (IsValid(Actor) && !Actor->IsActorBeingDestroyed())
		{
			if (APlayerController* Controller = Cast<APlayerController>(Actor))
			{
				Controllers.Add(Controller);
			}
		}
	}
	return Controllers;
}

bool UWorld::BeginPlay(UClass* GameModeClass)
{
	if (bBegunPlay || bEndedPlay)
	{
		return false;
	}
	UClass* ModeClass = GameModeClass;
	if (ModeClass == nullptr || !ModeClass->IsChildOf(AGameModeBase::StaticClass()) || ModeClass->IsAbstract())
	{
		if (ModeClass != nullptr)
		{
			UE_LOG(LogEngine, Warning, TEXT("BeginPlay: '%s' is not a game mode class; using AGameModeBase"),
				*ModeClass->GetName());
		}
		ModeClass = AGameModeBase::StaticClass();
	}
	// bBegunPlay is still false, so the game mode and the actors StartPlay spawns do not begin
	// yet; the walk below begins them in slot order.
	GameMode = SpawnActorOfClassAs<AGameModeBase>(ModeClass, FTransform::Identity);
	if (GameMode != nullptr)
	{
		GameMode->StartPlay();
	}
	bBegunPlay = true;
	// Actors spawned from inside a BeginPlay begin at once (the world plays), so the walk skips them.
	const int32 NumToBegin = Actors.Num();
	// The second bound matters when a BeginPlay ends play: EndPlay empties Actors, and the walk
	// has to stop there.
	for (int32 Index = 0; Index < NumToBegin && Index < Actors.Num(); ++Index)
	{
		AActor* Actor = Actors[Index];
		if (IsValid(Actor) && !Actor->HasActorBegunPlay())
		{
			Actor->DispatchBeginPlay();
		}
	}
	return true;
}

void UWorld::EndPlay(EEndPlayReason Reason)
{
	if (bEndedPlay)
	{
		return;
	}
	// Set first, so spawns and a nested EndPlay from the callbacks below are refused.
	bEndedPlay = true;
	const TArray<AActor*> Snapshot = GetActors();
	// This pass ends play for the whole snapshot before the next one destroys anything, so a
	// handler can still reach the other actors. The checks skip those an earlier handler
	// destroyed.
	for (AActor* Actor : Snapshot)
	{
		if (IsValid(Actor) && !Actor->IsActorBeingDestroyed())
		{
			Actor->RouteEndPlay(Reason);
		}
	}
	// Cleared after the handlers ran, so timers they set are dropped too.
	TimerManager.ClearAllTimers();
	for (AActor* Actor : GetActors())
	{
		if (!IsValid(Actor) || Actor->IsActorBeingDestroyed())
		{
			continue;
		}
		Actor->MarkBeingDestroyed();
		Actor->DestroyAllComponents();
		RemoveDestroyedActor(Actor);
		Actor->MarkAsGarbage();
	}
	Actors.Empty();
	NumLiveActors = 0;
	GameMode = nullptr;
	DebugDraws.Clear();
}

bool UWorld::EndFrame()
{
	// A paused frame counts as zero seconds, so debug draws do not use up their time during a
	// pause.
	DebugDraws.EndFrame(bPaused ? 0.0f : DeltaSeconds);
	// Unequal counts mean empty slots: 5 slots with 2 destroyed leave 3 live, and the sweep brings
	// both counts back to 3.
	if (NumLiveActors != Actors.Num())
	{
		Actors.RemoveAll([](const AActor* Actor) { return Actor == nullptr || Actor->IsGarbage(); });
		NumLiveActors = Actors.Num();
	}
	const bool bDestroyed = bDestroyedSinceEndFrame;
	bDestroyedSinceEndFrame = false;
	return bDestroyed;
}

void UWorld::AddPrimitiveListener(IPrimitiveListener* Listener, bool bNotifyExisting)
{
	// Ignoring a repeated add keeps a listener from getting each notification twice and from
	// having the existing primitives reported again.
	if (Listener == nullptr || PrimitiveListeners.Contains(Listener))
	{
		return;
	}
	PrimitiveListeners.Add(Listener);
	if (!bNotifyExisting)
	{
		return;
	}
	for (AActor* Actor : GetActors())
	{
		for (UActorComponent* Component : Actor->GetComponents())
		{
			UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Component);
			if (Primitive != nullptr && Primitive->IsRegistered())
			{
				Listener->OnPrimitiveAdded(Primitive);
			}
		}
	}
}

void UWorld::RemovePrimitiveListener(IPrimitiveListener* Listener)
{
	PrimitiveListeners.Remove(Listener);
}

void UWorld::NotifyPrimitiveAdded(UPrimitiveComponent* Component)
{
	// Listeners may not add or remove listeners from inside a call, so the walk needs no copy.
	for (int32 Index = 0; Index < PrimitiveListeners.Num(); ++Index)
	{
		PrimitiveListeners[Index]->OnPrimitiveAdded(Component);
	}
}

void UWorld::NotifyPrimitiveMoved(UPrimitiveComponent* Component)
{
	// Listeners may not add or remove listeners from inside a call, so the walk needs no copy.
	for (int32 Index = 0; Index < PrimitiveListeners.Num(); ++Index)
	{
		PrimitiveListeners[Index]->OnPrimitiveMoved(Component);
	}
}

void UWorld::NotifyPrimitiveChanged(UPrimitiveComponent* Component)
{
	// Listeners may not add or remove listeners from inside a call, so the walk needs no copy.
	for (int32 Index = 0; Index < PrimitiveListeners.Num(); ++Index)
	{
		PrimitiveListeners[Index]->OnPrimitiveChanged(Component);
	}
}

void UWorld::NotifyPrimitiveRemoved(UPrimitiveComponent* Component)
{
	// Listeners may not add or remove listeners from inside a call, so the walk needs no copy.
	for (int32 Index = 0; Index < PrimitiveListeners.Num(); ++Index)
	{
		PrimitiveListeners[Index]->OnPrimitiveRemoved(Component);
	}
}
