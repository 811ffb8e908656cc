/*
 * Builds the JSON sections of an expedition report and joins them behind a changing head, both as
 * text and as UTF-8 bytes. The KeyMatches functions compare at least the fields that the matching
 * builder writes, so a section built from an equal key can be reused. FKVReportSplice caches the
 * UTF-8 form of each section and lays the sections out behind free space, so a new head can be
 * copied in front without moving them. An existing report can also be read back as a JSON object.
 */
#include "Korvanthel/Persistence/KVRunReport.h"

#include "Core/FileHelper.h"
#include "Core/FileManager.h"
#include "Core/JsonObject.h"
#include "Core/JsonSerializer.h"
#include "Core/Map.h"
#include "Core/Paths.h"

#include "Korvanthel/Data/KVCatalogue.h"

#include <cstring>
#include <string>

namespace
{
FString TextOf(const FJsonStreamWriter& Writer)
{
	return FString(Writer.GetText());
}

// Whether the report writes the section at Slot: a frozen one (without its run sections) writes only the orders.
bool WritesSection(int32 Slot, bool bRunSections)
{
	return bRunSections || Slot == KVRunReport::OrdersSection;
}

// A section of one object per item, its members written by WriteMembers.
template <typename ItemType, typename MembersFunction>
FString ObjectArrayJson(const TArray<ItemType>& Items, MembersFunction WriteMembers)
{
	// WriteMembers must write complete members and leave the enclosing object open, since it is
	// closed here. An empty list still yields an array, not an empty text.
	FJsonStreamWriter Writer;
	Writer.BeginArray();
	for (const ItemType& Item : Items)
	{
		Writer.BeginObject();
		WriteMembers(Writer, Item);
		Writer.EndObject();
	}
	Writer.EndArray();
	return TextOf(Writer);
}
} // namespace

FString CombinePath3(const FString& First, const FString& Second, const FString& Third)
{
	return FPaths::Combine(First, Second, Third);
}

FString KVRunReportPath(const FString& SaveDir, const FGuid& RunId)
{
	// The run's id is the file name, so later reports of the same run in the same folder get the
	// same path.
	return CombinePath3(SaveDir, KVRunReport::FolderName, RunId.ToString() + TEXT(".json"));
}

// Returns null alike for a missing, oversized or unparsable report, so callers cannot tell these
// cases apart.
TSharedPtr<FJsonObject> KVReadRunReportFile(const FString& Path)
{
	// A missing report is the usual case for a run settled before its first report, not a failed read.
	if (!IFileManager::Get().FileExists(Path))
	{
		return nullptr;
	}
	FString Text;
	if (!FFileHelper::LoadFileToStringCapped(Text, Path, KVRunReport::MaxExistingReportBytes))
	{
		return nullptr;
	}
	TSharedPtr<FJsonObject> Parsed;
	FJsonParseOptions Options;
	Options.MaxInputUnits = KVRunReport::MaxExistingReportBytes;
	if (!FJsonSerializer::DeserializeObject(Text, Parsed, Options))
	{
		return nullptr;
	}
	return Parsed;
}

bool KVReportLoadoutKeyMatches(const FKVLoadout& Key, const TArray<FKVModCopy>& ModsKey, const FKVLoadout& Loadout,
	const TArray<FKVModCopy>& Mods)
{
	// Mods are compared position by position, so the same copies in another order count as a
	// change.
	if (!(Key == Loadout) || ModsKey.Num() != Mods.Num())
	{
		return false;
	}
	for (int32 Index = 0; Index < Mods.Num(); ++Index)
	{
		if (ModsKey[Index].Id != Mods[Index].Id || ModsKey[Index].Kind != Mods[Index].Kind)
		{
			return false;
		}
	}
	return true;
}

// A field newly written by KVBuildReportRouteJson must be compared here too; otherwise the key
// could match although the JSON would differ. Only the height of Center takes part, because only
// that is written.
bool KVReportRouteKeyMatches(const TArray<FKVChunk>& Key, const TArray<FKVChunk>& Chunks)
{
	if (Key.Num() != Chunks.Num())
	{
		return false;
	}
	for (int32 Index = 0; Index < Chunks.Num(); ++Index)
	{
		if (Key[Index].Style != Chunks[Index].Style || Key[Index].Slope != Chunks[Index].Slope
			|| Key[Index].Center.Z != Chunks[Index].Center.Z)
		{
			return false;
		}
	}
	return true;
}

bool KVReportEncountersKeyMatches(const TArray<FKVEnemyState>& Key, const TArray<FKVEnemyState>& Enemies)
{
	if (Key.Num() != Enemies.Num())
	{
		return false;
	}
	for (int32 Index = 0; Index < Enemies.Num(); ++Index)
	{
		const FKVEnemyState& A = Key[Index];
		const FKVEnemyState& B = Enemies[Index];
		if (A.Kind != B.Kind || A.Room != B.Room || A.Wave != B.Wave || A.Dead != B.Dead)
		{
			return false;
		}
	}
	return true;
}

bool KVReportOrdersKeyMatches(const TArray<FKVOrder>& Key, const TArray<FKVOrder>& Orders)
{
	if (Key.Num() != Orders.Num())
	{
		return false;
	}
	for (int32 Index = 0; Index < Orders.Num(); ++Index)
	{
		const FKVOrder& A = Key[Index];
		const FKVOrder& B = Orders[Index];
		// UpgradePiece and the costs take no part, because the orders section does not write them.
		if (A.Id != B.Id || A.Design != B.Design || A.StartUtc != B.StartUtc || A.EndUtc != B.EndUtc
			|| A.Delivered != B.Delivered || A.Cancelled != B.Cancelled)
		{
			return false;
		}
	}
	return true;
}

bool KVBuildReportLoadoutJson(const FKVLoadout& Loadout, const TArray<FKVModCopy>& Mods, FString& OutJson)
{
	TMap<FGuid, int32> KindById;
	for (const FKVModCopy& Copy : Mods)
	{
		// The first copy with an id wins: if two share one, with kinds 4 and 7, the report shows
		// 4.
		if (!KindById.Contains(Copy.Id))
		{
			KindById.Add(Copy.Id, Copy.Kind);
		}
	}
	const TArray<FString>& SlotNames = GetSlotNames();
	const TArray<FKVPieceDesign>& Designs = GetPieceDesigns();
	FJsonStreamWriter Writer;
	Writer.BeginArray();
	for (int32 SlotIndex = 0; SlotIndex < Loadout.Slots.Num(); ++SlotIndex)
	{
		const FKVSlot& Slot = Loadout.Slots[SlotIndex];
		// Both tables are indexed below. OutJson is assigned only at the very end, so a refusal
		// leaves it as it was.
		if (!SlotNames.IsValidIndex(SlotIndex) || !Designs.IsValidIndex(Slot.Part))
		{
			return false;
		}
		Writer.BeginObject();
		Writer.NumberMember(TEXT("slot"), SlotIndex);
		Writer.StringMember(TEXT("name"), SlotNames[SlotIndex]);
		Writer.StringMember(TEXT("part"), Designs[Slot.Part].Id);
		Writer.Key(TEXT("modKinds"));
		Writer.BeginArray();
		for (const FGuid& ModId : Slot.Mods)
		{
			// An id without a copy in Mods is left out, so modKinds can be shorter than the slot's
			// list and its positions need not line up with it.
			if (const int32* Kind = KindById.Find(ModId))
			{
				Writer.Number(*Kind);
			}
		}
		Writer.EndArray();
		Writer.EndObject();
	}
	Writer.EndArray();
	OutJson = TextOf(Writer);
	return true;
}

FString KVBuildReportRouteJson(const TArray<FKVChunk>& Chunks)
{
	return ObjectArrayJson(Chunks,
		[](FJsonStreamWriter& Writer, const FKVChunk& Chunk)
		{
			Writer.NumberMember(TEXT("style"), Chunk.Style);
			Writer.NumberMember(TEXT("slope"), Chunk.Slope);
			Writer.NumberMember(TEXT("z"), Chunk.Center.Z);
		});
}

FString KVBuildReportEncountersJson(const TArray<FKVEnemyState>& Enemies)
{
	return ObjectArrayJson(Enemies,
		[](FJsonStreamWriter& Writer, const FKVEnemyState& Enemy)
		{
			Writer.NumberMember(TEXT("kind"), Enemy.Kind);
			Writer.NumberMember(TEXT("room"), Enemy.Room);
			Writer.NumberMember(TEXT("wave"), Enemy.Wave);
			Writer.BoolMember(TEXT("dead"), Enemy.Dead);
		});
}

FString KVBuildReportOrdersJson(const TArray<FKVOrder>& Orders)
{
	return ObjectArrayJson(Orders,
		[](FJsonStreamWriter& Writer, const FKVOrder& Order)
		{
			Writer.StringMember(TEXT("id"), Order.Id.ToString());
			Writer.NumberMember(TEXT("design"), Order.Design);
			Writer.NumberMember(TEXT("startUtc"), Order.StartUtc);
			Writer.NumberMember(TEXT("endUtc"), Order.EndUtc);
			Writer.BoolMember(TEXT("delivered"), Order.Delivered);
			Writer.BoolMember(TEXT("cancelled"), Order.Cancelled);
		});
}

// Writes the array as a value into the caller's writer, which must be at a place where a value may
// follow. With objectives finished at 120 and 300, a third still open and Elapsed 350, the
// segments are 120, 180 and 50.
void KVWriteReportObjectives(FJsonStreamWriter& Writer, const TArray<FKVObjective>& Objectives, float Elapsed)
{
	Writer.BeginArray();
	float PreviousFinish = 0.0f;
	bool bHavePrevious = false;
	for (const FKVObjective& Objective : Objectives)
	{
		const float End = Objective.Complete ? Objective.FinishedAt : Elapsed;
		// Measured from the last objective completed before this one, or from the start of the run.
		float Segment = End - (bHavePrevious ? PreviousFinish : 0.0f);
		// Objectives come in list order, not finishing order. One finished at 200 listed after one
		// finished at 300 would give -100, so it is written as 0.
		Segment = Segment < 0.0f ? 0.0f : Segment;
		Writer.BeginObject();
		Writer.NumberMember(TEXT("family"), Objective.Family);
		Writer.BoolMember(TEXT("complete"), Objective.Complete);
		Writer.NumberMember(TEXT("finishedAtSeconds"), Objective.FinishedAt);
		Writer.NumberMember(TEXT("segmentSeconds"), Segment);
		Writer.StringMember(TEXT("timingScope"), KVRunReport::TimingScope);
		Writer.EndObject();
		// An open objective does not move the reference point, so the one after it is still
		// measured from the last completed one.
		if (Objective.Complete)
		{
			PreviousFinish = Objective.FinishedAt;
			bHavePrevious = true;
		}
	}
	Writer.EndArray();
}

void FKVReportSplice::SetSection(int32 Slot, const FString& Section)
{
	FSection& Cached = Sections[Slot];
	// Keeps the address, not a copy. Build takes an equal address and length as unchanged text, so
	// a section edited in place at the same length has to pass through here to be converted again.
	Cached.Source = *Section;
	Cached.SourceLen = Section.Len();
	Cached.Utf8 = Section.ToUtf8();
	// LayOutTail notes this number for each slot; a difference later tells Build that its byte
	// tail holds an older version of the section.
	++Cached.Conversion;
}

// Works in three steps: converts the sections whose source changed, updates the text, then places
// the head before the byte tail. Head must be an open JSON object with at least one member and no
// closing brace, because a comma follows it and the brace is added after the last section.
void FKVReportSplice::Build(const FString& Head, bool bRunSections,
	const FString* const (&Texts)[KVRunReport::SectionCount], FString& InOutText)
{
	bool bTailsCurrent = TailStart >= 0 && bTailRunSections == bRunSections;
	for (int32 Slot = 0; Slot < KVRunReport::SectionCount; ++Slot)
	{
		if (!WritesSection(Slot, bRunSections))
		{
			continue;
		}
		const FString& Text = *Texts[Slot];
		FSection& Cached = Sections[Slot];
		if (Cached.Source != *Text || Cached.SourceLen != Text.Len())
		{
			SetSection(Slot, Text);
		}
		bTailsCurrent = bTailsCurrent && TailConversions[Slot] == Cached.Conversion;
	}

	// The head alone can be swapped only if InOutText is still the string left by the previous
	// call, recognised by its address and length, and no written section has changed. Any other
	// string is laid out afresh.
	if (bTailsCurrent && TextStorage == *InOutText && TextLen == InOutText.Len())
	{
		InOutText.ReplaceRangeInline(0, TextHeadLen, Head);
	}
	else
	{
		LayOutText(Head, bRunSections, Texts, InOutText);
	}
	// Recorded after the update, since either path may move the buffer or change its length.
	TextStorage = *InOutText;
	TextLen = InOutText.Len();
	TextHeadLen = Head.Len();

	const std::string HeadUtf8 = Head.ToUtf8();
	// Counted in bytes, not text units: an accented letter such as é is one unit but two bytes.
	const int32 HeadBytes = static_cast<int32>(HeadUtf8.size());
	if (!bTailsCurrent || HeadBytes > TailStart)
	{
		LayOutTail(HeadBytes, bRunSections);
	}
	// The head is placed so that it ends where the tail begins. If the tail was laid out for a
	// head of 900 bytes, it starts at 900 plus the slack, and a later head of 950 starts at the
	// slack minus 50. The report runs from HeadStart to the end of Bytes; what lies before it is
	// not part of it.
	HeadStart = TailStart - HeadBytes;
	std::memcpy(Bytes.GetData() + HeadStart, HeadUtf8.data(), HeadUtf8.size());
}

void FKVReportSplice::LayOutText(const FString& Head, bool bRunSections,
	const FString* const (&Texts)[KVRunReport::SectionCount], FString& Text) const
{
	int32 SectionUnits = 0;
	// The length of each section is read, even of those a frozen report leaves out, so no pointer
	// may be null. The sum only sizes the reservation.
	for (const FString* Section : Texts)
	{
		SectionUnits += Section->Len();
	}
	Text.Reset();
	Text.Reserve(SectionUnits + KVRunReport::ReportSlackChars);
	Text += Head;
	for (int32 Slot = 0; Slot < KVRunReport::SectionCount; ++Slot)
	{
		if (WritesSection(Slot, bRunSections))
		{
			Text += TEXT(",\"");
			Text += KVRunReport::SectionKeys[Slot];
			Text += TEXT("\":");
			Text += *Texts[Slot];
		}
	}
	Text.AppendChar(TEXT('}'));
}

void FKVReportSplice::LayOutTail(int32 HeadBytes, bool bRunSections)
{
	// Starts at 1 for the closing brace. The 4 added per section covers the comma, two quotes and
	// colon, so a six-letter key with the section [] adds 4 + 6 + 2 = 12.
	int64 TailBytes = 1;
	for (int32 Slot = 0; Slot < KVRunReport::SectionCount; ++Slot)
	{
		if (WritesSection(Slot, bRunSections))
		{
			// ,"key": and the section
			TailBytes += 4 + std::char_traits<char16_t>::length(KVRunReport::SectionKeys[Slot])
				+ static_cast<int64>(Sections[Slot].Utf8.size());
		}
	}
	// Leaves the slack free beyond the present head, so the head can grow by that much before the
	// tail has to be laid out again.
	TailStart = HeadBytes + KVRunReport::ReportSlackChars;
	Bytes.Reset();
	Bytes.Reserve(static_cast<int32>(TailStart + TailBytes));
	Bytes.SetNum(TailStart);
	for (int32 Slot = 0; Slot < KVRunReport::SectionCount; ++Slot)
	{
		// Noted for skipped slots as well. Switching between a full and a frozen report is caught
		// separately, through bTailRunSections.
		TailConversions[Slot] = Sections[Slot].Conversion;
		if (!WritesSection(Slot, bRunSections))
		{
			continue;
		}
		Bytes.Add(static_cast<uint8>(','));
		Bytes.Add(static_cast<uint8>('"'));
		for (const TCHAR* Unit = KVRunReport::SectionKeys[Slot]; *Unit != 0; ++Unit)
		{
			// One byte per unit, which is correct UTF-8 only for ASCII keys; the size computed
			// above counts on this too.
			Bytes.Add(static_cast<uint8>(*Unit));
		}
		Bytes.Add(static_cast<uint8>('"'));
		Bytes.Add(static_cast<uint8>(':'));
		const std::string& Utf8 = Sections[Slot].Utf8;
		Bytes.Append(reinterpret_cast<const uint8*>(Utf8.data()), static_cast<int32>(Utf8.size()));
	}
	Bytes.Add(static_cast<uint8>('}'));
	bTailRunSections = bRunSections;
}
