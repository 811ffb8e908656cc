/*
 * Builds a snapshot file in memory, a 16-byte run of four header words followed by the serialised
 * profile, and writes it in one call. Serialising comes first because the length and checksum
 * words depend on the finished payload.
 */
#include "Korvanthel/Automation/KVRawSnapshot.h"

#include "Core/Array.h"
#include "Core/Crc.h"
#include "Core/FileHelper.h"
#include "CoreUObject/SaveGameSystem.h"

#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/Persistence/KVProfileStore.h"
#include "Korvanthel/Persistence/KVSnapshotCodec.h"

namespace
{
constexpr uint32 RawSnapshotVersion = FKVSnapshotCodec::OrdersInBlobVersion;

void AppendLittleEndian(TArray<uint8>& Bytes, uint32 Value)
{
	// The low byte goes first whatever the machine's own byte order: 0x01020304 is added as 04 03
	// 02 01.
	for (int32 Shift = 0; Shift < 32; Shift += 8)
	{
		Bytes.Add(static_cast<uint8>((Value >> Shift) & 0xFFu));
	}
}
} // namespace

bool WriteRawSnapshot(UKVGameInstance& Store)
{
	FString Path;
	TArray<uint8> Payload;
	// The null test stands first because a later operand hands the same pointer to the serialiser.
	if (Store.Profile.Get() == nullptr || !Store.MakeProfilePath(FKVProfileStore::CurrentFile, Path)
		|| !FSaveGameSystem::SaveGameToMemory(Store.Profile.Get(), Payload))
	{
		return false;
	}
	TArray<uint8> File;
	File.Reserve(FKVSnapshotCodec::HeaderBytes + Payload.Num());
	AppendLittleEndian(File, FKVSnapshotCodec::Magic);
	AppendLittleEndian(File, RawSnapshotVersion);
	AppendLittleEndian(File, static_cast<uint32>(Payload.Num()));
	AppendLittleEndian(File, FCrc::MemCrc32(Payload.GetData(), Payload.Num()));
	File.Append(Payload);
	return FFileHelper::SaveArrayToFile(File, Path);
}
