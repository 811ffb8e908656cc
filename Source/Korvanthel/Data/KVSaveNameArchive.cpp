/*
 * Writes names as text while saving, reusing bytes encoded earlier where the archive's mode allows
 * it. A cached write passes through FindCached, which tries the recent slots, and on a miss
 * through FindOrEncode, which consults or fills the shared cache; the bytes then go out raw.
 * GetSavedNameBytes uses the same lookup, so its answer matches what a write would produce. The
 * recent slots hold pointers into the cache, so each change of the cache seen here must retire
 * them. RunNameWireProbe checks the output against the plain proxy.
 */
#include "Korvanthel/Data/KVSaveNameArchive.h"

#include "Core/String.h"
#include "CoreUObject/MemoryWriter.h"
#include "CoreUObject/NameAsStringProxyArchive.h"

namespace
{
constexpr int32 ProbeNumberedNames = 1027; // three more than the cache holds, so the probe crosses its rollover
constexpr int32 ProbePasses = 2;

// The archive flags of one probe mode, set on both writers before they are wrapped.
struct FProbeMode
{
	bool bPersistent = true;
	bool bForceUnicode = false;
	bool bByteSwapping = false;
};

// By these flags only the first mode qualifies for the cache; the other three exercise the
// uncached text path.
constexpr FProbeMode ProbeModes[] = {
	{true, false, false},
	{true, true, false},
	{true, false, true},
	{false, false, false},
};

TArray<FName> MakeProbeNames()
{
	TArray<FName> Names;
	Names.Add(NAME_None);
	Names.Add(FName(TEXT("Name")));
	Names.Add(FName(TEXT("name")));
	Names.Add(FName(TEXT("Name_47")));
	Names.Add(FName(TEXT("Maná_7")));
	Names.Add(FName(TEXT("名_7")));
	for (int32 Index = 0; Index < ProbeNumberedNames; ++Index)
	{
		Names.Add(FName(FString::Printf(TEXT("WireProbe_%d"), Index)));
	}
	return Names;
}

void ApplyProbeMode(FArchive& Writer, const FProbeMode& Mode)
{
	Writer.SetForceUnicode(Mode.bForceUnicode);
	Writer.SetByteSwapping(Mode.bByteSwapping);
}
} // namespace

FKVSaveNameArchive::FKVSaveNameArchive(FArchive& InInner, FKVNameWireCache* InCache, bool bInCacheAllowed)
	: FArchiveProxy(InInner)
	, Cache(InCache)
	, bCacheAllowed(bInCacheAllowed && InCache != nullptr)
	, DirectWriter(InInner.IsSaving() ? InInner.GetDirectMemoryWriter() : nullptr)
{
}

bool FKVSaveNameArchive::UsesCacheFor(const FArchive& Ar)
{
	return Ar.IsPersistent() && !Ar.IsForcingUnicode() && !Ar.IsByteSwapping();
}

FArchive& FKVSaveNameArchive::operator<<(FName& Value)
{
	if (!IsSaving())
	{
		return FArchiveProxy::operator<<(Value);
	}
	if (!bCacheAllowed)
	{
		// The text goes out through the inner archive, so that archive's own flags decide its
		// encoding.
		FString Text = Value.ToString();
		*this << Text;
		return *this;
	}
	const TArray<uint8>& Cached = FindCached(Value);
	// Serialize takes a mutable pointer because it serves loading too; when saving it only reads
	// the bytes.
	uint8* const Bytes = const_cast<uint8*>(Cached.GetData());
	if (DirectWriter != nullptr)
	{
		DirectWriter->Serialize(Bytes, Cached.Num());
	}
	else
	{
		Inner.Serialize(Bytes, Cached.Num());
	}
	return *this;
}

// The pointer leads into the cache, and a later miss may move or drop the entry, so use it before
// another name is looked up.
const TArray<uint8>* FKVSaveNameArchive::GetSavedNameBytes(const FName& Value)
{
	return IsSaving() && bCacheAllowed ? &FindCached(Value) : nullptr;
}

const TArray<uint8>& FKVSaveNameArchive::FindCached(const FName& Value)
{
	// Catches entries added or removed by another user of the same cache since the last lookup.
	if (Cache->Num() != RecentCacheEntries)
	{
		++RecentGeneration;
		RecentCacheEntries = Cache->Num();
	}
	// Masking keeps the low eight bits: index 10 with number 3 gives 313, which lands in slot 57.
	// Names that share a slot simply replace each other.
	const uint32 Hash = static_cast<uint32>(Value.GetComparisonIndex()) * 31u + static_cast<uint32>(Value.GetNumber());
	FRecentName& Slot = Recent[Hash & (RecentSlots - 1)];
	// Generations start at 1 and unused slots hold 0, so a blank slot cannot pass for a stored
	// None.
	if (Slot.Generation != RecentGeneration || Slot.Name != Value)
	{
		const TArray<uint8>& Bytes = FindOrEncode(Value);
		// The generation is read after FindOrEncode, which may have raised it; an earlier value
		// would make the new slot stale at once.
		Slot = FRecentName{Value, &Bytes, RecentGeneration};
	}
	return *Slot.Bytes;
}

const TArray<uint8>& FKVSaveNameArchive::FindOrEncode(const FName& Value)
{
	if (const TArray<uint8>* const Found = Cache->Find(Value))
	{
		return *Found;
	}
	// At 1024 entries the whole cache is dropped, and the new name becomes its first entry.
	if (Cache->Num() > MaxCacheEntries - 1)
	{
		Cache->Empty();
	}
	TArray<uint8> Encoded;
	// A persistent writer with its other flags left alone matches the one mode UsesCacheFor
	// accepts.
	FMemoryWriter EncodedWriter(Encoded, true);
	FString Text = Value.ToString();
	EncodedWriter << Text;
	const TArray<uint8>& Added = Cache->Add(Value, std::move(Encoded));
	// Raised by hand because the next line records the new size, which hides this change from the
	// size test in FindCached.
	++RecentGeneration;
	RecentCacheEntries = Cache->Num();
	return Added;
}

bool FKVSaveNameArchive::GetNameTextMode(bool& bOutForceUnicode, bool& bOutByteSwapping) const
{
	if (IsSaving())
	{
		// Every name goes through this archive and its cache: a serialiser that prepared a structure's tags may
		// write its own copy of them only after checking them against the cached bytes (GetSavedNameBytes).
		bOutForceUnicode = false;
		bOutByteSwapping = false;
		return false;
	}
	return Inner.GetNameTextMode(bOutForceUnicode, bOutByteSwapping);
}

bool RunNameWireProbe()
{
	const TArray<FName> Names = MakeProbeNames();
	FKVNameWireCache Cache;
	for (const FProbeMode& Mode : ProbeModes)
	{
		TArray<uint8> PlainBytes;
		TArray<uint8> WireBytes;
		FMemoryWriter PlainWriter(PlainBytes, Mode.bPersistent);
		FMemoryWriter WireWriter(WireBytes, Mode.bPersistent);
		ApplyProbeMode(PlainWriter, Mode);
		ApplyProbeMode(WireWriter, Mode);
		FNameAsStringProxyArchive PlainProxy(PlainWriter);
		FNameAsStringProxyArchive WireProxy(WireWriter);
		FKVSaveNameArchive Wire(WireProxy, &Cache, FKVSaveNameArchive::UsesCacheFor(WireProxy));
		// The first pass overflows the cache, so the second also covers names that were dropped
		// and must be encoded again.
		for (int32 Pass = 0; Pass < ProbePasses; ++Pass)
		{
			for (const FName& Name : Names)
			{
				FName PlainName = Name;
				FName WireName = Name;
				PlainProxy << PlainName;
				Wire << WireName;
			}
		}
		if (PlainWriter.IsError() || WireWriter.IsError() || PlainBytes != WireBytes
			|| Cache.Num() > FKVSaveNameArchive::MaxCacheEntries)
		{
			return false;
		}
	}
	return true;
}
