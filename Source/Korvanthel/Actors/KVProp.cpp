/*
 * Runs the props of an expedition: things to shoot, repair, carry, collect or use for an
 * objective. RestoreState builds a prop from its record, and State.Kind then decides its look, its
 * tick, its use and its answer to damage. Objective progress lives in the profile's run, reached
 * through GetRunOf. Loot aside, a prop can be used only while its objective is the run's Stage,
 * and damage to a prop that has an objective follows the same rule. Interact and ReceiveDamage
 * change State and the run first and then have the game mode save, complete or fail.
 */
#include "Korvanthel/Actors/KVProp.h"

#include "Core/MathUtility.h"
#include "CoreUObject/Reflection.h"
#include "Engine/StaticMeshComponent.h"
#include "Engine/World.h"

#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVShapes.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/World/KVGameMode.h"
#include "Korvanthel/World/KVSpatial.h"

#include <cmath>

BEGIN_CLASS(AKVProp, "/Script/Korvanthel")
FIELD_NOSAVE(Shape)
END_CLASS()

namespace
{
constexpr FLinearColor CoreRed(0.90f, 0.20f, 0.10f, 1.0f);
constexpr FLinearColor MissionBlue(0.10f, 0.65f, 0.85f, 1.0f);
constexpr FLinearColor LootGreen(0.20f, 1.0f, 0.70f, 1.0f);
constexpr FLinearColor CoverBrown(0.40f, 0.30f, 0.20f, 1.0f);
constexpr float ShapeScalePerCm = 0.01f; // basic shapes are 100 cm across

// One row per kind, in kind order.
const FKVPropKindLook KindLooks[EKVPropKind::Num] = {
	{TEXT("Cube"), FVector(0.35, 0.35, 0.6), CoreRed, true},
	{TEXT("Cube"), FVector(0.35, 0.35, 0.6), CoreRed, true},
	{TEXT("Cube"), FVector(1.0, 0.65, 0.6), MissionBlue, true},
	{TEXT("Cube"), FVector(0.35, 0.35, 0.6), MissionBlue, true},
	{TEXT("Cube"), FVector(0.35, 0.35, 0.6), MissionBlue, true},
	{TEXT("Cube"), FVector(0.35, 0.35, 0.6), MissionBlue, true},
	{TEXT("Sphere"), FVector(0.35, 0.35, 0.6), MissionBlue, false},
	{TEXT("Sphere"), FVector(0.16, 0.16, 0.16), LootGreen, false},
	{TEXT("Cube"), FVector(0.14, 1.0, 0.65), CoverBrown, true},
};

const TCHAR* const KindNames[EKVPropKind::Num] = {TEXT("Acoplador"), TEXT("Nucleo"), TEXT("Estacion"), TEXT("Rele"),
	TEXT("Carga"), TEXT("Entrega"), TEXT("Senal"), TEXT("Botin"), TEXT("Parapeto")};
// Same order as KindNames and KindLooks, so a new kind needs a row in all three. An empty verb
// belongs to a kind that CanInteract refuses.
const TCHAR* const KindVerbs[EKVPropKind::Num] = {TEXT(""), TEXT(""), TEXT("reparar"), TEXT(""), TEXT("acoplar"),
	TEXT("entregar"), TEXT("registrar"), TEXT(""), TEXT("")};

// Keeps a bad kind in a record from reading outside the tables: -1 gives the first row, and a
// value past the end gives the last.
int32 ClampKind(int32 Kind)
{
	return FMath::Clamp(Kind, 0, EKVPropKind::Num - 1);
}

bool CanKindTakeDamage(int32 Kind)
{
	return Kind == EKVPropKind::Coupler || Kind == EKVPropKind::Core || Kind == EKVPropKind::Station
		|| Kind == EKVPropKind::Cargo || Kind == EKVPropKind::Cover;
}

// Null when any link of the chain is missing. Callers fetch the run again on every call and do not
// keep the pointer.
FKVRun* GetRunOf(AKVGameMode* GameMode)
{
	if (GameMode == nullptr || GameMode->GI == nullptr || GameMode->GI->Profile == nullptr)
	{
		return nullptr;
	}
	return &GameMode->GI->Profile->Run;
}
} // namespace

AKVProp::AKVProp()
{
	PrimaryActorTick.bCanEverTick = true;
	Shape = CreateDefaultSubobject<UStaticMeshComponent>(FName(TEXT("Shape")));
	SetRootComponent(Shape);
	// Only a starting value: RestoreState sets the collision again from the kind's look.
	Shape->SetCollisionProfileName(FName(TEXT("BlockAll")));
}

const FKVPropKindLook& AKVProp::GetKindLook(int32 Kind)
{
	return KindLooks[ClampKind(Kind)];
}

FString AKVProp::GetKindNameOf(int32 Kind)
{
	return FString(KindNames[ClampKind(Kind)]);
}

FString AKVProp::GetVerbOf(int32 Kind)
{
	return FString(KindVerbs[ClampKind(Kind)]);
}

AKVGameMode* AKVProp::GetKVGameMode() const
{
	const UWorld* World = GetWorld();
	return World != nullptr ? Cast<AKVGameMode>(World->GetAuthGameMode()) : nullptr;
}

void AKVProp::RestoreState(const FKVPropState& Record)
{
	State = Record;
	const AKVGameMode* GameMode = GetKVGameMode();
	const float HeightUnit = GameMode != nullptr ? GameMode->GetHeightUnit() : AKVGameMode::DefaultHeightUnit;
	const FKVPropKindLook& Look = GetKindLook(State.Kind);
	// For a height unit of 200, a size of 0.35 H is 70 cm, which is a scale of 0.7 on a 100 cm
	// shape.
	ConfigureShapeMesh(Shape, FString(Look.Shape), Look.Color, Look.SizeInH * (HeightUnit * ShapeScalePerCm));
	Shape->SetCollisionEnabled(Look.bCollides ? ECollisionEnabled::QueryAndPhysics : ECollisionEnabled::NoCollision);
	SetActorLocation(State.Location);
	SetActorRotation(State.Rotation);
	// Comes last so that a record already used or inactive is restored hidden. The actor's switch
	// does not override the shape's own setting, so a live signal or loot stays without collision.
	UpdatePresence();
}

// Must follow every change that can alter IsLive, as in MarkUsed and when a cover expires;
// otherwise a spent prop would stay visible and solid.
void AKVProp::UpdatePresence()
{
	const bool bHidden = !IsLive();
	SetActorHiddenInGame(bHidden);
	SetActorEnableCollision(!bHidden);
}

void AKVProp::MarkUsed()
{
	State.Used = true;
	UpdatePresence();
}

void AKVProp::Tick(float DeltaSeconds)
{
	AActor::Tick(DeltaSeconds);
	AKVGameMode* GameMode = GetKVGameMode();
	if (GameMode == nullptr || GameMode->Robot == nullptr || !IsLive())
	{
		return;
	}
	AKVPawn* Mech = GameMode->Robot;
	const float HeightUnit = GameMode->GetHeightUnit();
	switch (State.Kind)
	{
		case EKVPropKind::Loot:
		{
			const FVector MechLocation = Mech->GetActorLocation();
			const FVector Location = GetActorLocation();
			// Loot needs no key: being near with a clear line is enough, so it is not collected
			// through a wall.
			if (FVector::Dist(MechLocation, Location) < static_cast<double>(HeightUnit * LootPickupRadiusInH)
				&& HasClearLine(Mech, MechLocation, Location, this, true))
			{
				Interact();
			}
			break;
		}
		case EKVPropKind::Cover:
			// For a cover, Progress is the life left in seconds. Running out clears Active,
			// whereas destruction by damage sets Used.
			State.Progress -= DeltaSeconds;
			if (!(State.Progress > 0.0f))
			{
				State.Active = false;
				UpdatePresence();
			}
			break;
		case EKVPropKind::Cargo:
		{
			const FKVRun* Run = GetRunOf(GameMode);
			if (Run != nullptr && Run->Carrying)
			{
				// The carried cargo is placed behind the mech anew each tick, and its collision
				// goes off so that it does not block the mech or stop shots.
				SetActorLocation(Mech->GetActorLocation()
					- Mech->GetActorForwardVector() * static_cast<double>(Mech->Stats.WidthUnit * CargoTrailInW));
				SetActorEnableCollision(false);
			}
			break;
		}
		default:
			break;
	}
}

bool AKVProp::CanInteract() const
{
	AKVGameMode* GameMode = GetKVGameMode();
	const FKVRun* Run = GetRunOf(GameMode);
	// A run that is not null proves that GameMode is not null either, so it can be dereferenced in
	// the same condition.
	if (Run == nullptr || GameMode->Robot == nullptr || GameMode->Robot->State.Downed || !IsLive()
		|| State.Objective != Run->Stage || !Run->Objectives.IsValidIndex(State.Objective))
	{
		return false;
	}
	switch (State.Kind)
	{
		case EKVPropKind::Station:
			// A station can be repaired only in the pause between waves, while the delay is still
			// running.
			return Run->Objectives[State.Objective].WaveDelay > 0.0f;
		case EKVPropKind::Signal:
			return true;
		case EKVPropKind::Cargo:
			// Cargo and delivery test opposite values of Carrying, so only one of the two can be
			// used at a time.
			return !Run->Carrying;
		case EKVPropKind::Delivery:
			return Run->Carrying;
		default:
			return false;
	}
}

void AKVProp::Interact()
{
	AKVGameMode* GameMode = GetKVGameMode();
	FKVRun* Run = GetRunOf(GameMode);
	// Repeats the basic tests instead of calling CanInteract, because Tick comes here directly for
	// loot, which CanInteract always refuses.
	if (Run == nullptr || !IsLive() || GameMode->Robot == nullptr || GameMode->Robot->State.Downed)
	{
		return;
	}
	// Handled before the stage test, so loot can be collected whatever objective is current.
	if (State.Kind == EKVPropKind::Loot)
	{
		GameMode->AddPendingMaterials(State.Resources);
		Run->Mods.Append(State.Mods);
		// Marked before the save, so that the run is not saved with the reward added and the loot
		// still there to take again.
		MarkUsed();
		(void)GameMode->SaveRun(true);
		return;
	}
	if (State.Objective != Run->Stage || !Run->Objectives.IsValidIndex(State.Objective))
	{
		return;
	}
	FKVObjective& Objective = Run->Objectives[State.Objective];
	switch (State.Kind)
	{
		case EKVPropKind::Station:
			if (Objective.WaveDelay > 0.0f)
			{
				// The station is not marked used, so it can be repaired again in the same pause,
				// up to its maximum health.
				State.Health = FMath::Min(State.Health + StationRepairAmount, StationMaxHealth);
				GameMode->SetStatusMessage(TEXT("Estacion reparada entre oleadas. No recupera salud del mecha."),
					InteractStatusSeconds);
				(void)GameMode->SaveRun(true);
			}
			break;
		case EKVPropKind::Signal:
			MarkUsed();
			Objective.Signals += 1;
			GameMode->SetStatusMessage(FString::Printf(TEXT("Senal %d / 3"), Objective.Signals), InteractStatusSeconds);
			if (Objective.Signals < SignalsToComplete)
			{
				(void)GameMode->SaveRun(true);
			}
			else
			{
				GameMode->CompleteObjective(State.Objective);
			}
			break;
		case EKVPropKind::Cargo:
		{
			// The cargo itself stays live; this flag alone makes Tick attach it and makes
			// ReceiveDamage spare it.
			Run->Carrying = true;
			const FString KeyLabel = GameMode->GI->GetKeyLabel(FName(TEXT("Interact")));
			GameMode->SetStatusMessage(
				FString(TEXT("Carga acoplada. Puedes correr, disparar y usar cuerpo a cuerpo. [")) + KeyLabel
					+ TEXT("] en suelo libre: soltar."),
				InteractStatusSeconds);
			(void)GameMode->SaveRun(true);
			break;
		}
		case EKVPropKind::Delivery:
			if (Run->Carrying)
			{
				Run->Carrying = false;
				const int32 ObjectiveIndex = State.Objective;
				// Walks a temporary copy, which lives until the loop ends, so a change to the game
				// mode's list cannot disturb the walk.
				for (AKVProp* Other : TArray<AKVProp*>(GameMode->Props))
				{
					if (IsValid(Other) && Other->State.Kind == EKVPropKind::Cargo
						&& Other->State.Objective == ObjectiveIndex && Other->IsLive())
					{
						Other->MarkUsed();
					}
				}
				GameMode->CompleteObjective(ObjectiveIndex);
			}
			break;
		default:
			break;
	}
}

void AKVProp::ReceiveDamage(float Amount)
{
	AKVGameMode* GameMode = GetKVGameMode();
	// A NaN or infinite amount would spoil Health, so it is dropped before any arithmetic.
	if (GameMode == nullptr || !IsLive() || !std::isfinite(Amount))
	{
		return;
	}
	const FKVRun* Run = GetRunOf(GameMode);
	// A negative Objective means the prop belongs to none, so it can be damaged at any stage, even
	// without a run.
	if (State.Objective >= 0 && (Run == nullptr || State.Objective != Run->Stage))
	{
		return;
	}
	if (State.Kind == EKVPropKind::Core)
	{
		// One live coupler of the same objective is enough to protect the core; the shot then only
		// brings up the message.
		for (const AKVProp* Other : GameMode->Props)
		{
			if (IsValid(Other) && Other->State.Kind == EKVPropKind::Coupler && Other->State.Objective == State.Objective
				&& Other->IsLive())
			{
				GameMode->SetStatusMessage(TEXT("Destruye los dos acopladores para exponer el nucleo."),
					CoreRefusalStatusSeconds);
				return;
			}
		}
	}
	if (!CanKindTakeDamage(State.Kind) || (State.Kind == EKVPropKind::Cargo && Run != nullptr && Run->Carrying))
	{
		return;
	}
	State.Health = FMath::Max(State.Health - Amount, 0.0f);
	if (State.Health > 0.0f)
	{
		return;
	}
	// The prop is marked used before the outcome is reported, so the game mode already finds it
	// spent when it completes, fails or saves.
	MarkUsed();
	switch (State.Kind)
	{
		case EKVPropKind::Core:
			GameMode->CompleteObjective(State.Objective);
			break;
		case EKVPropKind::Station:
		case EKVPropKind::Cargo:
			GameMode->FailExpedition(TEXT("Se destruyo el objetivo protegido."));
			break;
		// Losing a coupler or a cover decides nothing by itself, so the run is only saved.
		default:
			(void)GameMode->SaveRun(true);
			break;
	}
}
