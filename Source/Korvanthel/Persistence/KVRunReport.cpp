#include "Korvanthel/Persistence/KVRunReport.h"

#include "Core/FileHelper.h"
#include "Core/FileManager.h"
#include "Core/JsonObject.h"
#include "Core/JsonSerializer.h"
#include "Core/Map.h"
#include "Core/Paths.h"

#include "Korvanthel/Data/KVCatalogue.h"

namespace
{
bool SerializeArray(const FJsonValueArray& Items, FString& OutJson)
{
	FString Text;
	if (!FJsonSerializer::SerializeValue(*FJsonValue::MakeArray(Items), Text, EJsonPrintStyle::Condensed))
	{
		return false;
	}
	OutJson = std::move(Text);
	return true;
}

TSharedPtr<FJsonValue> ObjectValue(const TSharedPtr<FJsonObject>& Object)
{
	return FJsonValue::MakeObject(Object);
}
} // namespace

FString CombinePath3(const FString& First, const FString& Second, const FString& Third)
{
	return FPaths::Combine(First, Second, Third);
}

FString KVRunReportPath(const FString& SaveDir, const FGuid& RunId)
{
	return CombinePath3(SaveDir, KVRunReport::FolderName, RunId.ToString() + TEXT(".json"));
}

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
		if (!KindById.Contains(Copy.Id))
		{
			KindById.Add(Copy.Id, Copy.Kind);
		}
	}
	const TArray<FString>& SlotNames = GetSlotNames();
	const TArray<FKVPieceDesign>& Designs = GetPieceDesigns();
	FJsonValueArray Entries;
	for (int32 SlotIndex = 0; SlotIndex < Loadout.Slots.Num(); ++SlotIndex)
	{
		const FKVSlot& Slot = Loadout.Slots[SlotIndex];
		if (!SlotNames.IsValidIndex(SlotIndex) || !Designs.IsValidIndex(Slot.Part))
		{
			return false;
		}
		FJsonValueArray ModKinds;
		for (const FGuid& ModId : Slot.Mods)
		{
			if (const int32* Kind = KindById.Find(ModId))
			{
				ModKinds.Add(FJsonValue::MakeNumber(*Kind));
			}
		}
		const TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
		Entry->SetNumberField(TEXT("slot"), SlotIndex);
		Entry->SetStringField(TEXT("name"), SlotNames[SlotIndex]);
		Entry->SetStringField(TEXT("part"), Designs[Slot.Part].Id);
		Entry->SetArrayField(TEXT("modKinds"), std::move(ModKinds));
		Entries.Add(ObjectValue(Entry));
	}
	return SerializeArray(Entries, OutJson);
}

bool KVBuildReportRouteJson(const TArray<FKVChunk>& Chunks, FString& OutJson)
{
	FJsonValueArray Entries;
	for (const FKVChunk& Chunk : Chunks)
	{
		const TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
		Entry->SetNumberField(TEXT("style"), Chunk.Style);
		Entry->SetNumberField(TEXT("slope"), Chunk.Slope);
		Entry->SetNumberField(TEXT("z"), Chunk.Center.Z);
		Entries.Add(ObjectValue(Entry));
	}
	return SerializeArray(Entries, OutJson);
}

bool KVBuildReportEncountersJson(const TArray<FKVEnemyState>& Enemies, FString& OutJson)
{
	FJsonValueArray Entries;
	for (const FKVEnemyState& Enemy : Enemies)
	{
		const TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
		Entry->SetNumberField(TEXT("kind"), Enemy.Kind);
		Entry->SetNumberField(TEXT("room"), Enemy.Room);
		Entry->SetNumberField(TEXT("wave"), Enemy.Wave);
		Entry->SetBoolField(TEXT("dead"), Enemy.Dead);
		Entries.Add(ObjectValue(Entry));
	}
	return SerializeArray(Entries, OutJson);
}

bool KVBuildReportOrdersJson(const TArray<FKVOrder>& Orders, FString& OutJson)
{
	FJsonValueArray Entries;
	for (const FKVOrder& Order : Orders)
	{
		const TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
		Entry->SetStringField(TEXT("id"), Order.Id.ToString());
		Entry->SetNumberField(TEXT("design"), Order.Design);
		Entry->SetNumberField(TEXT("startUtc"), Order.StartUtc);
		Entry->SetNumberField(TEXT("endUtc"), Order.EndUtc);
		Entry->SetBoolField(TEXT("delivered"), Order.Delivered);
		Entry->SetBoolField(TEXT("cancelled"), Order.Cancelled);
		Entries.Add(ObjectValue(Entry));
	}
	return SerializeArray(Entries, OutJson);
}

FJsonValueArray KVBuildReportObjectives(const TArray<FKVObjective>& Objectives, float Elapsed)
{
	FJsonValueArray Entries;
	float PreviousFinish = 0.0f;
	bool bHavePrevious = false;
	for (const FKVObjective& Objective : Objectives)
	{
		const float End = Objective.Complete ? Objective.FinishedAt : Elapsed;
		// Measured from the last objective completed before this one, or from the start of the run.
		float Segment = End - (bHavePrevious ? PreviousFinish : 0.0f);
		Segment = Segment < 0.0f ? 0.0f : Segment;
		const TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
		Entry->SetNumberField(TEXT("family"), Objective.Family);
		Entry->SetBoolField(TEXT("complete"), Objective.Complete);
		Entry->SetNumberField(TEXT("finishedAtSeconds"), Objective.FinishedAt);
		Entry->SetNumberField(TEXT("segmentSeconds"), Segment);
		Entry->SetStringField(TEXT("timingScope"), KVRunReport::TimingScope);
		Entries.Add(ObjectValue(Entry));
		if (Objective.Complete)
		{
			PreviousFinish = Objective.FinishedAt;
			bHavePrevious = true;
		}
	}
	return Entries;
}

void FKVReportSplice::SetSection(int32 Slot, const FString& Section)
{
	FSection& Cached = Sections[Slot];
	Cached.Source = *Section;
	Cached.SourceLen = Section.Len();
	Cached.Utf8 = Section.ToUtf8();
}

int64 FKVReportSplice::CachedBytes() const
{
	int64 Total = 0;
	for (const FSection& Section : Sections)
	{
		Total += static_cast<int64>(Section.Utf8.size());
	}
	return Total;
}

void FKVReportSplice::Begin(const FString& Head, int64 ExtraBytes)
{
	const std::string Utf8 = Head.ToUtf8();
	Bytes.Reset();
	Bytes.Reserve(static_cast<int32>(static_cast<int64>(Utf8.size()) + ExtraBytes));
	Bytes.Append(reinterpret_cast<const uint8*>(Utf8.data()), static_cast<int32>(Utf8.size()));
}

void FKVReportSplice::AppendSection(int32 Slot, const TCHAR* Key, const FString& Section)
{
	const FSection& Cached = Sections[Slot];
	if (Cached.Source != *Section || Cached.SourceLen != Section.Len())
	{
		SetSection(Slot, Section);
	}
	// The closing brace moves behind the new member; an empty object takes no comma.
	const bool bEmptyObject = Bytes.Num() == 2;
	Bytes.Pop();
	if (!bEmptyObject)
	{
		Bytes.Add(static_cast<uint8>(','));
	}
	Bytes.Add(static_cast<uint8>('"'));
	for (const TCHAR* Unit = Key; *Unit != 0; ++Unit)
	{
		Bytes.Add(static_cast<uint8>(*Unit));
	}
	Bytes.Add(static_cast<uint8>('"'));
	Bytes.Add(static_cast<uint8>(':'));
	Bytes.Append(reinterpret_cast<const uint8*>(Cached.Utf8.data()), static_cast<int32>(Cached.Utf8.size()));
	Bytes.Add(static_cast<uint8>('}'));
}
