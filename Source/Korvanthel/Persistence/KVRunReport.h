#pragma once

// Pieces of the run report that do not need the game instance: the path joiner, the section keys and the
// section builders. UKVGameInstance::WriteRunReport (KVGameInstance_Report.cpp) puts them together.

#include "Core/Array.h"
#include "Core/Guid.h"
#include "Core/JsonObject.h"
#include "Core/JsonValue.h"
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

// Condensed JSON of each section. The loadout section fails (false, OutJson untouched) when a slot index has
// no slot name or a slot's Part is no piece design.
[[nodiscard]] bool KVBuildReportLoadoutJson(const FKVLoadout& Loadout, const TArray<FKVModCopy>& Mods,
	FString& OutJson);
[[nodiscard]] bool KVBuildReportRouteJson(const TArray<FKVChunk>& Chunks, FString& OutJson);
[[nodiscard]] bool KVBuildReportEncountersJson(const TArray<FKVEnemyState>& Enemies, FString& OutJson);
[[nodiscard]] bool KVBuildReportOrdersJson(const TArray<FKVOrder>& Orders, FString& OutJson);
// The "objectives" array: one entry per objective with its segment since the last complete one before it.
FJsonValueArray KVBuildReportObjectives(const TArray<FKVObjective>& Objectives, float Elapsed);

// The report file's bytes, built at every write from a head converted to UTF-8 and the cached sections spliced in
// as the UTF-8 they were converted to once. A section is converted when the writer hands it a rebuilt text
// (SetSection); AppendSection converts again only when the text it is given is not the one converted (another
// storage or length, as when a section text was replaced outside the writer), never by comparing the texts.
class FKVReportSplice
{
public:
	static constexpr int32 SectionCount = 4; // loadout, route, encounters, orders

	// Converts a section text that was just rebuilt into the cache of Slot (0 to SectionCount - 1).
	void SetSection(int32 Slot, const FString& Section);
	// Starts the file with Head, the condensed text of the report's other members including its closing "}", with
	// room for ExtraBytes more.
	void Begin(const FString& Head, int64 ExtraBytes);
	// Adds the member Key (plain ASCII) with Section as its raw value, before the closing "}".
	void AppendSection(int32 Slot, const TCHAR* Key, const FString& Section);
	// The UTF-8 bytes of every cached section together (for reserving).
	int64 CachedBytes() const;
	// The whole file, valid until the next Begin.
	const TArray<uint8>& GetBytes() const { return Bytes; }

private:
	struct FSection
	{
		const TCHAR* Source = nullptr; // the storage of the text the bytes came from
		int32 SourceLen = -1;          // and its length
		std::string Utf8;              // its UTF-8
	};

	FSection Sections[SectionCount];
	TArray<uint8> Bytes;
};
