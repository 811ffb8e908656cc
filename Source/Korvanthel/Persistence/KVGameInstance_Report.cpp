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

// What the run members of a report are computed from, gathered once per write.
struct FReportFacts
{
	const FKVRun& Run;
	const FString& Outcome;
	const FString& RunId;
	int64 Sequence = 0;
	FString Utc;
	bool bAutomated = false;
	int32 Geometry = 0;
	int32 Behavior = 0;
	FString StatusCode;
	FString SummaryText;
	bool bResumed = false;
};

// The report's members before the orders members, in the report's order. This list is the report's one rule
// for them: a fresh report streams them (FStreamSink) and a reused parsed report sets them (FObjectSink).
template <typename TSink>
void VisitRunMembers(const FReportFacts& Facts, TSink& Sink)
{
	const FKVRun& Run = Facts.Run;
	Sink.Number(TEXT("schema"), 1);
	Sink.String(TEXT("version"), KVRunReport::Version);
	Sink.String(TEXT("origin"), Facts.bAutomated ? TEXT("AUTOMATED") : TEXT("HUMAN_UNREVIEWED"));
	Sink.Bool(TEXT("laboratory"), Run.Lab);
	Sink.String(TEXT("humanAcceptance"), TEXT("PENDING"));
	Sink.String(TEXT("runId"), Facts.RunId);
	Sink.Number(TEXT("seed"), Run.Seed);
	Sink.Number(TEXT("durableSequence"), static_cast<double>(Facts.Sequence));
	Sink.String(TEXT("utc"), Facts.Utc);
	Sink.Number(TEXT("generatorRevision"), Run.GeneratorRevision);
	Sink.Number(TEXT("routeVariant"), Run.RouteVariant);
	Sink.Bool(TEXT("technicalSamples"), Run.TechnicalSamples);
	Sink.Number(TEXT("elapsedSeconds"), Run.Elapsed);
	Sink.Number(TEXT("shots"), Run.ShotsFired);
	Sink.Number(TEXT("meleeFinishes"), Run.MeleeKills);
	Sink.Number(TEXT("heatLocks"), Run.HeatLocks);
	Sink.Number(TEXT("damageTaken"), Run.DamageTaken);
	Sink.String(TEXT("outcome"), Facts.Outcome);
	Sink.Number(TEXT("defeats"), Facts.Outcome.Equals(TEXT("FAILED"), ESearchCase::IgnoreCase) ? 1 : 0);
	// Widened so that no stored count, however corrupt, can overflow the subtraction.
	const int64 ReactivationsUsed = std::max<int64>(0, 1 - static_cast<int64>(Run.Player.Reactivations));
	Sink.Number(TEXT("reactivationsUsed"), static_cast<double>(ReactivationsUsed));
	Sink.Number(TEXT("geometry"), Facts.Geometry);
	Sink.Number(TEXT("behavior"), Facts.Behavior);
	Sink.Objectives(TEXT("objectives"), Run.Objectives, Run.Elapsed);
	Sink.Amounts(TEXT("acquiredResources"), Run.Loot);
	Sink.Bool(TEXT("resourcesDelivered"), Facts.Outcome.Equals(TEXT("EXTRACTED"), ESearchCase::IgnoreCase));
	Sink.String(TEXT("narrativeRevision"), KVRunReport::NarrativeRevision);
	Sink.String(TEXT("narrativeResult"), Facts.StatusCode);
	Sink.String(TEXT("narrativeText"), Facts.SummaryText);
	Sink.Bool(TEXT("resumedThisProcess"), Facts.bResumed);
}

// The orders members, which a frozen report refreshes too; the orders section itself follows them at the end.
template <typename TSink>
void VisitOrdersMembers(int64 Sequence, TSink& Sink)
{
	Sink.Number(TEXT("ordersSnapshotSequence"), static_cast<double>(Sequence));
	Sink.String(TEXT("ordersScope"), KVRunReport::OrdersScope);
}

// An array of whole numbers as the next value of Writer.
void WriteAmounts(FJsonStreamWriter& Writer, const TArray<int32>& Amounts)
{
	Writer.BeginArray();
	for (const int32 Amount : Amounts)
	{
		Writer.Number(Amount);
	}
	Writer.EndArray();
}

// Streams members into a report written from nothing. A number that is not finite is written as null and noted.
struct FStreamSink
{
	FJsonStreamWriter& Writer;
	bool& bNonFinite;

	void Number(const TCHAR* Key, double Value)
	{
		bNonFinite = bNonFinite || !FMath::IsFinite(Value);
		Writer.NumberMember(Key, Value);
	}
	void Bool(const TCHAR* Key, bool bValue) { Writer.BoolMember(Key, bValue); }
	void String(const TCHAR* Key, const FString& Value) { Writer.StringMember(Key, Value); }
	void String(const TCHAR* Key, const TCHAR* Value) { Writer.StringMember(Key, Value); }
	void Objectives(const TCHAR* Key, const TArray<FKVObjective>& Objectives, float Elapsed)
	{
		Writer.Key(Key);
		KVWriteReportObjectives(Writer, Objectives, Elapsed);
	}
	void Amounts(const TCHAR* Key, const TArray<int32>& Amounts)
	{
		Writer.Key(Key);
		WriteAmounts(Writer, Amounts);
	}
};

// Sets members on a parsed report: a member it holds keeps its place and takes the new value, a new one is
// appended. The two arrays are streamed as FStreamSink streams them and set as raw text.
struct FObjectSink
{
	FJsonObject& Report;
	bool& bNonFinite;

	void Number(const TCHAR* Key, double Value)
	{
		bNonFinite = bNonFinite || !FMath::IsFinite(Value);
		Report.SetNumberField(Key, Value);
	}
	void Bool(const TCHAR* Key, bool bValue) { Report.SetBoolField(Key, bValue); }
	void String(const TCHAR* Key, const FString& Value) { Report.SetStringField(Key, Value); }
	void Objectives(const TCHAR* Key, const TArray<FKVObjective>& Objectives, float Elapsed)
	{
		FJsonStreamWriter Writer;
		KVWriteReportObjectives(Writer, Objectives, Elapsed);
		Report.SetRawField(Key, FString(Writer.GetText()));
	}
	void Amounts(const TCHAR* Key, const TArray<int32>& Amounts)
	{
		FJsonStreamWriter Writer;
		WriteAmounts(Writer, Amounts);
		Report.SetRawField(Key, FString(Writer.GetText()));
	}
};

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

	// A settled run reuses its existing report when that holds the same outcome; every other write starts from
	// nothing and streams its members.
	TSharedPtr<FJsonObject> Existing;
	bool bFrozen = false;
	if (!Run.Active)
	{
		TSharedPtr<FJsonObject> Parsed = KVReadRunReportFile(Path);
		FString ExistingOutcome;
		if (Parsed.IsValid() && Parsed->TryGetStringField(TEXT("outcome"), ExistingOutcome)
			&& ExistingOutcome.Equals(Outcome, ESearchCase::IgnoreCase))
		{
			Existing = std::move(Parsed);
			bFrozen = Existing->HasField(TEXT("runId"));
		}
	}

	bool bNonFinite = false;
	if (!bFrozen)
	{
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
			ReportSplice.SetSection(KVRunReport::LoadoutSection, ReportLoadoutJson);
			ReportGeometry = Stats.Geometry;
			ReportBehavior = Stats.Behavior;
			ReportLoadoutKey = Run.Loadout;
			ReportModsKey = Profile->Mods;
			++ReportLoadoutBuilds;
		}
		if (ReportRouteJson.IsEmpty() || !KVReportRouteKeyMatches(ReportChunksKey, Run.Chunks))
		{
			// Checked when the section is built: a reused section repeats a warning already given.
			bNonFinite = bNonFinite || HasNonFiniteChunk(Run.Chunks);
			ReportRouteJson = KVBuildReportRouteJson(Run.Chunks);
			ReportSplice.SetSection(KVRunReport::RouteSection, ReportRouteJson);
			ReportChunksKey = Run.Chunks;
			++ReportRouteBuilds;
		}
		if (ReportEncountersJson.IsEmpty() || !KVReportEncountersKeyMatches(ReportEnemiesKey, Run.Enemies))
		{
			ReportEncountersJson = KVBuildReportEncountersJson(Run.Enemies);
			ReportSplice.SetSection(KVRunReport::EncountersSection, ReportEncountersJson);
			ReportEnemiesKey = Run.Enemies;
			++ReportEncountersBuilds;
		}
	}
	if (ReportOrdersJson.IsEmpty() || !KVReportOrdersKeyMatches(ReportOrdersKey, Profile->Orders))
	{
		bNonFinite = bNonFinite || HasNonFiniteOrder(Profile->Orders);
		ReportOrdersJson = KVBuildReportOrdersJson(Profile->Orders);
		ReportSplice.SetSection(KVRunReport::OrdersSection, ReportOrdersJson);
		ReportOrdersKey = Profile->Orders;
		++ReportOrdersBuilds;
	}

	// The head: every member before the cached sections, from the "{" (without the closing brace, which follows
	// the sections). The orders members are always among them, so it never is an empty object.
	if (!bFrozen)
	{
		// A segment is finite whenever Elapsed and every FinishedAt are, so the objectives are checked alone.
		bNonFinite = bNonFinite || HasNonFiniteObjective(Run.Objectives);
	}
	const auto RunFacts = [&]()
	{
		return FReportFacts{Run, Outcome, RunId, Profile->Sequence,
			FDateTime::FromUnixMilliseconds(GetClock().GetUtcUnixMilliseconds()).ToIso8601(),
			bAutomation || FKVProcessSwitches::Get().bAutoTest, ReportGeometry, ReportBehavior,
			GetExpeditionStatusCode(), GetExpeditionSummaryText(), ResumedRunId == Run.Id};
	};
	FString Head;
	if (Existing.IsValid())
	{
		FObjectSink Sink{*Existing, bNonFinite};
		if (!bFrozen)
		{
			VisitRunMembers(RunFacts(), Sink);
			// An older report of the same outcome may hold these members already; the cached sections replace
			// them at the end so no key appears twice.
			for (int32 Slot = 0; Slot < KVRunReport::SectionCount; ++Slot)
			{
				Existing->RemoveField(KVRunReport::SectionKeys[Slot]);
			}
		}
		else
		{
			Existing->RemoveField(KVRunReport::SectionKeys[KVRunReport::OrdersSection]);
		}
		VisitOrdersMembers(Profile->Sequence, Sink);
		if (!FJsonSerializer::Serialize(*Existing, Head, EJsonPrintStyle::Condensed))
		{
			return false;
		}
		Head.LeftChopInline(1);
	}
	else
	{
		FJsonStreamWriter& Writer = ReportHeadWriter;
		Writer.Reset();
		Writer.BeginObject();
		FStreamSink Sink{Writer, bNonFinite};
		VisitRunMembers(RunFacts(), Sink);
		VisitOrdersMembers(Profile->Sequence, Sink);
		Head = FString(Writer.GetText());
	}
	const FString* const Sections[KVRunReport::SectionCount] = {&ReportLoadoutJson, &ReportRouteJson,
		&ReportEncountersJson, &ReportOrdersJson};
	ReportSplice.Build(Head, !bFrozen, Sections, ReportText);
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
	if (!FFileHelper::SaveBytesToFile(ReportSplice.GetData(), ReportSplice.Num(), StagedPath,
			EFileWriteFlags::ReplaceEntry))
	{
		return false;
	}
	return IFileManager::Get().Move(Path, StagedPath,
		EMoveFlags::Replace | EMoveFlags::EvenIfReadOnly | EMoveFlags::DeferWriteback);
}
