/*
 * Starts, saves, resumes and ends an expedition, pays its kills and objectives, and decides which
 * enemies may act. The run record lives in the profile: StartExpedition builds a new one aside and
 * commits it, SaveRun has CaptureWorldIntoRun copy the live actors back into it before the profile
 * is written, and the endings save, resolve the run and go back to the base. Between BeginImpact
 * and EndImpact, saves and failures are only noted; the outermost EndImpact carries them out.
 * Run.Stage drives progress: it counts up through the objectives, then the guardian, then
 * extraction.
 */
#include "Korvanthel/World/KVGameMode.h"

#include "Core/Assert.h"
#include "Core/CommandLine.h"
#include "Core/Guid.h"
#include "Core/Logging.h"
#include "Core/MathUtility.h"
#include "Core/Parse.h"
#include "Core/PlatformTime.h"
#include "Engine/PlayerController.h"
#include "Engine/World.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProjectile.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVMechStats.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/UI/KVController.h"
#include "Korvanthel/World/KVObjectivePlan.h"
#include "Korvanthel/World/KVRoute.h"

#include <limits>

namespace
{
constexpr float ColdAccelerationLoss = 0.1f; // before the cold-acceleration protection
constexpr float MudAccelerationShare = 0.85f;
// An index into the mech's Protections, as is ColdMeleeProtection. A protection of 0 leaves the
// cold penalty whole and 1 cancels it.
constexpr int32 ColdAccelerationProtection = 0;
constexpr int32 ColdMeleeProtection = 1;
constexpr float ColdMeleeExtraSeconds = 0.2f; // before the cold-melee protection
constexpr float BaseMeleeCooldownSeconds = 1.0f;
// This number and PropKindLoot are compared with, or stored as, a prop's Kind, so a renumbering of
// the kinds has to be repeated here.
constexpr int32 PropKindCargo = 4;
constexpr int32 PropKindLoot = 7;
constexpr double StartOffsetBackH = 5.0;   // the mech starts 5 H behind sector 0's centre
constexpr double StartRaiseCm = 10.0;      // above half its height
constexpr double LootDropLowerH = 0.15;    // a loot prop lies this far below the enemy's root
constexpr float LootResourceChance = 0.5f; // a kill adds one material with this chance
constexpr float LootModChance = 0.03f;     // and a mod with this one
constexpr float ObjectiveStatusSeconds = 6.0f;
constexpr float GuardianStatusSeconds = 7.0f;
constexpr float ResumeStatusSeconds = 6.0f;
const FRotator StartRotation(-10.0, 0.0, 0.0);

const TCHAR* const PreviewRefusedText =
	TEXT("Solo se prueban recetas conocidas en un ensayo sin recompensas, desde la base.");
const TCHAR* const InvalidContractText = TEXT("Contrato invalido; no se desplego ni gasto nada.");
const TCHAR* const NoRouteText = TEXT("No se pudo generar una ruta valida; no se gasto nada.");

// The material a kill adds for a draw m of 0..99: Aleacion 0..39, Electronicos 40..64, Actuadores 65..84,
// Compuesto 85..99.
int32 LootMaterialFor(int32 Draw)
{
	// The caller draws with RandHelper(100), so the bounds 39, 64 and 84 give chances of 40, 25,
	// 20 and 15 percent.
	if (Draw <= 39)
	{
		return EKVResource::Alloy;
	}
	if (Draw <= 64)
	{
		return EKVResource::Electronics;
	}
	if (Draw <= 84)
	{
		return EKVResource::Actuators;
	}
	return EKVResource::Composite;
}

// Leaves out the height and the square root, so callers hold it against a squared range: offsets
// of 3 and 4 give 25, which is within a range of 5.
double HorizontalDistanceSquared(const FVector& A, const FVector& B)
{
	const double DX = A.X - B.X;
	const double DY = A.Y - B.Y;
	return DX * DX + DY * DY;
}

double DistanceSquared(const FVector& A, const FVector& B)
{
	const double DZ = A.Z - B.Z;
	return HorizontalDistanceSquared(A, B) + DZ * DZ;
}

// The objective a wave enemy of Room belongs to: (room - 2) / 2, truncated toward zero.
int32 ObjectiveOfRoom(int32 Room)
{
	// Rooms 2 and 3 give 0, rooms 4 and 5 give 1, rooms 6 and 7 give 2. Room 1 also gives 0,
	// because -1 / 2 truncates to 0, while room 0 gives -1.
	return (Room - 2) / 2;
}

// A wave enemy takes part only on the current, started objective's current wave.
bool IsOnCurrentWave(const FKVRun& Run, const FKVEnemyState& Enemy)
{
	const int32 Objective = ObjectiveOfRoom(Enemy.Room);
	// IsValidIndex has to stay ahead of the two reads of Objectives[Objective]; the && stops there
	// for a room that belongs to no objective.
	return Objective == Run.Stage && Run.Objectives.IsValidIndex(Objective) && Run.Objectives[Objective].Started
		&& Run.Objectives[Objective].Wave == Enemy.Wave;
}

// The player's mech: Robot once the deferred start found it, else the first player's pawn when it is the game's.
const AKVPawn* FindMech(const AKVPawn* Robot, const UWorld* World)
{
	if (Robot != nullptr)
	{
		return Robot;
	}
	const APlayerController* Player = World != nullptr ? World->GetFirstPlayerController() : nullptr;
	// The cast gives null for a pawn of another class, and the callers then count with a
	// protection of 0.
	return Player != nullptr ? Cast<AKVPawn>(Player->GetPawn()) : nullptr;
}

// Copies the actor's place into a saved record. An actor whose place is not finite (a fault of the step that
// moved it) keeps the record's own, so that one bad frame cannot fail the profile's validation and block saving
// for the rest of the process; the first such actor of the process is logged.
void KeepFinitePlace(const AActor* Actor, FVector& InOutLocation, FRotator* InOutRotation)
{
	const FVector Location = Actor->GetActorLocation();
	const FRotator Rotation = Actor->GetActorRotation();
	// The rotation is tested even when the caller passes no InOutRotation, so a broken rotation
	// alone also keeps the old location.
	const bool bFinite = !Location.ContainsNaN() && FMath::IsFinite(Location.X) && FMath::IsFinite(Location.Y)
		&& FMath::IsFinite(Location.Z) && FMath::IsFinite(Rotation.Pitch) && FMath::IsFinite(Rotation.Yaw)
		&& FMath::IsFinite(Rotation.Roll);
	if (!bFinite)
	{
		static bool bReported = false;
		if (!bReported)
		{
			bReported = true;
			UE_LOG(LogTemp, Warning, TEXT("%s has no finite place; the run keeps its last saved one"),
				*Actor->GetName());
		}
		return;
	}
	InOutLocation = Location;
	if (InOutRotation != nullptr)
	{
		*InOutRotation = Rotation;
	}
}

// Does nothing for a null pawn or for one that no AKVController holds.
void CloseMenuOf(const AKVPawn* Robot)
{
	if (AKVController* Controller = Robot != nullptr ? Cast<AKVController>(Robot->GetController()) : nullptr)
	{
		Controller->CloseMenu();
	}
}
} // namespace

// The loadout, preview, contract and route refusals return false with their reason in GI->Notice;
// a missing profile or mech returns false without one. A false from the save near the end is
// different: by then the run is committed and its world built.
bool AKVGameMode::StartExpedition(bool bTraining, int32 PreviewDesign)
{
	if (GI == nullptr || GI->Profile == nullptr || Robot == nullptr)
	{
		return false;
	}
	UKVProfile& Profile = *GI->Profile;
	FString DeployMessage;
	if (!GI->ValidateLoadoutForDeploy(DeployMessage))
	{
		GI->Notice = DeployMessage;
		return false;
	}
	const bool bPreview = PreviewDesign >= 0;
	// A negative PreviewDesign means no preview. A preview has to be a training run asked for from
	// the base, and its design must exist and be among the profile's recipes.
	if (bPreview
		&& (!bTraining || !bInBase || PreviewDesign >= GetPieceDesigns().Num()
			|| !Profile.Recipes.Contains(PreviewDesign)))
	{
		GI->Notice = PreviewRefusedText;
		return false;
	}

	// The run is built aside and committed only once the contract and the route hold, so that a refusal leaves
	// the settled run, the loot stream and the files as they were.
	FKVRun Run;
	Run.Active = true;
	Run.Lab = bTraining;
	Run.Id = FGuid::NewGuid();
	Run.Loadout = Profile.Loadout;
	Run.Focus = GI->GuaranteedModCycle;
	Run.RouteVariant = GI->Preferences.RouteVariant;
	Run.TechnicalSamples = GI->Preferences.TechnicalSamples;
	if (GI->bAutomation)
	{
		const TCHAR* CommandLine = FCommandLine::Get();
		FString VariantText;
		// The option is read twice: as text, to know that it was given and to quote it in the
		// warning, then as a number. A number outside 0..MaxRouteVariant leaves the variant from
		// the preferences in place.
		if (FParse::Value(CommandLine, VariantOption, VariantText))
		{
			int32 Variant = 0;
			if (FParse::Value(CommandLine, VariantOption, Variant) && Variant >= 0
				&& Variant <= FKVPreferences::MaxRouteVariant)
			{
				Run.RouteVariant = Variant;
			}
			else
			{
				UE_LOG(LogTemp, Warning, TEXT("Ignoring -KRVLVariant=%s: the route variant is 0, 1 or 2"),
					*VariantText);
			}
		}
		if (FParse::Param(CommandLine, SamplesSwitch))
		{
			Run.TechnicalSamples = true;
		}
	}
	Run.PreviewDesign = PreviewDesign;
	// Training overrides the variant chosen above, so this block has to stay after the preferences
	// and the command line are read.
	if (bTraining)
	{
		Run.GeneratorRevision = 0;
		Run.RouteVariant = 0;
		Run.TrialScene = GI->TrialSceneCycle;
	}
	else
	{
		Run.GeneratorRevision = Run.RouteVariant != 0 ? 2 : 0;
		// Marks a run without a fixed scene; the tests for TrialScene >= 0 in the rules and in
		// IsEnemyActive rely on it.
		Run.TrialScene = -1;
	}
	if (bPreview)
	{
		const int32 Slot = GetPieceDesigns()[PreviewDesign].Slot;
		if (Run.Loadout.Slots.IsValidIndex(Slot))
		{
			// The previewed part goes into the run's loadout with an empty PieceId. This has to
			// happen before ComputeMechStats below, or the mech would start with the stats of the
			// old part.
			Run.Loadout.Slots[Slot].Part = PreviewDesign;
			Run.Loadout.Slots[Slot].PieceId = FGuid();
		}
	}
	if (bTraining)
	{
		// The same scene gets the same seed each time. Outside training a nonzero ContractSeed
		// fixes the seed, and 0 means take one from the clock.
		Run.Seed = Run.TrialScene + TrainingSeedBase;
	}
	else if (ContractSeed != 0)
	{
		Run.Seed = ContractSeed;
	}
	else
	{
		// The mask keeps the low 31 bits, so a clock seed lies in 0..2147483647 and cannot turn
		// negative in the cast.
		Run.Seed = static_cast<int32>(FPlatformTime::Cycles64() & 0x7fffffffull);
	}
	// Loot draws from a seed of its own that follows from the run's seed, so a repeated contract
	// also starts with the same loot seed.
	Run.LootSeed = Run.Seed ^ LootSeedMask;

	// Computed before the route because HeightUnit is what the route generator is given as its
	// scale.
	const FKVMechStats Stats = ComputeMechStats(Run.Loadout, Profile.Mods);
	Run.Loot = ZeroCost();
	const FKVContractPlan Plan = PlanContract(Run.Seed, GI->PriorityObjectiveCycle);
	Run.Hazards = Plan.Hazards;
	if (Plan.Families.Num() != KVObjectivePlan::FamiliesPerPlan)
	{
		GI->Notice = InvalidContractText;
		return false;
	}
	// The plan's order is kept, since Run.Stage is used as the index into Objectives.
	for (const int32 Family : Plan.Families)
	{
		FKVObjective Objective;
		Objective.Family = Family;
		Run.Objectives.Add(Objective);
	}
	const int32 RouteSeed = GetRouteSeed(Run.Seed, Run.RouteVariant);
	Run.Chunks = RouteGeneratorOverride
		? RouteGeneratorOverride(RouteSeed, Stats.HeightUnit, Run.Fallback, RouteAttemptBudget)
		: GenerateRoute(RouteSeed, Stats.HeightUnit, Run.Fallback, RouteAttemptBudget);
	if (Run.Chunks.Num() < MinRouteSectors)
	{
		GI->Notice = NoRouteText;
		return false;
	}
	const double H = Stats.HeightUnit;
	Run.Player.Health = Stats.Stats[EKVMechStat::Health];
	// With H = 300 and the centre of sector 0 at the origin, the mech starts at X = -1500 and Z =
	// 0.5 * 300 + 10 = 160.
	Run.Player.Location = Run.Chunks[0].Center + FVector(-StartOffsetBackH * H, 0.0, 0.5 * H + StartRaiseCm);
	Run.Player.Rotation = StartRotation;

	// Read before the move below, after which the local Run must not be used; from there on
	// Profile.Run is the run.
	const int32 Sectors = Run.Chunks.Num();
	Profile.Run = std::move(Run);
	GI->ResumedRunId = FGuid();
	LootStream.Initialize(Profile.Run.LootSeed);

	BuildExpedition(false);
	if (!SaveRun(true))
	{
		return false;
	}
	GI->LogEvent(bTraining ? TEXT("training_start") : TEXT("mission_start"),
		FString::Printf(TEXT("seed=%d priority=%d focus=%d chunks=%d"), Profile.Run.Seed, GI->PriorityObjectiveCycle,
			GI->GuaranteedModCycle, Sectors));
	CloseMenuOf(Robot);
	return true;
}

// Does nothing without an active run or while saving is blocked. The flag passed to
// BuildExpedition is what tells a restored run from a new one.
void AKVGameMode::ResumeExpedition()
{
	if (GI == nullptr || GI->Profile == nullptr || Robot == nullptr || !GI->Profile->Run.Active || GI->bSaveBlocked)
	{
		return;
	}
	GI->ResumedRunId = GI->Profile->Run.Id;
	BuildExpedition(true);
	// Comes after the build because IsEnemyActive measures between the live actors.
	CancelInactiveWindups();
	CloseMenuOf(Robot);
	SetStatusMessage(TEXT("Expedicion restaurada. La extraccion debe confirmarse de nuevo si estaba en marcha."),
		ResumeStatusSeconds);
}

// Restarts the fixed training scene of the current run. It is refused while a failure waits for
// EndImpact, so that the failure still ends the run it was raised for.
void AKVGameMode::ResetTrial()
{
	if (bInBase || GI == nullptr || GI->Profile == nullptr || !PendingFailure.IsEmpty())
	{
		return;
	}
	const FKVRun& Run = GI->Profile->Run;
	if (!Run.Active || !Run.Lab || Run.TrialScene < 0)
	{
		return;
	}
	// Formatted before the scene is rebuilt, so the log line tells of the attempt that is ending,
	// whatever the rebuild does to the counters.
	const FString Detail = FString::Printf(TEXT("scene=%d shots=%d heatlocks=%d melee=%d damage=%.1f seconds=%.1f"),
		Run.TrialScene, Run.ShotsFired, Run.HeatLocks, Run.MeleeKills, static_cast<double>(Run.DamageTaken),
		static_cast<double>(Run.Elapsed));
	BuildTrainingScene(false);
	if (SaveRun(true))
	{
		GI->LogEvent(TEXT("trial_reset"), Detail);
	}
	CloseMenuOf(Robot);
}

// Inside an impact this returns true although nothing has been written yet; the result of the
// later save in EndImpact is not passed to anyone.
bool AKVGameMode::SaveRun(bool bCritical)
{
	if (GI == nullptr || Robot == nullptr || GI->bSaveBlocked)
	{
		return false;
	}
	if (ImpactDepth >= 1)
	{
		// A critical request is not lowered by later ones: a normal, a critical and a normal save
		// in one impact end as one critical save.
		bPendingCritical = bPendingCritical || bCritical;
		bPendingSave = true;
		return true;
	}
	if (GI->Profile == nullptr)
	{
		return false;
	}
	// In the base the actor lists no longer describe the expedition, so capturing them would
	// replace the run's own enemies, props and shots.
	if (!bInBase && GI->Profile->Run.Active)
	{
		CaptureWorldIntoRun();
	}
	const bool bSaved = GI->SaveProfile(bCritical);
	// Restarted even when the save failed, so the next automatic try comes a full interval later
	// rather than on the next step.
	AutosaveSeconds = 0.0f;
	return bSaved;
}

// Rebuilds the run's three actor lists from nothing, so an actor that is gone from the world also
// leaves the record.
void AKVGameMode::CaptureWorldIntoRun()
{
	if (GI == nullptr || GI->Profile == nullptr || Robot == nullptr)
	{
		return;
	}
	FKVRun& Run = GI->Profile->Run;
	// Done before the enemies are copied, so that no inactive enemy is saved with a windup still
	// running.
	CancelInactiveWindups();
	Run.Player = Robot->CaptureState();
	Run.Enemies.Reset();
	Run.Props.Reset();
	Run.Shots.Reset();
	for (const AKVEnemy* Enemy : Enemies)
	{
		if (IsValid(Enemy))
		{
			FKVEnemyState& Saved = Run.Enemies.Add_GetRef(Enemy->State);
			KeepFinitePlace(Enemy, Saved.Location, &Saved.Rotation);
		}
	}
	for (const AKVProp* Prop : Props)
	{
		if (IsValid(Prop))
		{
			FKVPropState& Saved = Run.Props.Add_GetRef(Prop->State);
			// Carried cargo keeps the location in its record instead of taking the actor's.
			// DropCargo falls back on that stored place when a forced drop finds no ground around
			// the mech.
			if (!(Saved.Kind == PropKindCargo && Run.Carrying))
			{
				KeepFinitePlace(Prop, Saved.Location, nullptr);
			}
		}
	}
	for (const AKVProjectile* Shot : Shots)
	{
		// A resolved shot is left out, so a restored run does not contain it again.
		if (IsValid(Shot) && !Shot->bResolved)
		{
			FKVShotState& Saved = Run.Shots.Add_GetRef(Shot->State);
			KeepFinitePlace(Shot, Saved.Location, nullptr);
		}
	}
	// Stores where the stream stands now, not where it began, so a stream initialised from it goes
	// on with the next draw instead of repeating earlier ones.
	Run.LootSeed = LootStream.GetCurrentSeed();
}

// A count and not a flag, because impacts can nest. With two open, the first EndImpact goes from 2
// to 1 and does nothing; the second reaches 0 and acts. Each call needs its EndImpact, or saves
// stay pending.
void AKVGameMode::BeginImpact()
{
	++ImpactDepth;
}

void AKVGameMode::EndImpact()
{
	checkf(ImpactDepth > 0, TEXT("ImpactDepth>0"));
	--ImpactDepth;
	if (ImpactDepth > 0)
	{
		return;
	}
	// The pending values are moved out and cleared before anything acts on them: a leftover
	// PendingFailure would keep IsInExpedition false, and a leftover save would run again after
	// the next impact.
	const FString Failure = std::move(PendingFailure);
	PendingFailure.Empty();
	const bool bSave = bPendingSave;
	const bool bCritical = bPendingCritical;
	bPendingSave = false;
	bPendingCritical = false;
	// A failure takes the place of the pending save, since FailExpedition saves the run itself
	// before resolving it.
	if (!Failure.IsEmpty())
	{
		FailExpedition(Failure);
	}
	else if (bSave)
	{
		SaveRun(bCritical);
	}
}

// Turns false as soon as a failure is pending, although the run stays active until the outermost
// EndImpact ends it.
bool AKVGameMode::IsInExpedition() const
{
	return !bInBase && GI != nullptr && GI->Profile != nullptr && GI->Profile->Run.Active && PendingFailure.IsEmpty();
}

void AKVGameMode::CompleteExtraction()
{
	if (bInBase || GI == nullptr || GI->Profile == nullptr || !GI->Profile->Run.Active)
	{
		return;
	}
	// The save captures the live world first, so ResolveRun works on the latest state. A training
	// run passes false here and so resolves with the same arguments as a failure.
	SaveRun(false);
	static_cast<void>(GI->ResolveRun(!GI->Profile->Run.Lab, TEXT("FAILED")));
	ReturnToBase();
}

void AKVGameMode::FailExpedition(const FString& Message)
{
	if (ImpactDepth > 0)
	{
		// Only the first failure of an impact is kept; the messages of later ones are dropped.
		if (PendingFailure.IsEmpty())
		{
			PendingFailure = Message;
		}
		return;
	}
	if (bInBase || GI == nullptr || GI->Profile == nullptr || !GI->Profile->Run.Active)
	{
		return;
	}
	SaveRun(false);
	static_cast<void>(GI->ResolveRun(false, TEXT("FAILED")));
	// Put together after ResolveRun, so that whatever stands in Notice by then follows the message
	// on a new line.
	GI->Notice = Message + TEXT("\n") + GI->Notice;
	ReturnToBase();
}

// Goes back to the base even when no run is active, unlike CompleteExtraction and FailExpedition,
// which return early then.
void AKVGameMode::AbandonExpedition()
{
	if (GI != nullptr && GI->Profile != nullptr && GI->Profile->Run.Active)
	{
		SaveRun(false);
		static_cast<void>(GI->ResolveRun(false, TEXT("ABANDONED")));
	}
	ReturnToBase();
}

void AKVGameMode::ReturnToBase()
{
	BuildBase();
	if (AKVController* Controller = Robot != nullptr ? Cast<AKVController>(Robot->GetController()) : nullptr)
	{
		Controller->OpenMenu(MissionPage);
	}
}

// Accepts just the current stage's objective while it is incomplete. A second call for the same
// index finds Complete set and the stage moved on, so it pays nothing twice.
void AKVGameMode::CompleteObjective(int32 Index)
{
	if (GI == nullptr || GI->Profile == nullptr)
	{
		return;
	}
	FKVRun& Run = GI->Profile->Run;
	if (!Run.Objectives.IsValidIndex(Index) || Run.Objectives[Index].Complete || Index != Run.Stage)
	{
		return;
	}
	FKVObjective& Objective = Run.Objectives[Index];
	Objective.Complete = true;
	Objective.FinishedAt = Run.Elapsed;
	AddPendingMaterials(ObjectiveLoot());
	// The first objective adds the mod that StartExpedition took from GuaranteedModCycle; training
	// gets none.
	if (Index == 0 && !Run.Lab)
	{
		Run.Mods.Add(Run.Focus);
	}
	// Raised before the message is built, because the choice between the guardian text and the
	// next-sector text looks at the new stage.
	Run.Stage += 1;
	GI->LogEvent(TEXT("objective_complete"),
		FString::Printf(TEXT("seed=%d family=%d stage=%d seconds=%.1f"), Run.Seed, Objective.Family, Index,
			static_cast<double>(Run.Elapsed)));
	SetStatusMessage(FString::Printf(TEXT("OBJETIVO %d COMPLETADO. +100 Marcas pendientes. %s"), Index + 1,
						 Run.Stage == GuardianStage ? TEXT("Siguiente: guardian.")
													: TEXT("Sigue las balizas hacia el siguiente sector.")),
		ObjectiveStatusSeconds);
	SaveRun(true);
}

// Adds the bundle slot by slot up to the shortest of the lengths involved. Training and inactive
// runs receive nothing, so callers need not test for them.
void AKVGameMode::AddPendingMaterials(const TArray<int32>& Bundle)
{
	if (GI == nullptr || GI->Profile == nullptr)
	{
		return;
	}
	FKVRun& Run = GI->Profile->Run;
	if (!Run.Active || Run.Lab)
	{
		return;
	}
	const int32 Count = FMath::Min(FMath::Min(EKVResource::Num, Bundle.Num()), Run.Loot.Num());
	for (int32 Index = 0; Index < Count; ++Index)
	{
		// Summed in 64 bits and then clamped, so 2147483647 + 1 stays 2147483647 instead of
		// overflowing.
		const int64 Sum = static_cast<int64>(Run.Loot[Index]) + Bundle[Index];
		Run.Loot[Index] = static_cast<int32>(FMath::Clamp(Sum, static_cast<int64>(std::numeric_limits<int32>::min()),
			static_cast<int64>(std::numeric_limits<int32>::max())));
	}
}

// Pays for a kill: the guardian opens extraction and pays straight into the run, other enemies
// leave a loot prop. A melee kill is counted but not saved here, so it reaches the profile with
// the next save made elsewhere.
void AKVGameMode::OnEnemyKilled(AKVEnemy* Enemy, bool bMelee)
{
	if (!IsValid(Enemy) || GI == nullptr || GI->Profile == nullptr)
	{
		return;
	}
	FKVRun& Run = GI->Profile->Run;
	if (bMelee)
	{
		Run.MeleeKills += 1;
	}
	if (Enemy->State.Kind == EKVEnemyKind::Guardian)
	{
		Run.BossDead = true;
		Run.Stage = ExtractionStage;
		AddPendingMaterials(GuardianLoot());
		if (!Run.Lab)
		{
			Run.Mods.Add(LootStream.RandHelper(EKVModKind::Num));
		}
		SetStatusMessage(TEXT("GUARDIAN DERROTADO. Llega a extraccion y pulsa [")
				+ GI->GetKeyLabel(FName(TEXT("Interact"))) + TEXT("]: confirmacion de 10 s."),
			GuardianStatusSeconds);
		if (!bMelee)
		{
			SaveRun(true);
		}
		return;
	}
	// Training leaves no loot prop, and returning here also leaves the loot stream and NextId
	// where they were.
	if (Run.Lab)
	{
		return;
	}
	FKVPropState Loot;
	Loot.Id = Run.NextId++;
	Loot.Kind = PropKindLoot;
	Loot.Objective = -1;
	Loot.Index = 0;
	Loot.Rotation = FRotator::ZeroRotator;
	Loot.Health = 100.0f;
	Loot.Progress = 0.0f;
	Loot.Used = false;
	Loot.Active = true;
	// With H = 300 the prop lies 45 below the enemy's location.
	Loot.Location = Enemy->GetActorLocation() - FVector(0.0, 0.0, LootDropLowerH * GetHeightUnit());
	Loot.Resources = ZeroCost();
	Loot.Resources[EKVResource::Marks] = 1;
	// The order of draws is part of a seed's result: a chance, perhaps a material, a chance,
	// perhaps a mod. Adding, dropping or swapping a draw changes the later drops of the same seed.
	if (LootStream.GetFraction() < LootResourceChance)
	{
		Loot.Resources[LootMaterialFor(LootStream.RandHelper(100))] += 1;
	}
	if (LootStream.GetFraction() < LootModChance)
	{
		Loot.Mods.Add(LootStream.RandHelper(EKVModKind::Num));
	}
	SpawnProp(Loot);
	if (!bMelee)
	{
		SaveRun(true);
	}
}

// Tells whether an enemy may act now. The checks run in order: run state, fixed scene, guardian,
// guardian room, quiet arena, wave, range and last the limit of the nearest MaxActiveEnemies. The
// earlier branches that return true skip the range or the limit.
bool AKVGameMode::IsEnemyActive(const AKVEnemy* Enemy) const
{
	if (bInBase || GI == nullptr || GI->Profile == nullptr || !IsValid(Enemy) || Enemy->State.Dead)
	{
		return false;
	}
	const FKVRun& Run = GI->Profile->Run;
	if (!Run.Active)
	{
		return false;
	}
	const FKVEnemyState& State = Enemy->State;
	// In a fixed scene, room 0 is active at any distance and other rooms stay still.
	if (Run.Lab && Run.TrialScene >= 0)
	{
		return State.Room == 0;
	}
	if (Robot == nullptr)
	{
		return false;
	}
	const double H = GetHeightUnit();
	const FVector MechLocation = Robot->GetActorLocation();
	const FVector EnemyLocation = Enemy->GetActorLocation();
	const bool bGuardian = State.Kind == EKVEnemyKind::Guardian;
	if (bGuardian)
	{
		if (Run.Stage < GuardianStage || Run.BossDead)
		{
			return false;
		}
		const double Range = GuardianRangeH * H;
		return HorizontalDistanceSquared(MechLocation, EnemyLocation) <= Range * Range;
	}
	// Enemies that share the guardian's room wake with its stage and have neither a range nor a
	// place in the limit to pass.
	if (State.Room == GuardianRoom)
	{
		return Run.Stage >= GuardianStage;
	}
	// During the guardian's stage, a mech near the arena's centre silences the enemies of the
	// other rooms, so they do not join that fight.
	if (Run.Stage == GuardianStage && Run.Chunks.IsValidIndex(GuardianRoom))
	{
		const double Quiet = ArenaQuietRangeH * H;
		if (HorizontalDistanceSquared(MechLocation, Run.Chunks[GuardianRoom].Center) <= Quiet * Quiet)
		{
			return false;
		}
	}
	// A negative Wave means the enemy belongs to no wave and needs no started objective.
	if (State.Wave >= 0 && !IsOnCurrentWave(Run, State))
	{
		return false;
	}
	const double Range = ActivationRangeH * H;
	const double RangeSquared = Range * Range;
	if (HorizontalDistanceSquared(MechLocation, EnemyLocation) > RangeSquared)
	{
		return false;
	}
	// The range test above ignores height, but the ranking by nearness includes it.
	const double OwnSquared = DistanceSquared(MechLocation, EnemyLocation);
	int32 Nearer = 0;
	for (const AKVEnemy* Other : Enemies)
	{
		if (Other == Enemy || !IsValid(Other) || Other->State.Dead)
		{
			continue;
		}
		const FKVEnemyState& OtherState = Other->State;
		// Enemies that cannot act because the guardian is not up, or because their wave is not
		// current, take no place from this one.
		if (OtherState.Kind == EKVEnemyKind::Guardian && (Run.Stage < GuardianStage || Run.BossDead))
		{
			continue;
		}
		if (OtherState.Wave >= 0 && !IsOnCurrentWave(Run, OtherState))
		{
			continue;
		}
		const double OtherSquared = DistanceSquared(MechLocation, Other->GetActorLocation());
		// At equal distance the lower Id counts as nearer, so two such enemies cannot both give
		// way or both take the last place.
		if (OtherSquared < RangeSquared
			&& (OtherSquared < OwnSquared || (OtherSquared == OwnSquared && OtherState.Id < State.Id)))
		{
			// With a limit of 4, the enemy stays active with three nearer ones and is refused when
			// the fourth is found.
			if (++Nearer >= MaxActiveEnemies)
			{
				return false;
			}
		}
	}
	return true;
}

// Stops the attack of an enemy that has dropped out of the active set, so it does not resume half
// wound up when it becomes active again.
void AKVGameMode::CancelInactiveWindups()
{
	for (AKVEnemy* Enemy : Enemies)
	{
		if (IsValid(Enemy) && Enemy->State.Windup > 0.0f && !IsEnemyActive(Enemy))
		{
			Enemy->State.Windup = 0.0f;
		}
	}
}

int32 AKVGameMode::CountWindingUpEnemies() const
{
	int32 Count = 0;
	for (const AKVEnemy* Enemy : Enemies)
	{
		if (IsValid(Enemy) && Enemy->State.Windup > 0.0f && IsEnemyActive(Enemy))
		{
			++Count;
		}
	}
	return Count;
}

void AKVGameMode::SetStatusMessage(const FString& Text, float Seconds)
{
	StatusText = Text;
	StatusSeconds = Seconds;
}

// Cold is reduced by the mech's protection, then mud multiplies the rest. Cold alone with
// protection 0.5 gives 1 - 0.5 * 0.1 = 0.95; with mud as well, 0.95 * 0.85 = 0.8075.
float AKVGameMode::GetHazardAccelerationFactor() const
{
	if (bInBase)
	{
		return 1.0f;
	}
	// GI may still be null when this is asked, so the world's game instance stands in; without
	// either, no hazard applies.
	const UKVGameInstance* Instance = GI != nullptr ? GI : Cast<UKVGameInstance>(GetGameInstance());
	const int32 Hazards = Instance != nullptr && Instance->Profile != nullptr ? Instance->Profile->Run.Hazards : 0;
	const AKVPawn* Mech = FindMech(Robot, GetWorld());
	const float ColdProtection = Mech != nullptr ? Mech->Stats.Protections[ColdAccelerationProtection] : 0.0f;
	float Factor = 1.0f;
	if ((Hazards & EKVHazard::Cold) != 0)
	{
		Factor = 1.0f - (1.0f - ColdProtection) * ColdAccelerationLoss;
	}
	if ((Hazards & EKVHazard::Mud) != 0)
	{
		Factor *= MudAccelerationShare;
	}
	return Factor;
}

// Under cold, protection 0 gives 1.2 s, 0.5 gives 1.1 s and 1 gives the plain 1.0 s. Without cold,
// or in the base, it is 1.0 s.
float AKVGameMode::GetMeleeCooldown() const
{
	if (bInBase)
	{
		return BaseMeleeCooldownSeconds;
	}
	const UKVGameInstance* Instance = GI != nullptr ? GI : Cast<UKVGameInstance>(GetGameInstance());
	const int32 Hazards = Instance != nullptr && Instance->Profile != nullptr ? Instance->Profile->Run.Hazards : 0;
	if ((Hazards & EKVHazard::Cold) == 0)
	{
		return BaseMeleeCooldownSeconds;
	}
	const AKVPawn* Mech = FindMech(Robot, GetWorld());
	const float Protection = Mech != nullptr ? Mech->Stats.Protections[ColdMeleeProtection] : 0.0f;
	return BaseMeleeCooldownSeconds + (1.0f - Protection) * ColdMeleeExtraSeconds;
}
