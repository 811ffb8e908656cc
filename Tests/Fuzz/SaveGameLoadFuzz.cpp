// Fuzzes the save-game reader: the header reader, LoadGameFromBuffer and the tagged property reader on raw input.
// Invariants: nothing crashes, hangs or allocates beyond what the input can hold; an accepted blob saves again,
// and what that save writes loads and saves back to the same bytes; the reader over memory (which takes runs of
// fixed-size fields as one block) and a reader without direct memory access (field by field) agree on every input.
// Seeds: Corpus/SaveGameLoadFuzz/ holds blobs of the types below; running with KV_FUZZ_WRITE_SEEDS=<folder>
// writes them again (for instance after a type change).

#include "Core/Guid.h"
#include "Core/Logging.h"
#include "Core/Rotator.h"
#include "Core/String.h"
#include "Core/Vector.h"
#include "CoreUObject/GarbageCollection.h"
#include "CoreUObject/MemoryReader.h"
#include "CoreUObject/MemoryWriter.h"
#include "CoreUObject/NameAsStringProxyArchive.h"
#include "CoreUObject/Reflection.h"
#include "CoreUObject/SaveGame.h"
#include "CoreUObject/SaveGameSystem.h"
#include "Engine/CoreUObject/IndirectBytesArchive.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

struct FFuzzHit
{
	int32 Id = 0;
	float Amount = 0.0f;
};

struct FFuzzNode
{
	FString Label;
	FName Tag;
	FGuid Id;
	FVector Location;
	FRotator Rotation;
	TArray<FFuzzHit> Hits;
	TArray<int32> Numbers;
	TArray<FString> Texts;
	TArray<FName> Tags;
	TArray<FVector> Points;
	TArray<FFuzzNode> Children;
};

class UFuzzSave : public USaveGame
{
	DECLARE_CLASS(UFuzzSave, USaveGame)

public:
	int32 Format = 1;
	int64 Sequence = 0;
	float Sensitivity = 1.0f;
	double Clock = 0.0;
	bool Ready = false;
	FString Version = TEXT("prototype-0.1");
	FFuzzHit Best; // a fixed-size structure held by value: it lies inside a block of the fields around it
	double Since = 0.0;
	FFuzzNode Root;
	TArray<FFuzzNode> Nodes;
	TArray<FGuid> Resolved;
	TArray<double> Times;
	TArray<int64> Counters;
};

BEGIN_STRUCT(FFuzzHit, "FuzzHit")
FIELD(Id)
FIELD(Amount)
END_STRUCT()

BEGIN_STRUCT(FFuzzNode, "FuzzNode")
FIELD(Label)
FIELD(Tag)
FIELD(Id)
FIELD(Location)
FIELD(Rotation)
FIELD(Hits)
FIELD(Numbers)
FIELD(Texts)
FIELD(Tags)
FIELD(Points)
FIELD(Children)
END_STRUCT()

BEGIN_CLASS(UFuzzSave, "/Script/KVFuzz")
FIELD(Format)
FIELD(Sequence)
FIELD(Sensitivity)
FIELD(Clock)
FIELD(Ready)
FIELD(Version)
FIELD(Best)
FIELD(Since)
FIELD(Root)
FIELD(Nodes)
FIELD(Resolved)
FIELD(Times)
FIELD(Counters)
END_CLASS()

namespace
{
void Require(bool bCondition, const char* What)
{
	if (!bCondition)
	{
		std::fprintf(stderr, "SaveGameLoadFuzz invariant broken: %s\n", What);
		std::abort();
	}
}

FFuzzNode MakeNode(int32 Seed)
{
	FFuzzNode Node;
	Node.Label = Seed % 2 == 0 ? FString(TEXT("Nodo")) : FString(TEXT("Caída 名"));
	Node.Tag = FName(FName(TEXT("Node")), Seed + 1);
	Node.Id = FGuid(1, 2, 3, static_cast<uint32>(Seed));
	Node.Location = FVector(Seed, -0.0, 1.0e-310);
	Node.Rotation = FRotator(0.0, 90.0 * Seed, 0.0);
	Node.Hits = {FFuzzHit{Seed, 2.5f}};
	Node.Numbers = {-1, Seed};
	Node.Texts = {FString(), FString(TEXT("x"))};
	Node.Tags = {NAME_None, FName(TEXT("Name_47"))};
	Node.Points = {FVector(1.0, 2.0, 3.0)};
	return Node;
}

void WriteSeeds(const char* Folder)
{
	UFuzzSave* const Small = NewObject<UFuzzSave>();
	Small->Ready = true;
	UFuzzSave* const Full = NewObject<UFuzzSave>();
	Full->Sequence = 0x7FFFFFFFFFFFFFFFll;
	Full->Best = FFuzzHit{4, 0.25f};
	Full->Since = -1.5;
	Full->Root = MakeNode(1);
	Full->Root.Children = {MakeNode(2)};
	Full->Nodes = {MakeNode(3)};
	Full->Resolved = {FGuid(5, 6, 7, 8)};
	Full->Times = {0.5};
	Full->Counters = {-9};
	const UFuzzSave* const Seeds[] = {Small, Full};
	const char* const Names[] = {"small.gvas", "full.gvas"};
	for (int32 Index = 0; Index < 2; ++Index)
	{
		TArray<uint8> Bytes;
		Require(FSaveGameSystem::SaveGameToMemory(const_cast<UFuzzSave*>(Seeds[Index]), Bytes), "seed saves");
		const std::string Path = std::string(Folder) + "/" + Names[Index];
		std::FILE* const File = std::fopen(Path.c_str(), "wb");
		Require(File != nullptr, "seed file opens");
		Require(std::fwrite(Bytes.GetData(), 1, static_cast<size_t>(Bytes.Num()), File)
				== static_cast<size_t>(Bytes.Num()),
			"seed file written");
		std::fclose(File);
	}
}

// Reads Bytes as a property list through a memory reader (which takes runs of fixed-size fields as one block) and
// through a reader without direct memory access (field by field): the same outcome, position and fields, also when
// the input is refused.
void ReadPropertiesBothWays(const uint8* Bytes, int64 NumBytes)
{
	UFuzzSave* const Target = NewObject<UFuzzSave>();
	FMemoryReader Reader(Bytes, NumBytes, true);
	FNameAsStringProxyArchive Proxy(Reader);
	Target->Serialize(Proxy);
	Require(Reader.Tell() <= Reader.TotalSize(), "the reader stays inside the input");

	UFuzzSave* const Reference = NewObject<UFuzzSave>();
	std::vector<uint8> Copy(Bytes, Bytes + NumBytes);
	FIndirectBytesArchive IndirectReader(Copy, true);
	FNameAsStringProxyArchive IndirectProxy(IndirectReader);
	Reference->Serialize(IndirectProxy);
	Require(IndirectReader.IsError() == Reader.IsError(), "both readers refuse the same input");
	Require(IndirectReader.Tell() == Reader.Tell(), "both readers stop at the same byte");
	TArray<uint8> TargetFields;
	TArray<uint8> ReferenceFields;
	for (const auto& [Object, Fields] : {std::pair{Target, &TargetFields}, std::pair{Reference, &ReferenceFields}})
	{
		FMemoryWriter Writer(*Fields, true);
		FNameAsStringProxyArchive WriterProxy(Writer);
		Object->Serialize(WriterProxy);
	}
	Require(TargetFields == ReferenceFields, "both readers leave the same fields");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv)
{
	FLog::SetStdoutEnabled(false);
	RegisterStructs<FFuzzHit, FFuzzNode>();
	RegisterClasses<UFuzzSave>();
	if (const char* const SeedFolder = std::getenv("KV_FUZZ_WRITE_SEEDS"))
	{
		WriteSeeds(SeedFolder);
	}
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8* Data, size_t Size)
{
	const int64 NumBytes = static_cast<int64>(Size);
	FSaveGameHeader Header;
	const bool bHeader = FSaveGameSystem::ReadHeaderFromBuffer(Data, NumBytes, Header);
	if (bHeader)
	{
		Require(Header.HeaderSizeBytes > 0 && Header.HeaderSizeBytes <= NumBytes, "header length within the input");
	}

	if (USaveGame* const Loaded = FSaveGameSystem::LoadGameFromBuffer(Data, NumBytes))
	{
		TArray<uint8> Saved;
		Require(FSaveGameSystem::SaveGameToMemory(Loaded, Saved), "an accepted blob saves again");
		USaveGame* const Reloaded = FSaveGameSystem::LoadGameFromMemory(Saved);
		Require(Reloaded != nullptr, "a written blob loads");
		TArray<uint8> SavedAgain;
		Require(FSaveGameSystem::SaveGameToMemory(Reloaded, SavedAgain), "a reloaded blob saves");
		Require(Saved == SavedAgain, "save, load and save give the same bytes");
	}

	// The property reader straight on the input, without a header in front, and on what follows a header.
	ReadPropertiesBothWays(Data, NumBytes);
	if (bHeader)
	{
		ReadPropertiesBothWays(Data + Header.HeaderSizeBytes, NumBytes - Header.HeaderSizeBytes);
	}

	static_cast<void>(CollectGarbage());
	return 0;
}
