// The HUD's per-frame presentation model: a new run resets the hints, the objective lines are refreshed every
// 0.2 s with their change signature, then the threat summary, the critical flag and the hint topic.

#include "Korvanthel/UI/KVHUD.h"

#include <limits>

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProjectile.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/UI/KVHudTexts.h"
#include "Korvanthel/World/KVGameMode.h"

namespace
{
constexpr float RefreshSeconds = 0.2f;
constexpr float DetailSeconds = 5.0f;
// The test is strictly greater: with a capacity of 100, heat 61 asks for the heat hint and 59 does
// not.
constexpr float HeatHintRatio = 0.6f;
constexpr int32 GuardianStage = 3;
constexpr int32 ExtractionStage = 4;

// IsValid must be tested first, because the second test dereferences the pointer.
bool IsLiveActor(const AActor* Actor)
{
	return IsValid(Actor) && Actor->GetWorld() != nullptr;
}

// Splits at the first " | ": OutFirst before it, OutRest after it; without one OutFirst is the whole text.
bool SplitAtBar(const FString& Text, FString& OutFirst, FString& OutRest)
{
	const int32 At = Text.Find(TEXT(" | "), ESearchCase::CaseSensitive);
	if (At < 0)
	{
		OutFirst = Text;
		OutRest.Empty();
		return false;
	}
	OutFirst = Text.Left(At);
	// Skips the three characters of the separator, so "A | B | C" gives "A" and "B | C".
	OutRest = Text.Mid(At + 3);
	return true;
}
} // namespace

void AKVHUD::UpdateModel(AKVGameMode* GameMode, UKVGameInstance* GameInstance, float DeltaSeconds)
{
	// The game instance, profile and robot may be null and are tested before use. GameMode is
	// dereferenced unconditionally, so the caller must pass one.
	const UKVProfile* Profile = GameInstance != nullptr ? GameInstance->Profile.Get() : nullptr;
	const FKVRun* Run = Profile != nullptr ? &Profile->Run : nullptr;
	AKVPawn* Robot = GameMode->Robot;

	// 1. A new run starts the hints and the objective lines over.
	if (Run != nullptr && Run->Id != LastRunId)
	{
		LastRunId = Run->Id;
		HintState.Reset();
		ObjectiveSignature.Empty();
		// Zero makes the refresh below due in this same call. The emptied signature then differs
		// from the new one, which restarts the detail timer.
		ObjectiveRefreshTimer = 0.0f;
	}

	// 2. Timers.
	ObjectiveRefreshTimer = std::max(ObjectiveRefreshTimer - DeltaSeconds, 0.0f);
	DetailTimer = std::max(DetailTimer - DeltaSeconds, 0.0f);

	// 3-4. Objective lines and their change signature.
	if (ObjectiveRefreshTimer <= 0.0f)
	{
		// Restarts from the full interval without carrying over the overshoot: at 0.15 s per frame
		// the lines refresh every second frame, 0.3 s apart.
		ObjectiveRefreshTimer = RefreshSeconds;
		CachedInstruction = GameMode->bInBase ? FString(TEXT("BASE")) : GameMode->GetObjectiveInstruction();
		HeightLine = GameMode->GetHeightReadout();
		InstructionDetail.Empty();
		FString First;
		FString Rest;
		if (!SplitAtBar(CachedInstruction, First, Rest))
		{
			InstructionHeader = CachedInstruction;
		}
		else
		{
			FString Second;
			FString Remainder;
			SplitAtBar(Rest, Second, Remainder);
			// "A | B | C" becomes header "A" with detail "B | C" at the guardian stage outside a
			// trial, and header "A | B" with detail "C" otherwise.
			const bool bTrial = Run != nullptr && Run->Lab && Run->TrialScene >= 0 && !GameMode->bInBase;
			if (Run != nullptr && Run->Stage == GuardianStage && !bTrial)
			{
				InstructionHeader = First;
				InstructionDetail = Rest;
			}
			else
			{
				InstructionHeader = First + TEXT(" | ") + Second;
				InstructionDetail = Remainder;
			}
		}

		if (Run != nullptr)
		{
			// Holds only values whose change should show the detail again. The wave delay enters
			// as 0 or 1, so a delay falling from 3 to 2 changes nothing, while reaching 0 does.
			FString Signature = FString::Printf(TEXT("%d/%d/%d/%d"), Run->Stage, Run->Carrying ? 1 : 0,
				GameMode->bExtracting ? 1 : 0, Run->TrialScene);
			// A stage without an objective entry keeps the four-number signature.
			if (Run->Objectives.IsValidIndex(Run->Stage))
			{
				const FKVObjective& Objective = Run->Objectives[Run->Stage];
				Signature += FString::Printf(TEXT("/%d/%d/%d/%d/%d"), Objective.Family, Objective.Wave, Objective.Step,
					Objective.Signals, Objective.WaveDelay > 0.0f ? 1 : 0);
			}
			if (!Signature.Equals(ObjectiveSignature, ESearchCase::IgnoreCase))
			{
				ObjectiveSignature = Signature;
				DetailTimer = DetailSeconds;
			}
		}
	}

	// 5. Threat summary.
	ThreatCount = 0;
	// Starts at the largest float so that the first finite threat becomes the nearest.
	ThreatNearest = std::numeric_limits<float>::max();
	ThreatText.Empty();
	for (AKVEnemy* Enemy : GameMode->Enemies)
	{
		if (IsLiveActor(Enemy) && !Enemy->State.Dead && GameMode->IsEnemyActive(Enemy) && Enemy->State.Windup > 0.0f)
		{
			// Windups and bomb flight times compete in one ranking: a windup of 0.8 s and a bomb
			// at 0.5 s give a count of 2 and the bomb's text.
			AccumulateNearestThreat(Enemy->State.Windup, GetThreatCueText(Enemy->State.Kind, Enemy->State.Attack),
				ThreatCount, ThreatNearest, ThreatText);
		}
	}
	for (AKVProjectile* Shot : GameMode->Shots)
	{
		if (IsLiveActor(Shot) && !Shot->bResolved && Shot->State.Hostile && Shot->State.HostileArea)
		{
			AccumulateNearestThreat(Shot->State.FlightRemaining, TEXT("[X] BOMBA: evita el circulo con cruz"),
				ThreatCount, ThreatNearest, ThreatText);
		}
	}

	// 6. Critical flag.
	const bool bOverheated = Robot != nullptr && Robot->State.Overheated;
	// Runs after both loops so that the heat line fills in only when no threat claimed the text;
	// ThreatCount stays as it was.
	if (bOverheated && ThreatText.IsEmpty())
	{
		ThreatText = TEXT("[||] CALOR BLOQUEADO: suelta disparo; disponible al 30%");
	}
	// The heat line counts here too, so an overheated robot is critical and the hint clock stands
	// still.
	bCritical = !ThreatText.IsEmpty() || (Robot != nullptr && Robot->State.Downed);

	// 7. Hint topic.
	int32 Topic = -1;
	if (!GameMode->bInBase && Robot != nullptr && Run != nullptr)
	{
		if (Run->Stage >= ExtractionStage)
		{
			Topic = EKVHintTopic::Extraction;
		}
		else
		{
			const float Capacity = Robot->Stats.Stats[EKVMechStat::HeatCapacity];
			if (bOverheated || Robot->State.Heat > HeatHintRatio * Capacity)
			{
				Topic = EKVHintTopic::Heat;
			}
			else if (Robot->State.GuardTime > 0.0f || Robot->State.GuardWait > 0.0f)
			{
				Topic = EKVHintTopic::Guard;
			}
			else
			{
				Topic = EKVHintTopic::Pulse;
			}
			// A finishable enemy in reach overrides the topic chosen above, and one is enough.
			// Health equal to the melee damage qualifies.
			for (AKVEnemy* Enemy : GameMode->Enemies)
			{
				if (IsLiveActor(Enemy) && !Enemy->State.Dead && Robot->CanMeleeTarget(Enemy)
					&& Enemy->State.Health <= Robot->MeleeDamageAgainst(Enemy))
				{
					Topic = EKVHintTopic::Finisher;
					break;
				}
			}
		}
	}
	const uint8 Dismissed = GameInstance != nullptr ? static_cast<uint8>(GameInstance->Preferences.DismissedHints) : 0;
	// Called even with topic -1, so a hint already showing still runs out, for example in the
	// base. It needs this frame's bCritical, hence its place at the end.
	HintState.Update(Topic, Dismissed, DeltaSeconds, false, bCritical);
}
