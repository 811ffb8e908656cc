/*
 * Advances the world's clocks and gives each listed actor one turn per frame. Tick updates the
 * times, BuildTickList takes a snapshot of the actors in a fixed order, RunTicks works through it
 * while holding back actors whose prerequisites have not had their turn, and the timers run last.
 * The snapshot is made before the first turn, so an actor spawned during the frame gets its first
 * turn in a later one. Pausing does not stop the walk; it is tested separately for each actor and
 * component.
 */
#include "Engine/World.h"

#include "Core/Map.h"
#include "Engine/Actor.h"
#include "Engine/ActorComponent.h"
#include "Engine/Controller.h"
#include "Engine/EngineLog.h"
#include "Engine/GameModeBase.h"
#include "Engine/Pawn.h"
#include "Engine/PlayerController.h"

#include <cmath>

// One actor's turn in the frame: the actor, then its components.
struct UWorld::FTickEntry
{
	AActor* Actor = nullptr;
	TArray<AActor*> Prerequisites; // taken when the frame starts
	// Means that the turn is over or under way, not that the actor really ticked.
	bool bDone = false;
};

namespace
{
// The owning actor's own tick switch is not consulted, so components can tick under an actor whose
// Tick is disabled. IsValid must stay first because the later tests dereference the pointer.
bool ComponentCanTick(const UActorComponent* Component, bool bPaused)
{
	return IsValid(Component) && Component->IsRegistered() && Component->HasBegunPlay() && Component->IsActive()
		&& Component->PrimaryComponentTick.IsTickFunctionEnabled()
		&& (!bPaused || Component->PrimaryComponentTick.bTickEvenWhenPaused);
}
} // namespace

// Decides only about the actor's own Tick; RunTicks tests its components separately. While paused,
// an actor passes through its tick setting or, for a player controller, through
// bShouldPerformFullTickWhenPaused.
bool UWorld::CanTickThisFrame(const AActor* Actor) const
{
	if (!Actor->PrimaryActorTick.IsTickFunctionEnabled())
	{
		return false;
	}
	if (!bPaused || Actor->PrimaryActorTick.bTickEvenWhenPaused)
	{
		return true;
	}
	const APlayerController* Controller = Cast<APlayerController>(Actor);
	return Controller != nullptr && Controller->bShouldPerformFullTickWhenPaused;
}

// The order is game mode, first player's pawn, the other actors, then the remaining controllers.
// The game mode and the pawn are taken out of turn, so both later loops must skip them or they
// would tick twice.
void UWorld::BuildTickList(TArray<FTickEntry>& OutEntries) const
{
	OutEntries.Reset();
	OutEntries.Reserve(NumLiveActors);
	AActor* const GameModeActor = IsValid(GameMode) ? GameMode : nullptr;
	const APlayerController* FirstPlayer = GetFirstPlayerController();
	AActor* const PlayerPawn =
		FirstPlayer != nullptr && IsValid(FirstPlayer->GetPawn()) ? FirstPlayer->GetPawn() : nullptr;

	auto AddEntry = [&OutEntries](AActor* Actor)
	{
		FTickEntry& Entry = OutEntries.Emplace_GetRef();
		Entry.Actor = Actor;
		for (const TWeakObjectPtr<AActor>& Prerequisite : Actor->GetTickPrerequisiteActors())
		{
			// A prerequisite that no longer exists is dropped here, so it can't hold its dependant
			// back.
			if (AActor* Live = Prerequisite.Get())
			{
				Entry.Prerequisites.Add(Live);
			}
		}
	};

	if (GameModeActor != nullptr)
	{
		AddEntry(GameModeActor);
	}
	if (PlayerPawn != nullptr && PlayerPawn != GameModeActor)
	{
		AddEntry(PlayerPawn);
	}
	for (AActor* Actor : Actors)
	{
		if (!IsValid(Actor) || Actor == GameModeActor || Actor == PlayerPawn || Actor->IsA<AController>())
		{
			continue;
		}
		AddEntry(Actor);
	}
	// A second pass over the same array puts controllers behind the other actors while keeping
	// their relative order.
	for (AActor* Actor : Actors)
	{
		if (IsValid(Actor) && Actor != GameModeActor && Actor != PlayerPawn && Actor->IsA<AController>())
		{
			AddEntry(Actor);
		}
	}
}

// Runs entries in list order and defers those that are not ready. With the list A, B, C and A
// depending on C, A waits, B runs, C runs, and A follows C at once: B, C, A.
void UWorld::RunTicks(TArray<FTickEntry>& Entries, float FrameDeltaSeconds)
{
	TMap<const AActor*, int32> EntryIndexByActor;
	bool bAnyPrerequisites = false;
	for (int32 Index = 0; Index < Entries.Num(); ++Index)
	{
		bAnyPrerequisites = bAnyPrerequisites || !Entries[Index].Prerequisites.IsEmpty();
	}
	// The lookup table is filled only when some entry has a prerequisite, which spares the usual
	// frame the cost.
	if (bAnyPrerequisites)
	{
		for (int32 Index = 0; Index < Entries.Num(); ++Index)
		{
			EntryIndexByActor.Add(Entries[Index].Actor, Index);
		}
	}

	auto IsReady = [&Entries, &EntryIndexByActor](const FTickEntry& Entry)
	{
		for (const AActor* Prerequisite : Entry.Prerequisites)
		{
			const int32* PrerequisiteIndex = EntryIndexByActor.Find(Prerequisite);
			// A prerequisite outside this frame's list counts as met; waiting for it would never
			// end.
			if (PrerequisiteIndex != nullptr && !Entries[*PrerequisiteIndex].bDone)
			{
				return false;
			}
		}
		return true;
	};

	auto RunEntry = [this, FrameDeltaSeconds](FTickEntry& Entry)
	{
		// Set before the early returns below, so an actor that was destroyed or has not begun play
		// still releases those waiting on it.
		Entry.bDone = true;
		AActor* Actor = Entry.Actor;
		if (!IsValid(Actor) || Actor->IsActorBeingDestroyed() || !Actor->HasActorBegunPlay())
		{
			return;
		}
		if (CanTickThisFrame(Actor))
		{
			Actor->Tick(FrameDeltaSeconds);
		}
		// Walked by index without a copy: a component added during a tick is visited too; one removed shifts
		// the rest, which at worst skips one component for one frame.
		const TArray<UActorComponent*>& Components = Actor->GetComponents();
		for (int32 ComponentIndex = 0; ComponentIndex < Components.Num(); ++ComponentIndex)
		{
			// Tested again before every component, because the actor's Tick or an earlier
			// component may have destroyed the actor.
			if (!IsValid(Actor) || Actor->IsActorBeingDestroyed())
			{
				return;
			}
			UActorComponent* Component = Components[ComponentIndex];
			if (ComponentCanTick(Component, bPaused))
			{
				Component->TickComponent(FrameDeltaSeconds);
			}
		}
	};

	TArray<int32> Waiting;
	for (int32 Index = 0; Index < Entries.Num(); ++Index)
	{
		if (!Entries[Index].Prerequisites.IsEmpty() && !IsReady(Entries[Index]))
		{
			Waiting.Add(Index);
			continue;
		}
		RunEntry(Entries[Index]);
		// Whatever waited on this entry (directly or through another waiting entry) runs right after it.
		bool bRanAny = !Waiting.IsEmpty();
		while (bRanAny)
		{
			bRanAny = false;
			for (int32 WaitIndex = 0; WaitIndex < Waiting.Num(); ++WaitIndex)
			{
				FTickEntry& Candidate = Entries[Waiting[WaitIndex]];
				if (IsReady(Candidate))
				{
					// Removed before it runs so it can't be picked again. Candidate stays valid
					// because it refers into Entries, not Waiting.
					Waiting.RemoveAt(WaitIndex);
					RunEntry(Candidate);
					bRanAny = true;
					// The scan restarts from the front after each run, so the earliest waiting
					// entry that is ready goes first.
					break;
				}
			}
		}
	}
	// Whatever still waits here depends on itself, directly or through others, as when A needs B
	// and B needs A. These entries run anyway in list order, and the warning is logged once per
	// world, not every frame.
	if (!Waiting.IsEmpty())
	{
		if (!bReportedPrerequisiteCycle)
		{
			bReportedPrerequisiteCycle = true;
			UE_LOG(LogEngine, Warning, TEXT("Tick prerequisites form a cycle around '%s'; ticking in the fixed order"),
				*Entries[Waiting[0]].Actor->GetName());
		}
		for (int32 Index : Waiting)
		{
			RunEntry(Entries[Index]);
		}
	}
}

void UWorld::Tick(float InDeltaSeconds)
{
	// A negative, infinite or NaN delta becomes 0: the frame is still counted and actors still
	// tick, but no time passes.
	const float FrameDelta = std::isfinite(InDeltaSeconds) && InDeltaSeconds > 0.0f ? InDeltaSeconds : 0.0f;
	++FrameNumber;
	TimerManager.SetFrameNumber(FrameNumber);
	DeltaSeconds = FrameDelta;
	RealTimeSeconds += FrameDelta;
	// Only TimeSeconds stands still during a pause; RealTimeSeconds and DeltaSeconds have already
	// been updated.
	if (!bPaused)
	{
		TimeSeconds += FrameDelta;
	}
	if (!bBegunPlay || bEndedPlay)
	{
		return;
	}
	TArray<FTickEntry> Entries;
	BuildTickList(Entries);
	RunTicks(Entries, FrameDelta);
	// The flags are read after the actors' turns, so a pause or an end of play set during them
	// already holds the timers back this frame.
	if (!bPaused && !bEndedPlay)
	{
		TimerManager.Tick();
	}
}
