/*
 * Moves a running expedition forward once per step and answers the player's interact action.
 * RunMissionRules adds time, autosaves, starts the current objective when the mech comes near,
 * counts its waves, settles relay capture and the extraction hold, and then clears the actor
 * lists. Interact opens a terminal page in the base; outside it tries extraction, then the nearest
 * reachable prop, then setting down carried cargo, for which DropCargo tries spots with
 * PlacementGroundTest. Progress is kept in the profile's run, while the extraction countdown lives
 * in the game mode. A completion or failure can end the run in mid-step, so the rules ask
 * IsInExpedition again before going on.
 */
#include "Korvanthel/World/KVGameMode.h"

#include "Core/Color.h"
#include "Core/MathUtility.h"
#include "Core/Quat.h"
#include "Engine/CollisionQueryParams.h"
#include "Engine/CollisionShape.h"
#include "Engine/DrawDebugHelpers.h"
#include "Engine/HitResult.h"
#include "Engine/World.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProjectile.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/UI/KVController.h"
#include "Korvanthel/UI/KVHudTexts.h"
#include "Korvanthel/World/KVSpatial.h"

#include <cmath>
#include <iterator>

namespace
{
constexpr int32 TerminalCount = 4;
constexpr double TerminalReachH = 2.0;        // a terminal answers below this horizontal distance
constexpr double PropReachH = 1.4;            // a prop is used below this
constexpr float RelayReachFactor = 1.2f;      // presence at a relay: same floor within 1.2 H
constexpr float ExtractionReachFactor = 2.0f; // the extraction circle: same floor within 2 H
constexpr double ExtractionPointRaiseH = 0.3; // the circle's test point above sector 9's centre
constexpr double ExtractionCircleRaiseCm = 8.0;
constexpr int32 ExtractionCircleSegments = 40;
constexpr float ExtractionCircleThickness = 8.0f;
// An uncontested mech takes a relay from 0 to 100 in 4 seconds; enemies alone need 8 seconds to
// bring it from 0 to -100.
constexpr float CaptureGainPerSecond = 25.0f;
constexpr float CaptureLossPerSecond = 12.5f;
constexpr float CaptureLimit = 100.0f;
constexpr int32 RelaysPerObjective = 2;
constexpr int32 WavesPerObjective = 3;
constexpr int32 SurvivalSplitRevision = 1; // above it, Supervivencia's second wave waits in the next sector
constexpr float WaveStatusSeconds = 5.0f;
constexpr float ExtractionStartStatusSeconds = 5.0f;
constexpr float ShortStatusSeconds = 2.0f;
constexpr float CargoStatusSeconds = 4.0f;
// Tried in this order, the near ring before the far one and straight ahead before the sides and
// the back, so the first spot that fits is also the preferred one.
constexpr double CargoDropDistancesH[] = {0.9, 1.2};
constexpr double CargoDropAnglesDeg[] = {0.0, 45.0, -45.0, 90.0, -90.0, 135.0, -135.0, 180.0};
constexpr double CargoGroundAboveH = 0.2; // the ground trace starts this far above a candidate
constexpr double CargoGroundBelowH = 1.2; // and ends this far below it
constexpr double CargoRaiseH = 0.3;       // the cargo's centre above the ground hit, plus CargoRaiseCm
constexpr double CargoRaiseCm = 2.0;
// Accepts ground that slopes up to about 48.7 degrees, whose cosine is 0.66.
constexpr double CargoMinGroundNormalZ = 0.66;
constexpr float CargoReachFactor = 1.4f;
constexpr double CargoBoxHalfXYH = 0.174;
constexpr double CargoBoxHalfZH = 0.299;
constexpr double NearlyVerticalXY = 1e-4; // a facing with less horizontal length than this has no direction
const FColor ExtractionCircleColor(0, 255, 0, 255);

// Control belongs here although its waves do not finish it; they run beside the relay capture,
// which does.
bool IsWaveFamily(int32 Family)
{
	return Family == EKVObjectiveFamily::Defense || Family == EKVObjectiveFamily::Control
		|| Family == EKVObjectiveFamily::Survival;
}

double HorizontalDistance(const FVector& A, const FVector& B)
{
	return std::sqrt((A.X - B.X) * (A.X - B.X) + (A.Y - B.Y) * (A.Y - B.Y));
}

AKVController* ControllerOf(const AKVPawn* Robot)
{
	return Robot != nullptr ? Cast<AKVController>(Robot->GetController()) : nullptr;
}

// Removes the entries that are no longer live objects, keeping the order of the rest.
template <typename TActor>
void CompactLive(TArray<TActor*>& List)
{
	// Live entries slide down over the others and the leftover tail is cut: A, dead, B becomes A,
	// B, B and then A, B.
	int32 Kept = 0;
	for (int32 Index = 0; Index < List.Num(); ++Index)
	{
		if (IsValid(List[Index]) && !List[Index]->IsActorBeingDestroyed())
		{
			List[Kept++] = List[Index];
		}
	}
	while (List.Num() > Kept)
	{
		List.RemoveAt(List.Num() - 1);
	}
}
} // namespace

// Runs the selected check drivers for this step. Rows A, C and D end the dispatch with false. A
// live selection runs its group B row and goes on to row D unless the live phase is finished.
// Without automation nothing runs and the result is true.
bool AKVGameMode::DispatchChecks(float DeltaSeconds)
{
	if (!CheckSelection.bAutomation)
	{
		return true;
	}
	const auto Run = [this, DeltaSeconds](int32 Row)
	{
		// The override receives the row number, and the table's own driver is then not called.
		if (CheckDriverOverride)
		{
			CheckDriverOverride(Row, DeltaSeconds);
			return;
		}
		(this->*KVCheckSelection::GetCheckTable()[Row].Driver)(DeltaSeconds);
	};
	if (CheckSelection.RowA != KVCheckSelection::NoCheck)
	{
		Run(CheckSelection.RowA);
		return false;
	}
	if (CheckSelection.bLive)
	{
		Run(KVCheckSelection::GetCheckTable().IndexOfByPredicate(
			[](const FKVCheckRoute& Route) { return Route.Group == EKVCheckGroup::B; }));
		if (TestPhase == KVCheckSelection::LiveFinishedPhase)
		{
			return false;
		}
	}
	else if (CheckSelection.RowC != KVCheckSelection::NoCheck)
	{
		Run(CheckSelection.RowC);
		return false;
	}
	if (CheckSelection.RowD != KVCheckSelection::NoCheck)
	{
		Run(CheckSelection.RowD);
		return false;
	}
	// The fallback row runs when no earlier row ended the dispatch, and it still returns true.
	if (!CheckSelection.bLive)
	{
		Run(CheckSelection.RowE != KVCheckSelection::NoCheck ? CheckSelection.RowE
															 : KVCheckSelection::GetDefaultRunRow());
	}
	return true;
}

void AKVGameMode::RunMissionRules(float DeltaSeconds)
{
	if (GI == nullptr || Robot == nullptr)
	{
		return;
	}
	// While saving is blocked the rules stand still, so the run gains no progress that could not
	// be kept, and the menu is opened again whenever it is closed.
	if (GI->bSaveBlocked)
	{
		AKVController* Controller = ControllerOf(Robot);
		if (Controller != nullptr && !Controller->bMenuOpen)
		{
			Controller->OpenMenu(MissionPage);
		}
		return;
	}
	if (!IsInExpedition())
	{
		return;
	}
	FKVRun& Run = GI->Profile->Run;
	Run.Elapsed += DeltaSeconds;
	AutosaveSeconds += DeltaSeconds;
	if (AutosaveSeconds >= AutosaveIntervalSeconds)
	{
		// The timer is not cleared here because SaveRun does it.
		SaveRun(false);
	}
	// A fixed scene has no objectives to advance; it gets the clock and the autosave above and
	// nothing more.
	if (Run.Lab && Run.TrialScene >= 0)
	{
		return;
	}
	const double H = GetHeightUnit();
	const FVector MechLocation = Robot->GetActorLocation();

	// The current objective, taken once: a completion inside this step does not hand the relays the next one.
	const int32 Stage = Run.Stage;
	if (Stage < GuardianStage && Run.Objectives.IsValidIndex(Stage))
	{
		const int32 Family = Run.Objectives[Stage].Family;
		bool bStarted = Run.Objectives[Stage].Started;
		// Started latches: once the mech has come within range, walking away does not stop the
		// objective.
		if (!bStarted && HorizontalDistance(MechLocation, GetObjectivePoint(Stage)) < ObjectiveActivationRangeH * H)
		{
			Run.Objectives[Stage].Started = true;
			bStarted = true;
			if (IsWaveFamily(Family))
			{
				ShowWaveMessage(Stage, 0);
			}
			SaveRun(true);
		}
		if (bStarted && IsWaveFamily(Family) && Run.Objectives[Stage].Wave < WavesPerObjective)
		{
			const int32 Wave = Run.Objectives[Stage].Wave;
			int32 Left = 0;
			for (const AKVEnemy* Enemy : Enemies)
			{
				if (IsValid(Enemy) && !Enemy->State.Dead && (Enemy->State.Room - 2) / 2 == Stage
					&& Enemy->State.Wave == Wave)
				{
					++Left;
				}
			}
			if (Left == 0)
			{
				FKVObjective& Objective = Run.Objectives[Stage];
				// The step that finds the wave empty sets the delay, and later steps run it down.
				// At zero the next wave begins, so each pause lasts WaveDelaySeconds from the step
				// after that.
				if (Objective.WaveDelay > 0.0f)
				{
					Objective.WaveDelay -= DeltaSeconds;
					if (Objective.WaveDelay <= 0.0f)
					{
						Objective.Wave += 1;
						if (Objective.Wave < WavesPerObjective)
						{
							ShowWaveMessage(Stage, Objective.Wave);
							SaveRun(true);
						}
						else if (Family != EKVObjectiveFamily::Control)
						{
							CompleteObjective(Stage);
						}
						else
						{
							SaveRun(true);
						}
					}
				}
				else
				{
					Objective.WaveDelay = WaveDelaySeconds;
				}
			}
		}
		// The stage is compared again because a CompleteObjective call above may have raised it.
		if (bStarted && Family == EKVObjectiveFamily::Control && Run.Stage == Stage && IsInExpedition())
		{
			const int32 Step = Run.Objectives[Stage].Step;
			AKVProp* Relay = nullptr;
			for (AKVProp* Prop : Props)
			{
				if (IsValid(Prop) && Prop->State.Kind == EKVPropKind::Relay && Prop->State.Objective == Stage
					&& Prop->State.Index == Step)
				{
					Relay = Prop;
					break;
				}
			}
			if (Relay != nullptr)
			{
				const FVector RelayLocation = Relay->GetActorLocation();
				const bool bPresent = !Robot->State.Downed
					&& IsReachableSameFloor(Robot, RelayLocation, static_cast<float>(H), RelayReachFactor, Relay);
				// One active, living enemy within reach of the relay is enough to contest it;
				// inactive ones do not count.
				bool bContested = false;
				for (const AKVEnemy* Enemy : Enemies)
				{
					if (IsValid(Enemy) && !Enemy->State.Dead && IsEnemyActive(Enemy)
						&& IsReachableSameFloor(Enemy, RelayLocation, static_cast<float>(H), RelayReachFactor, Relay))
					{
						bContested = true;
						break;
					}
				}
				FKVObjective& Objective = Run.Objectives[Stage];
				// The mech alone gains and enemies alone take away. With both or neither present,
				// Capture stays where it is.
				if (bPresent && !bContested)
				{
					Objective.Capture += CaptureGainPerSecond * DeltaSeconds;
				}
				else if (bContested && !bPresent)
				{
					Objective.Capture -= CaptureLossPerSecond * DeltaSeconds;
				}
				if (Objective.Capture <= -CaptureLimit)
				{
					FailExpedition(TEXT("El enemigo recupero el rele activo."));
					// Failing may already have gone back to the base, so nothing after this may
					// rely on the run.
					return;
				}
				if (Objective.Capture >= CaptureLimit)
				{
					// The captured relay is switched off and the next Step looks for the relay
					// with that Index, starting from a Capture of 0.
					Relay->State.Used = true;
					Relay->SetActorHiddenInGame(true);
					Relay->SetActorEnableCollision(false);
					Objective.Step += 1;
					Objective.Capture = 0.0f;
					if (Objective.Step < RelaysPerObjective)
					{
						SaveRun(true);
					}
					else
					{
						CompleteObjective(Stage);
					}
				}
			}
		}
	}

	// Also stops here when a failure is waiting for the outermost EndImpact, so a doomed run
	// cannot still be extracted.
	if (!IsInExpedition())
	{
		return;
	}
	if (Run.Stage == ExtractionStage)
	{
		const FVector Center = GetSectorPoint(ExtractionSector, FVector::ZeroVector);
		// Drawn anew on each step with no lasting time. The radius of 2.0 H repeats
		// ExtractionReachFactor, so the two have to change together or the circle would not show
		// the real reach.
		DrawDebugCircle(GetWorld(), Center + FVector(0.0, 0.0, ExtractionCircleRaiseCm), 2.0 * H,
			ExtractionCircleSegments, ExtractionCircleColor, false, -1.0f, 0, ExtractionCircleThickness,
			FVector(1.0, 0.0, 0.0), FVector(0.0, 1.0, 0.0));
		if (bExtracting)
		{
			const FVector Point = Center + FVector(0.0, 0.0, ExtractionPointRaiseH * H);
			// Leaving the circle or going down throws the whole count away, and the player has to
			// confirm again; the count is not paused.
			if (Robot->State.Downed
				|| !IsReachableSameFloor(Robot, Point, static_cast<float>(H), ExtractionReachFactor, nullptr))
			{
				bExtracting = false;
				ExtractionSeconds = 0.0f;
				SetStatusMessage(TEXT("Extraccion interrumpida. Vuelve al circulo y confirma con [")
						+ GI->GetKeyLabel(FName(TEXT("Interact"))) + TEXT("]."),
					CargoStatusSeconds);
			}
			else
			{
				ExtractionSeconds += DeltaSeconds;
				if (ExtractionSeconds >= ExtractionSecondsNeeded)
				{
					CompleteExtraction();
					// CompleteExtraction has returned to the base by now, so the clean-up below
					// must not run on the old lists.
					return;
				}
			}
		}
	}

	CompactLive(Shots);
	// Spent cover is destroyed before the list is compacted, so CompactLive drops it in this same
	// step.
	for (AKVProp* Prop : Props)
	{
		if (IsValid(Prop) && !Prop->IsActorBeingDestroyed() && Prop->State.Kind == EKVPropKind::Cover
			&& (!Prop->State.Active || Prop->State.Used))
		{
			Prop->Destroy();
		}
	}
	CompactLive(Props);
}

// Wave counts from 0 and is shown from 1.
void AKVGameMode::ShowWaveMessage(int32 ObjectiveIndex, int32 Wave)
{
	if (GI == nullptr || GI->Profile == nullptr || !GI->Profile->Run.Objectives.IsValidIndex(ObjectiveIndex))
	{
		return;
	}
	const FKVRun& Run = GI->Profile->Run;
	const int32 Family = Run.Objectives[ObjectiveIndex].Family;
	const TArray<FString>& Names = GetFamilyNames();
	const FString Name = Names.IsValidIndex(Family) ? Names[Family] : FString();
	// The same condition under which GetObjectiveTargetLocation moves the mark to the next sector,
	// so the text and the mark have to change together.
	const bool bNextSector =
		Family == EKVObjectiveFamily::Survival && Wave == 1 && Run.Loadout.BalanceRevision > SurvivalSplitRevision;
	SetStatusMessage(FString::Printf(TEXT("%s // oleada %d de 3%s"), *Name, Wave + 1,
						 bNextSector ? TEXT(" // avanza al sector conectado, sigue OBJETIVO") : TEXT("")),
		WaveStatusSeconds);
}

void AKVGameMode::Interact()
{
	if (Robot == nullptr || Robot->State.Downed)
	{
		return;
	}
	const double H = GetHeightUnit();
	const FVector MechLocation = Robot->GetActorLocation();
	if (bInBase)
	{
		int32 Nearest = -1;
		double NearestDistance = TerminalReachH * H;
		for (int32 Index = 0; Index < TerminalCount; ++Index)
		{
			// The four terminals stand at X = -4.5 H, -1.5 H, 1.5 H and 4.5 H, all at Y = 2 H.
			const double Distance = HorizontalDistance(MechLocation, FVector((Index - 1.5) * 3.0 * H, 2.0 * H, 0.0));
			if (Distance < NearestDistance)
			{
				Nearest = Index;
				NearestDistance = Distance;
			}
		}
		if (AKVController* Controller = ControllerOf(Robot))
		{
			const TArray<FString>& Pages = GetTerminalPages();
			// With no terminal in reach Nearest stays -1, and the mission page opens instead.
			Controller->OpenMenu(Pages.IsValidIndex(Nearest) ? Pages[Nearest] : FString(MissionPage));
		}
		return;
	}
	if (GI == nullptr || GI->Profile == nullptr)
	{
		return;
	}
	FKVRun& Run = GI->Profile->Run;
	if (Run.Stage == ExtractionStage)
	{
		const FVector Point =
			GetSectorPoint(ExtractionSector, FVector::ZeroVector) + FVector(0.0, 0.0, ExtractionPointRaiseH * H);
		// Out of reach of the circle, the action falls through to the props, so loot can still be
		// used during extraction.
		if (IsReachableSameFloor(Robot, Point, static_cast<float>(H), ExtractionReachFactor, nullptr))
		{
			if (!bExtracting)
			{
				bExtracting = true;
				ExtractionSeconds = 0.0f;
				SetStatusMessage(
					TEXT("Extraccion iniciada. Permanece dentro del circulo 10 s; puedes moverte y combatir."),
					ExtractionStartStatusSeconds);
				SaveRun(true);
			}
			else
			{
				// A second press leaves the running count alone.
				SetStatusMessage(TEXT("Extraccion ya en curso. El contador no se reinicia."), ShortStatusSeconds);
			}
			return;
		}
	}
	AKVProp* Nearest = nullptr;
	double NearestDistance = PropReachH * H;
	for (AKVProp* Prop : Props)
	{
		if (!IsValid(Prop) || !Prop->CanInteract())
		{
			continue;
		}
		const double Distance = HorizontalDistance(MechLocation, Prop->GetActorLocation());
		// The distance is compared first, so the reach test runs just for props that would become
		// the nearest.
		if (Distance < NearestDistance
			&& IsReachableSameFloor(Robot, Prop->GetActorLocation(), static_cast<float>(H),
				static_cast<float>(PropReachH), Prop))
		{
			Nearest = Prop;
			NearestDistance = Distance;
		}
	}
	// Props come before dropping, so a carrier standing at a usable prop uses it instead of
	// putting the cargo down.
	if (Nearest != nullptr)
	{
		Nearest->Interact();
		return;
	}
	if (Run.Carrying)
	{
		if (DropCargo(false))
		{
			SetStatusMessage(TEXT("Carga en el suelo: puede recibir dano."), CargoStatusSeconds);
			SaveRun(true);
		}
		else
		{
			SetStatusMessage(TEXT("No hay suelo libre alcanzable para soltar la carga. Sigue acoplada; alejate de "
								  "la cobertura."),
				CargoStatusSeconds);
		}
		return;
	}
	SetStatusMessage(TEXT("Sin accion alcanzable. Usa la misma planta y acercate con linea libre; reles por "
						  "presencia, nucleos a disparos."),
		ShortStatusSeconds);
}

// Looks for a place where the cargo can stand near Candidate, and writes OutPlacement only on
// success. bWithReach adds the demands that the mech has a clear line to the spot and can reach it
// on the same floor; a forced drop goes without them.
bool AKVGameMode::PlacementGroundTest(const FVector& Candidate, bool bWithReach, const AKVProp* Cargo,
	FVector& OutPlacement) const
{
	const UWorld* World = GetWorld();
	if (World == nullptr || Robot == nullptr)
	{
		return false;
	}
	const double H = GetHeightUnit();
	if (bWithReach && !HasClearLine(Robot, Robot->GetActorLocation(), Candidate, Cargo, true))
	{
		return false;
	}
	// The mech and the cargo are ignored by both the trace and the overlap test, or their own
	// bodies would block the spot.
	FCollisionQueryParams Params;
	Params.AddIgnoredActor(Robot);
	Params.AddIgnoredActor(Cargo);
	FHitResult Hit;
	// With H = 300 the trace runs from 60 above the candidate to 360 below it. The normal is read
	// only after a hit, since a miss already ends the condition.
	if (!World->LineTraceSingleByChannel(Hit, Candidate + FVector(0.0, 0.0, CargoGroundAboveH * H),
			Candidate - FVector(0.0, 0.0, CargoGroundBelowH * H), ECC_Visibility, Params)
		|| Hit.ImpactNormal.Z < CargoMinGroundNormalZ)
	{
		return false;
	}
	const FVector Placement = Hit.ImpactPoint + FVector(0.0, 0.0, CargoRaiseH * H + CargoRaiseCm);
	if (bWithReach && !IsReachableSameFloor(Robot, Placement, static_cast<float>(H), CargoReachFactor, Cargo))
	{
		return false;
	}
	// The half height of 0.299 H is just under the raise of 0.3 H plus 2 cm, so the box clears
	// level ground: with H = 300, 89.7 against 92. Without that gap the floor itself would count
	// as an obstacle.
	const FCollisionShape Box =
		FCollisionShape::MakeBox(FVector(CargoBoxHalfXYH * H, CargoBoxHalfXYH * H, CargoBoxHalfZH * H));
	if (World->OverlapBlockingTestByChannel(Placement, FQuat::Identity, ECC_Pawn, Box, Params))
	{
		return false;
	}
	OutPlacement = Placement;
	return true;
}

// On false the cargo stays attached and nothing has changed, so the caller can report it and the
// player can try again elsewhere.
bool AKVGameMode::DropCargo(bool bForced)
{
	if (GI == nullptr || GI->Profile == nullptr || Robot == nullptr || !GI->Profile->Run.Carrying)
	{
		return false;
	}
	FKVRun& Run = GI->Profile->Run;
	AKVProp* Cargo = nullptr;
	for (AKVProp* Prop : Props)
	{
		if (IsValid(Prop) && Prop->State.Kind == EKVPropKind::Cargo && !Prop->State.Used && Prop->State.Active
			&& Prop->State.Objective == Run.Stage)
		{
			Cargo = Prop;
			break;
		}
	}
	if (Cargo == nullptr)
	{
		return false;
	}
	const double H = GetHeightUnit();
	FVector Facing = Robot->GetActorForwardVector();
	Facing.Z = 0.0;
	const double FacingLength = Facing.Size();
	// A mech facing straight up or down has no horizontal direction. The zero vector then puts all
	// candidates at the mech's own location and avoids a division by almost zero.
	Facing = FacingLength > NearlyVerticalXY ? Facing / FacingLength : FVector::ZeroVector;
	const FVector MechLocation = Robot->GetActorLocation();
	FVector Placement;
	bool bPlaced = false;
	for (const double Distance : CargoDropDistancesH)
	{
		for (const double Angle : CargoDropAnglesDeg)
		{
			const double Radians = FMath::DegreesToRadians(Angle);
			// Turns the facing around the vertical axis: (1, 0) turned by 45 degrees becomes about
			// (0.707, 0.707).
			const FVector Direction(Facing.X * std::cos(Radians) - Facing.Y * std::sin(Radians),
				Facing.X * std::sin(Radians) + Facing.Y * std::cos(Radians), 0.0);
			if (PlacementGroundTest(MechLocation + Direction * (Distance * H), true, Cargo, Placement))
			{
				bPlaced = true;
				break;
			}
		}
		if (bPlaced)
		{
			break;
		}
	}
	if (!bPlaced && bForced)
	{
		// The place in the cargo's record, which CaptureWorldIntoRun leaves alone while the cargo
		// is carried. A forced drop tries this spot and then eight more in a ring of 1 H around
		// it.
		const FVector Stored = Cargo->State.Location;
		bPlaced = PlacementGroundTest(Stored + FVector(0.0, 0.0, CargoGroundAboveH * H), false, Cargo, Placement);
		for (int32 Index = 0; !bPlaced && Index < static_cast<int32>(std::size(CargoDropAnglesDeg)); ++Index)
		{
			const double Radians = FMath::DegreesToRadians(CargoDropAnglesDeg[Index]);
			const FVector Around =
				Stored + FVector(H * std::cos(Radians), H * std::sin(Radians), CargoGroundAboveH * H);
			bPlaced = PlacementGroundTest(Around, false, Cargo, Placement);
		}
	}
	if (!bPlaced)
	{
		return false;
	}
	Run.Carrying = false;
	// The record and the actor move together, so a later forced drop starts from this place.
	// Collision comes back on only once the cargo stands there.
	Cargo->State.Location = Placement;
	Cargo->SetActorLocation(Placement);
	Cargo->SetActorEnableCollision(true);
	return true;
}
