// The objective readouts the HUD, the menu and the checks share: the instruction line, the height readout,
// the point the HUD marks and the enemies left of the current wave.

#include "Korvanthel/World/KVGameMode.h"

#include <cmath>

#include "Core/Name.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"

namespace
{
// Run.Stage below 3 is an index into Run.Objectives; 3 is the guardian and 4 or more is
// extraction.
constexpr int32 GuardianStage = 3;
constexpr int32 ExtractionStage = 4;
constexpr int32 GuardianSector = 8;
constexpr int32 ExtractionSector = 9;
constexpr float ExtractionHoldSeconds = 10.0f;
// In units of the mech's height: a target closer than this to the feet's level reads as the same
// floor.
constexpr float HeightBandUnits = 0.6f;
constexpr float CarriedTargetDropUnits = 0.3f;

bool IsLiveActor(const AActor* Actor)
{
	return IsValid(Actor) && Actor->GetWorld() != nullptr;
}

} // namespace

// Counts the current wave of the current objective, and gives 0 once the stage has passed the
// objectives. Stage 1 takes rooms 4 and 5. The Room > 1 test is needed because (1 - 2) / 2
// truncates to 0 and would put room 1 in the first objective.
int32 AKVGameMode::CountRemainingWaveEnemies() const
{
	const UKVProfile* Profile = GI != nullptr ? GI->Profile.Get() : nullptr;
	if (Profile == nullptr || !Profile->Run.Objectives.IsValidIndex(Profile->Run.Stage))
	{
		return 0;
	}
	const int32 Stage = Profile->Run.Stage;
	const int32 Wave = Profile->Run.Objectives[Stage].Wave;
	int32 Count = 0;
	for (const AKVEnemy* Enemy : Enemies)
	{
		if (IsLiveActor(Enemy) && !Enemy->State.Dead && Enemy->State.Wave == Wave && Enemy->State.Room > 1
			&& (Enemy->State.Room - 2) / 2 == Stage)
		{
			++Count;
		}
	}
	return Count;
}

// Picks the point to mark from the stage, then from the objective's family. With no run to guide,
// it gives the mech's own location, or the origin when there is no mech.
FVector AKVGameMode::GetObjectiveTargetLocation() const
{
	AKVPawn* Mech = Robot;
	const UKVProfile* Profile = GI != nullptr ? GI->Profile.Get() : nullptr;
	const FVector MechLocation = Mech != nullptr ? Mech->GetActorLocation() : FVector();
	if (Profile == nullptr || Mech == nullptr || bInBase)
	{
		return MechLocation;
	}
	const FKVRun& Run = Profile->Run;
	if (Run.Stage == GuardianStage)
	{
		return GetSectorPoint(GuardianSector, FVector());
	}
	if (Run.Stage >= ExtractionStage)
	{
		return GetSectorPoint(ExtractionSector, FVector());
	}
	if (!Run.Objectives.IsValidIndex(Run.Stage))
	{
		return MechLocation;
	}
	const FKVObjective& Objective = Run.Objectives[Run.Stage];
	if (Objective.Family == EKVObjectiveFamily::Transport || Objective.Family == EKVObjectiveFamily::Control)
	{
		for (const AKVProp* Prop : Props)
		{
			if (!IsLiveActor(Prop) || !Prop->State.Active || Prop->State.Used || Prop->State.Objective != Run.Stage)
			{
				continue;
			}
			// Transport points at the cargo until it is carried and at the delivery prop
			// afterwards. Control points at the relay whose Index equals Step, so the mark moves
			// on as soon as a relay is captured.
			const bool bWanted = Objective.Family == EKVObjectiveFamily::Transport
				? Prop->State.Kind == (Run.Carrying ? EKVPropKind::Delivery : EKVPropKind::Cargo)
				: Prop->State.Kind == EKVPropKind::Relay && Prop->State.Index == Objective.Step;
			if (bWanted)
			{
				return Prop->GetActorLocation();
			}
		}
	}
	// The second wave of Survival is fought one sector further on from balance revision 2: stages
	// 0, 1 and 2 give sectors 3, 5 and 7.
	if (Objective.Family == EKVObjectiveFamily::Survival && Objective.Wave == 1 && Run.Loadout.BalanceRevision >= 2)
	{
		return GetSectorPoint(2 * Run.Stage + 3, FVector());
	}
	// Also reached by Transport and Control when no fitting prop is live, so the mark falls back
	// on the objective's own point.
	return GetObjectivePoint(Run.Stage);
}

// Compares the target's height with the mech's feet, not with its centre, and reports the gap in
// H.
FString AKVGameMode::GetHeightReadout() const
{
	AKVPawn* Mech = Robot;
	const UKVProfile* Profile = GI != nullptr ? GI->Profile.Get() : nullptr;
	if (Profile == nullptr || Mech == nullptr || bInBase)
	{
		return TEXT("MISMA COTA");
	}
	const float H = Mech->Stats.HeightUnit;
	double Z = GetObjectiveTargetLocation().Z;
	const FKVRun& Run = Profile->Run;
	if (Run.Objectives.IsValidIndex(Run.Stage))
	{
		const int32 ObjectiveFamily = Run.Objectives[Run.Stage].Family;
		if (ObjectiveFamily == EKVObjectiveFamily::Control || ObjectiveFamily == EKVObjectiveFamily::Transport)
		{
			// These targets are usually props whose centre stands above the floor; DropCargo, for
			// one, sets cargo down 0.3 H up. Lowering the target makes the comparison one of floor
			// against floor.
			Z -= CarriedTargetDropUnits * H;
		}
	}
	const double Feet = Mech->GetActorLocation().Z - 0.5 * H;
	const double D = Z - Feet;
	// With H = 300 the band is 180: a target 240 above the feet reads "ARRIBA 0.8 H", and one 170
	// above reads as the same level.
	if (std::fabs(D) >= HeightBandUnits * H)
	{
		return FString::Printf(TEXT("%s %.1f H"), D > 0.0 ? TEXT("ARRIBA") : TEXT("ABAJO"), std::fabs(D) / H);
	}
	return TEXT("MISMA COTA");
}

// Builds the one-line instruction. The early returns go from the most special state to the plain
// one, so a fixed scene hides the stage, and the objective's details are read only when the stage
// is a valid index.
FString AKVGameMode::GetObjectiveInstruction() const
{
	AKVPawn* Mech = Robot;
	UKVGameInstance* Instance = GI;
	const UKVProfile* Profile = Instance != nullptr ? Instance->Profile.Get() : nullptr;
	if (Profile == nullptr || Mech == nullptr || bInBase)
	{
		return TEXT("BASE");
	}
	const FKVRun& Run = Profile->Run;
	const FString Interact = Instance->GetKeyLabel(FName(TEXT("Interact")));
	if (Run.Lab && Run.TrialScene >= 0)
	{
		return FString::Printf(TEXT("ENSAYO FIJO %d/3 | SIN RECOMPENSAS | ESC: repetir o volver a base"),
			Run.TrialScene + 1);
	}
	if (Run.Stage >= ExtractionStage)
	{
		if (bExtracting)
		{
			// Held at 0, so a hold that overshoots its 10 seconds does not show negative time;
			// after 3.5 s it shows 6.5.
			const double Left = std::max(ExtractionHoldSeconds - ExtractionSeconds, 0.0f);
			return FString::Printf(TEXT("EXTRACCION | quedan %.1f s | mantente dentro, puedes combatir"), Left);
		}
		return TEXT("SALIDA [") + Interact + TEXT("] | aun debes confirmar la extraccion para asegurar el botin");
	}
	if (Run.Stage == GuardianStage)
	{
		return TEXT("4/4 GUARDIAN | esquiva los avisos, golpea durante su exposicion");
	}
	if (!Run.Objectives.IsValidIndex(Run.Stage))
	{
		return TEXT("Contrato invalido: vuelve a la base sin modificar tu perfil.");
	}

	const FKVObjective& Objective = Run.Objectives[Run.Stage];
	int32 CouplersLeft = 0;
	float CoreHealth = 0.0f;
	float StationHealth = 0.0f;
	bool bCoreFound = false;
	bool bStationFound = false;
	for (const AKVProp* Prop : Props)
	{
		if (!IsLiveActor(Prop) || Prop->State.Objective != Run.Stage)
		{
			continue;
		}
		// Couplers and the core count only while standing. The station is read in any state, so
		// its health still shows once it is used up.
		const bool bStanding = Prop->State.Active && !Prop->State.Used;
		if (Prop->State.Kind == EKVPropKind::Coupler && bStanding)
		{
			++CouplersLeft;
		}
		else if (Prop->State.Kind == EKVPropKind::Core && bStanding && !bCoreFound)
		{
			CoreHealth = Prop->State.Health;
			bCoreFound = true;
		}
		else if (Prop->State.Kind == EKVPropKind::Station && !bStationFound)
		{
			StationHealth = Prop->State.Health;
			bStationFound = true;
		}
	}

	FString Detail;
	// Waves count from 0 but are shown from 1. The limit of 3 matters after the last wave, when
	// Wave is already 3 and would read as 4/3.
	const int32 WaveShown = std::min(Objective.Wave + 1, 3);
	switch (Objective.Family)
	{
		case EKVObjectiveFamily::Destruction:
			// Two couplers left show as 0/2 and one left as 1/2. The core's health replaces the
			// count once none stands.
			Detail = CouplersLeft > 0 ? FString::Printf(
						 TEXT("acopladores %d/2 | nucleo bloqueado: destruye los acopladores"), 2 - CouplersLeft)
									  : FString::Printf(TEXT("nucleo EXPUESTO: %.0f HP | dispara al nucleo"),
										  static_cast<double>(CoreHealth));
			break;
		case EKVObjectiveFamily::Defense:
			// A running WaveDelay is the pause between waves, and the text then offers the repair
			// instead of the enemy count.
			Detail = Objective.WaveDelay <= 0.0f
				? FString::Printf(TEXT("oleada %d/3 | quedan %d enemigos | estacion %.0f HP"), WaveShown,
					CountRemainingWaveEnemies(), static_cast<double>(StationHealth))
				: FString::Printf(TEXT("pausa %.1f s: [%s] reparar | estacion %.0f HP"),
					static_cast<double>(Objective.WaveDelay), *Interact, static_cast<double>(StationHealth));
			break;
		case EKVObjectiveFamily::Control:
			// Capture is signed: +50% is the player's progress and -50% the enemy's. The step is
			// held at 2 for the moment after the second relay.
			Detail = FString::Printf(TEXT("rele %d/2 | %+.0f%% | captura por presencia, no con interactuar"),
				std::min(Objective.Step + 1, 2), static_cast<double>(Objective.Capture));
			break;
		case EKVObjectiveFamily::Transport:
			Detail = Run.Carrying ? TEXT("carga ACOPLADA | [") + Interact + TEXT("] en terminal: entregar")
								  : TEXT("busca la carga | [") + Interact + TEXT("] acoplar, despues transportala");
			break;
		case EKVObjectiveFamily::Exploration:
			Detail =
				FString::Printf(TEXT("%d/3 senales registradas | busca las pistas de proximidad"), Objective.Signals);
			break;
		case EKVObjectiveFamily::Survival:
			Detail = Objective.WaveDelay > 0.0f
				? FString::Printf(TEXT("siguiente oleada en %.1f s"), static_cast<double>(Objective.WaveDelay))
				: FString::Printf(TEXT("oleada %d/3 | quedan %d enemigos%s"), WaveShown, CountRemainingWaveEnemies(),
					Objective.Wave == 1 && Run.Loadout.BalanceRevision >= 2 ? TEXT(" | avanza al sector conectado")
																			: TEXT(""));
			break;
		default:
			break;
	}
	// A family outside the table gives an empty name rather than an invalid read.
	const TArray<FString>& Names = GetFamilyNames();
	const FString Name = Names.IsValidIndex(Objective.Family) ? Names[Objective.Family] : FString();
	return FString::Printf(TEXT("%d/3 %s | %s"), Run.Stage + 1, *Name, *Detail);
}
