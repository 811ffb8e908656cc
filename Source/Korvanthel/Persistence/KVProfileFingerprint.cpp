/*
 * Computes a CRC over an object's serialised bytes, and for a profile over those of a duplicate
 * with its save counters cleared.
 */
#include "Korvanthel/Persistence/KVProfileFingerprint.h"

#include "Core/Array.h"
#include "Core/Crc.h"
#include "CoreUObject/MemoryWriter.h"
#include "CoreUObject/NameAsStringProxyArchive.h"
#include "CoreUObject/Object.h"

#include "Korvanthel/Data/KVProfile.h"

uint32 ObjectCrc(UObject* Object)
{
	if (Object == nullptr)
	{
		return 0;
	}
	TArray<uint8> Bytes;
	FMemoryWriter Writer(Bytes, true);
	// Name indices can differ between runs, so hashing them instead of their text would make equal
	// objects give different results.
	FNameAsStringProxyArchive Proxy(Writer);
	Object->Serialize(Proxy);
	return FCrc::MemCrc32(Bytes.GetData(), Bytes.Num());
}

uint32 ProfileFingerprintCrc(const UKVProfile* Profile, UObject* Outer)
{
	UKVProfile* const Duplicate = DuplicateProfile(Profile, Outer);
	if (Duplicate == nullptr)
	{
		return 0;
	}
	Duplicate->Sequence = 0;
	Duplicate->CriticalEpoch = 0;
	Duplicate->MaxObservedUtc = 0.0;
	return ObjectCrc(Duplicate);
}

FString ProfileFingerprint(const UKVProfile* Profile, UObject* Outer)
{
	// A null profile prints as 00000000.
	return FString::Printf(TEXT("%08X"), ProfileFingerprintCrc(Profile, Outer));
}
