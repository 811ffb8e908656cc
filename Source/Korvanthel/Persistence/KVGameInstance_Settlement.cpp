#include "Korvanthel/Persistence/KVGameInstance.h"

#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Persistence/KVArsenal.h"
#include "Korvanthel/Persistence/KVEventLog.h"

// The settlement of an expedition: an extraction banks the run's loot and found mods and unlocks the recipes of
// the objective families it completed; a training run, a failure and an abandonment bank nothing. A run is
// settled once: its id joins ResolvedRuns in the same critical save that records the outcome.

namespace
{

void BankExtraction(UKVProfile& Profile)
{
	const FKVRun& Run = Profile.Run;
	for (int32 Resource = 0; Resource < Profile.Resources.Num() && Resource < Run.Loot.Num(); ++Resource)
	{
		Profile.Resources[Resource] = FKVArsenal::AddResource(Profile.Resources[Resource], Run.Loot[Resource]);
	}
	for (const int32 Kind : Run.Mods)
	{
		Profile.Mods.Add(FKVModCopy{FGuid::NewGuid(), Kind});
	}
	const TArray<FKVPieceDesign>& Designs = GetPieceDesigns();
	for (const FKVObjective& Objective : Run.Objectives)
	{
		if (!Objective.Complete)
		{
			continue;
		}
		Profile.Families.AddUnique(Objective.Family);
		// The base designs are granted, never unlocked by a family.
		for (int32 Design = EKVPieceDesign::FirstSpecial; Design < Designs.Num(); ++Design)
		{
			if (Designs[Design].Tier == 0 && Designs[Design].Family == Objective.Family)
			{
				Profile.Recipes.AddUnique(Design);
			}
		}
	}
}
} // namespace

bool UKVGameInstance::ResolveRun(bool bExtracted, const FString& Resolution)
{
	if (Profile == nullptr || bSaveBlocked)
	{
		return false;
	}
	FKVRun& Run = Profile->Run;
	if (!Run.Active || Profile->ResolvedRuns.Contains(Run.Id))
	{
		return false;
	}

	const TCHAR* Kind = KVEventKind::Failure;
	if (Run.Lab)
	{
		Run.Resolution = FKVArsenal::TrainingResolution;
		Notice = FKVArsenal::TrainingNotice;
		Kind = KVEventKind::TrainingEnd;
	}
	else if (bExtracted)
	{
		Run.Resolution = FKVArsenal::ExtractedResolution;
		BankExtraction(*Profile);
		Notice = FKVArsenal::ExtractedNotice;
		Kind = KVEventKind::Extract;
	}
	else
	{
		const bool bAbandoned = Resolution.Equals(FKVArsenal::AbandonedResolution, ESearchCase::IgnoreCase);
		Run.Resolution = bAbandoned ? FKVArsenal::AbandonedResolution : FKVArsenal::FailedResolution;
		Notice = FKVArsenal::LostNotice;
	}
	const FString OutcomeNotice = Notice;
	Profile->ResolvedRuns.Add(Run.Id);
	Run.Active = false;
	static_cast<void>(MigrateProfile());

	if (!SaveProfile(true))
	{
		// Saving is now blocked; the files keep the last durable state for recovery.
		Notice = FKVArsenal::SettlementPendingNotice;
		return false;
	}
	// The migration's note, if any, gives way to the outcome the player must read.
	Notice = OutcomeNotice;
	constexpr int32 MarksLootIndex = EKVResource::Marks;
	const int32 Marks = Run.Loot.IsValidIndex(MarksLootIndex) ? Run.Loot[MarksLootIndex] : 0;
	const FString RunId = Run.Id.ToString();
	LogEvent(Kind,
		FString::Printf(FKVArsenal::SettlementDetailFormat, *RunId, Run.Seed, static_cast<double>(Run.Elapsed), Marks,
			Run.ShotsFired, static_cast<double>(Run.DamageTaken), Run.MeleeKills, Run.HeatLocks));
	return true;
}
