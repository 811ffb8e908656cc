#include "Korvanthel/Persistence/KVGameInstance.h"

#include "Core/DateTime.h"
#include "Core/FileHelper.h"
#include "Core/FileManager.h"
#include "Core/JsonObject.h"
#include "Core/JsonSerializer.h"
#include "Core/Logging.h"
#include "Core/MathUtility.h"
#include "Core/PlatformClock.h"
#include "Core/Paths.h"

#include "Korvanthel/Data/KVMechStats.h"
#include "Korvanthel/Data/KVRunStatus.h"
#include "Korvanthel/Persistence/KVProcessSwitches.h"
#include "Korvanthel/Persistence/KVRunReport.h"

#include <algorithm>

namespace
{
// Sets a number member; a value that is not finite is written as null by the writer and noted for one warning.
void SetReportNumber(FJsonObject& Report, const TCHAR* Key, double Value, bool& bInOutNonFinite)
{
	if (!FMath::IsFinite(Value))
	{
		bInOutNonFinite = true;
	}
	Report.SetNumberField(Key, Value);
}

// Whether a number the report prints from these records is not finite (the writer puts null in its place).
bool HasNonFiniteObjective(const TArray<FKVObjective>& Objectives)
{
	for (const FKVObjective& Objective : Objectives)
	{
		if (!FMath::IsFinite(Objective.FinishedAt))
		{
			return true;
		}
	}
	return false;
}

bool HasNonFiniteChunk(const TArray<FKVChunk>& Chunks)
{
	for (const FKVChunk& Chunk : Chunks)
	{
		if (!FMath::IsFinite(Chunk.Slope) || !FMath::IsFinite(Chunk.Center.Z))
		{
			return true;
		}
	}
	return false;
}

bool HasNonFiniteOrder(const TArray<FKVOrder>& Orders)
{
	for (const FKVOrder& Order : Orders)
	{
		if (!FMath::IsFinite(Order.StartUtc) || !FMath::IsFinite(Order.EndUtc))
		{
			return true;
		}
	}
	return false;
}

// The outcome member: "IN_PROGRESS" while active, else the resolution or "UNKNOWN_LEGACY" when empty.
FString ReportOutcome(const FKVRun& Run)
{
	if (Run.Active)
	{
		return TEXT("IN_PROGRESS");
	}
	return Run.Resolution.IsEmpty() ? FString(TEXT("UNKNOWN_LEGACY")) : Run.Resolution;
}

} // namespace

FString UKVGameInstance::GetExpeditionStatusCode() const
{
	if (Profile == nullptr)
	{
		return TEXT("NO_EXPEDITION");
	}
	return GetRunStatusCode(Profile->Run, bSaveBlocked);
}

FString UKVGameInstance::GetExpeditionSummaryText() const
{
	if (Profile == nullptr)
	{
		return TEXT("No hay una expedición registrada.");
	}
	return GetExpeditionStatusText(Profile->Run, bSaveBlocked, Profile->Run.Id == ResumedRunId);
}

bool UKVGameInstance::EmptyReportSectionTexts()
{
	if (!bAutomation)
	{
		return false;
	}
	ReportLoadoutJson.Empty();
	ReportRouteJson.Empty();
	ReportEncountersJson.Empty();
	return true;
}

bool UKVGameInstance::WriteRunReport()
{
	if (Profile == nullptr || !Profile->Run.Id.IsValid())
	{
		return true;
	}
	if (bSaveBlocked || SaveDir.IsEmpty())
	{
		return false;
	}
	const FKVRun& Run = Profile->Run;
	const FString Outcome = ReportOutcome(Run);
	const FString RunId = Run.Id.ToString();
	const FString Path = KVRunReportPath(SaveDir, Run.Id);

	TSharedPtr<FJsonObject> Report = MakeShared<FJsonObject>();
	bool bFrozen = false;
	if (!Run.Active)
	{
		const TSharedPtr<FJsonObject> Existing = KVReadRunReportFile(Path);
		FString ExistingOutcome;
		if (Existing.IsValid() && Existing->TryGetStringField(TEXT("outcome"), ExistingOutcome)
			&& ExistingOutcome.Equals(Outcome, ESearchCase::IgnoreCase))
		{
			Report = Existing;
			bFrozen = Report->HasField(TEXT("runId"));
		}
	}

	bool bNonFinite = false;
	if (!bFrozen)
	{
		const bool bAutomated = bAutomation || FKVProcessSwitches::Get().bAutoTest;
		Report->SetNumberField(TEXT("schema"), 1);
		Report->SetStringField(TEXT("version"), KVRunReport::Version);
		Report->SetStringField(TEXT("origin"), bAutomated ? TEXT("AUTOMATED") : TEXT("HUMAN_UNREVIEWED"));
		Report->SetBoolField(TEXT("laboratory"), Run.Lab);
		Report->SetStringField(TEXT("humanAcceptance"), TEXT("PENDING"));
		Report->SetStringField(TEXT("runId"), RunId);
		Report->SetNumberField(TEXT("seed"), Run.Seed);
		Report->SetNumberField(TEXT("durableSequence"), static_cast<double>(Profile->Sequence));
		Report->SetStringField(TEXT("utc"),
			FDateTime::FromUnixMilliseconds(GetClock().GetUtcUnixMilliseconds()).ToIso8601());
		Report->SetNumberField(TEXT("generatorRevision"), Run.GeneratorRevision);
		Report->SetNumberField(TEXT("routeVariant"), Run.RouteVariant);
		Report->SetBoolField(TEXT("technicalSamples"), Run.TechnicalSamples);
		SetReportNumber(*Report, TEXT("elapsedSeconds"), Run.Elapsed, bNonFinite);
		Report->SetNumberField(TEXT("shots"), Run.ShotsFired);
		Report->SetNumberField(TEXT("meleeFinishes"), Run.MeleeKills);
		Report->SetNumberField(TEXT("heatLocks"), Run.HeatLocks);
		SetReportNumber(*Report, TEXT("damageTaken"), Run.DamageTaken, bNonFinite);
		Report->SetStringField(TEXT("outcome"), Outcome);
		Report->SetNumberField(TEXT("defeats"), Outcome.Equals(TEXT("FAILED"), ESearchCase::IgnoreCase) ? 1 : 0);
		// Widened so that no stored count, however corrupt, can overflow the subtraction.
		const int64 ReactivationsUsed = std::max<int64>(0, 1 - static_cast<int64>(Run.Player.Reactivations));
		Report->SetNumberField(TEXT("reactivationsUsed"), static_cast<double>(ReactivationsUsed));

		if (ReportLoadoutJson.IsEmpty()
			|| !KVReportLoadoutKeyMatches(ReportLoadoutKey, ReportModsKey, Run.Loadout, Profile->Mods))
		{
			FString LoadoutJson;
			if (!KVBuildReportLoadoutJson(Run.Loadout, Profile->Mods, LoadoutJson))
			{
				return false;
			}
			const FKVMechStats Stats = ComputeMechStats(Run.Loadout, Profile->Mods);
			ReportLoadoutJson = std::move(LoadoutJson);
			ReportSplice.SetSection(0, ReportLoadoutJson);
			ReportGeometry = Stats.Geometry;
			ReportBehavior = Stats.Behavior;
			ReportLoadoutKey = Run.Loadout;
			ReportModsKey = Profile->Mods;
			++ReportLoadoutBuilds;
		}
		Report->SetNumberField(TEXT("geometry"), ReportGeometry);
		Report->SetNumberField(TEXT("behavior"), ReportBehavior);

		// A segment is finite whenever Elapsed and every FinishedAt are, so the objectives are checked alone.
		bNonFinite = bNonFinite || HasNonFiniteObjective(Run.Objectives);
		Report->SetArrayField(TEXT("objectives"), KVBuildReportObjectives(Run.Objectives, Run.Elapsed));
		if (ReportRouteJson.IsEmpty() || !KVReportRouteKeyMatches(ReportChunksKey, Run.Chunks))
		{
			FString RouteJson;
			if (!KVBuildReportRouteJson(Run.Chunks, RouteJson))
			{
				return false;
			}
			// Checked when the section is built: a reused section repeats a warning already given.
			bNonFinite = bNonFinite || HasNonFiniteChunk(Run.Chunks);
			ReportRouteJson = std::move(RouteJson);
			ReportSplice.SetSection(1, ReportRouteJson);
			ReportChunksKey = Run.Chunks;
			++ReportRouteBuilds;
		}
		if (ReportEncountersJson.IsEmpty() || !KVReportEncountersKeyMatches(ReportEnemiesKey, Run.Enemies))
		{
			FString EncountersJson;
			if (!KVBuildReportEncountersJson(Run.Enemies, EncountersJson))
			{
				return false;
			}
			ReportEncountersJson = std::move(EncountersJson);
			ReportSplice.SetSection(2, ReportEncountersJson);
			ReportEnemiesKey = Run.Enemies;
			++ReportEncountersBuilds;
		}

		FJsonValueArray Acquired;
		for (const int32 Amount : Run.Loot)
		{
			Acquired.Add(FJsonValue::MakeNumber(Amount));
		}
		Report->SetArrayField(TEXT("acquiredResources"), std::move(Acquired));
		Report->SetBoolField(TEXT("resourcesDelivered"), Outcome.Equals(TEXT("EXTRACTED"), ESearchCase::IgnoreCase));
		Report->SetStringField(TEXT("narrativeRevision"), KVRunReport::NarrativeRevision);
		Report->SetStringField(TEXT("narrativeResult"), GetExpeditionStatusCode());
		Report->SetStringField(TEXT("narrativeText"), GetExpeditionSummaryText());
		Report->SetBoolField(TEXT("resumedThisProcess"), ResumedRunId == Run.Id);
	}

	if (ReportOrdersJson.IsEmpty() || !KVReportOrdersKeyMatches(ReportOrdersKey, Profile->Orders))
	{
		FString OrdersJson;
		if (!KVBuildReportOrdersJson(Profile->Orders, OrdersJson))
		{
			return false;
		}
		bNonFinite = bNonFinite || HasNonFiniteOrder(Profile->Orders);
		ReportOrdersJson = std::move(OrdersJson);
		ReportSplice.SetSection(3, ReportOrdersJson);
		ReportOrdersKey = Profile->Orders;
		++ReportOrdersBuilds;
	}
	Report->SetNumberField(TEXT("ordersSnapshotSequence"), static_cast<double>(Profile->Sequence));
	Report->RemoveField(TEXT("profileOrdersAtSnapshot"));
	Report->SetStringField(TEXT("ordersScope"), KVRunReport::OrdersScope);
	if (!bFrozen)
	{
		// An older report of the same outcome may hold these members already; the cached sections replace them
		// at the end so no key appears twice.
		Report->RemoveField(TEXT("loadout"));
		Report->RemoveField(TEXT("route"));
		Report->RemoveField(TEXT("encounters"));
	}

	// The other members are written by the condensed writer; the cached sections are spliced in behind them,
	// into ReportText (the whole report) and into the file's bytes, whose sections were converted once.
	ReportText.Reset();
	ReportText.Reserve(ReportLoadoutJson.Len() + ReportRouteJson.Len() + ReportEncountersJson.Len()
		+ ReportOrdersJson.Len() + KVRunReport::ReportSlackChars);
	if (!FJsonSerializer::AppendObject(*Report, ReportText, EJsonPrintStyle::Condensed))
	{
		return false;
	}
	ReportSplice.Begin(ReportText, ReportSplice.CachedBytes() + KVRunReport::ReportSlackChars);
	const auto Splice = [this](int32 Slot, const TCHAR* Key, const FString& Section)
	{
		const bool bEmptyObject = ReportText.Len() == 2;
		ReportText.LeftChopInline(1);
		if (!bEmptyObject)
		{
			ReportText.AppendChar(TEXT(','));
		}
		ReportText += TEXT("\"");
		ReportText += Key;
		ReportText += TEXT("\":");
		ReportText += Section;
		ReportText.AppendChar(TEXT('}'));
		ReportSplice.AppendSection(Slot, Key, Section);
	};
	if (!bFrozen)
	{
		Splice(0, TEXT("loadout"), ReportLoadoutJson);
		Splice(1, TEXT("route"), ReportRouteJson);
		Splice(2, TEXT("encounters"), ReportEncountersJson);
	}
	Splice(3, TEXT("profileOrdersAtSnapshot"), ReportOrdersJson);
	if (bNonFinite)
	{
		UE_LOG(LogTemp, Warning, TEXT("Run report %s: a number was not finite and is written as null."), *RunId);
	}

	const FString StagedPath = Path + FFileHelper::StagedSuffix;
	IKVSavePhaseObserver* const Observer = GetSavePhaseObserver();
	if (Observer != nullptr && Observer->StopsHalfWritten(KVRunReport::PartialFaultPhase))
	{
		// A half-written staged report for the outside driver to find; the checkpoint then holds the process.
		const TArray<uint8> Half =
			FFileHelper::EncodeString(ReportText.Left(ReportText.Len() / 2), EEncodingOptions::ForceUTF8WithoutBOM);
		Observer->HoldHalfWritten(KVRunReport::PartialFaultPhase, StagedPath, Half.GetData(), Half.Num());
	}
	// The folder's own result is not examined: the staged write that follows reports any failure.
	(void)IFileManager::Get().MakeDirectory(FPaths::GetPath(Path), true);
	// The report is a review record rebuilt at every save, not durable state: it is staged and moved into place
	// (atomically, also over a read-only file, without retrying) but not flushed to disk, which keeps the
	// save's cost down; the snapshot the save just published is what survives a power loss. The move defers the
	// writeback, so a save does not start writing the report to disk, nor a later save write one it replaces.
	const TArray<uint8>& Bytes = ReportSplice.GetBytes();
	if (!FFileHelper::SaveBytesToFile(Bytes.GetData(), Bytes.Num(), StagedPath, EFileWriteFlags::ReplaceEntry))
	{
		return false;
	}
	return IFileManager::Get().Move(Path, StagedPath,
		EMoveFlags::Replace | EMoveFlags::EvenIfReadOnly | EMoveFlags::DeferWriteback);
}
