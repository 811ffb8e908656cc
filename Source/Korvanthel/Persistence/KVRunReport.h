#pragma once

// Pieces of the run report that do not need the game instance: the path joiner, the section keys and the
// section builders. UKVGameInstance::WriteRunReport (KVGameInstance_Report.cpp) puts them together.

#include "Core/Array.h"
#include "Core/Guid.h"
#include "Core/JsonObject.h"
#include "Core/JsonStreamWriter.h"
#include "Core/SharedPointer.h"
#include "Core/String.h"

#include "Korvanthel/Data/KVTypes.h"

#include <string>

namespace KVRunReport
{
constexpr const TCHAR* FolderName = TEXT("Reports");
constexpr const TCHAR* Version = TEXT("0.3.14");
constexpr const TCHAR* NarrativeRevision = TEXT("cuenca-2026.11.25-r1");
constexpr const TCHAR* OrdersScope = TEXT("PROFILE_SNAPSHOT_NOT_CAUSAL_ATTRIBUTION");
constexpr const TCHAR* TimingScope = TEXT("SINCE_PREVIOUS_OBJECTIVE_INCLUDES_TRAVEL");
constexpr const TCHAR* PartialFaultPhase = TEXT("report-partial");
// An existing report larger than this is treated as unreadable and replaced instead of parsed.
constexpr int64 MaxExistingReportBytes = 16 * 1024 * 1024;
// Room reserved in the writer's buffer beyond the four cached sections.
constexpr int32 ReportSlackChars = 16384;
// The members the cached sections are written as, in the report's order after every other member.
constexpr int32 SectionCount = 4;
constexpr const TCHAR* SectionKeys[SectionCount] = {
	TEXT("loadout"),
	TEXT("route"),
	TEXT("encounters"),
	TEXT("profileOrdersAtSnapshot"),
};
constexpr int32 LoadoutSection = 0;
constexpr int32 RouteSection = 1;
constexpr int32 EncountersSection = 2;
constexpr int32 OrdersSection = 3; // the one section a frozen report still writes
} // namespace KVRunReport

// The three parts joined by the engine's path combination (FPaths::Combine): one "/" between two parts, unless
// the left one already ends with a slash or backslash or the right one starts with a slash.
FString CombinePath3(const FString& First, const FString& Second, const FString& Third);

// The report of run RunId in the profile folder SaveDir: CombinePath3(SaveDir, "Reports", <32 hex digits>.json).
FString KVRunReportPath(const FString& SaveDir, const FGuid& RunId);
// The report at Path when it is a file of at most MaxExistingReportBytes that parses (within the same bound) as
// one JSON object; null otherwise, a missing file included.
TSharedPtr<FJsonObject> KVReadRunReportFile(const FString& Path);

// Whether a cached section still matches the data (counts first, then each entry's keyed fields in order).
bool KVReportLoadoutKeyMatches(const FKVLoadout& Key, const TArray<FKVModCopy>& ModsKey, const FKVLoadout& Loadout,
	const TArray<FKVModCopy>& Mods);
bool KVReportRouteKeyMatches(const TArray<FKVChunk>& Key, const TArray<FKVChunk>& Chunks);
bool KVReportEncountersKeyMatches(const TArray<FKVEnemyState>& Key, const TArray<FKVEnemyState>& Enemies);
bool KVReportOrdersKeyMatches(const TArray<FKVOrder>& Key, const TArray<FKVOrder>& Orders);

// Condensed JSON of each section. Only the loadout section can fail (false, OutJson untouched): when a slot
// index has no slot name or a slot's Part is no piece design.
[[nodiscard]] bool KVBuildReportLoadoutJson(const FKVLoadout& Loadout, const TArray<FKVModCopy>& Mods,
	FString& OutJson);
FString KVBuildReportRouteJson(const TArray<FKVChunk>& Chunks);
FString KVBuildReportEncountersJson(const TArray<FKVEnemyState>& Enemies);
FString KVBuildReportOrdersJson(const TArray<FKVOrder>& Orders);
// The "objectives" array as the next value of Writer: one entry per objective with its segment since the last
// complete one before it.
void KVWriteReportObjectives(FJsonStreamWriter& Writer, const TArray<FKVObjective>& Objectives, float Elapsed);

// The report as text and as the file's bytes: a head (the report's other members from its "{") and behind it a
// tail of the cached sections as members and the closing "}". Both tails stay from one write to the next and are
// laid out again only when a section was converted again or the set of sections changed: the text's head is
// replaced in place (what follows moves only when the head's length changed), and the bytes' head is converted
// to UTF-8 into room kept in front of the bytes' tail, where each section is the UTF-8 it was converted to once.
// A section is converted when the writer hands it a rebuilt text (SetSection), and again only when the text
// given to Build is not the one converted (another storage or length, as when a section text was replaced
// outside the writer), never by comparing the texts.
class FKVReportSplice
{
public:
	// Converts a section text that was just rebuilt into the cache of Slot (0 to SectionCount - 1).
	void SetSection(int32 Slot, const FString& Section);
	// Lays out the report: Head (at least one member after its "{"), then the members KVRunReport::SectionKeys
	// with Sections as their raw values (only the orders section unless bRunSections), then "}". InOutText gets
	// the whole text; it is taken as the last text laid out only while it keeps that text's storage and length.
	void Build(const FString& Head, bool bRunSections, const FString* const (&Sections)[KVRunReport::SectionCount],
		FString& InOutText);
	// The whole file, valid until the next Build.
	const uint8* GetData() const { return Bytes.GetData() + HeadStart; }
	int32 Num() const { return Bytes.Num() - HeadStart; }

private:
	struct FSection
	{
		const TCHAR* Source = nullptr; // the storage of the text the bytes came from
		int32 SourceLen = -1;          // and its length
		uint32 Conversion = 0;         // how many times this slot was converted
		std::string Utf8;              // its UTF-8
	};

	// Lays the bytes' tail out again behind room for HeadBytes and the slack.
	void LayOutTail(int32 HeadBytes, bool bRunSections);
	// Writes the whole text into Text, reserving room for every section and the slack.
	void LayOutText(const FString& Head, bool bRunSections, const FString* const (&Texts)[KVRunReport::SectionCount],
		FString& Text) const;

	FSection Sections[KVRunReport::SectionCount];
	TArray<uint8> Bytes;           // [0, TailStart): room for the head, which ends at TailStart; then the tail
	int32 TailStart = -1;          // -1: no tail laid out
	int32 HeadStart = 0;           // where the last head begins
	bool bTailRunSections = false; // both tails hold the three run sections
	uint32 TailConversions[KVRunReport::SectionCount] = {}; // each slot's Conversion when the tails were laid out
	const TCHAR* TextStorage = nullptr; // the text laid out last: its storage, length and head's length
	int32 TextLen = -1;
	int32 TextHeadLen = 0;
};
