// Decodes arbitrary bytes as a profile snapshot file, the whole way the load does (container, compact order
// records, the save-game blob, the format checks and the structural validator). The first byte picks the mode:
// bit 0 clear decodes the rest as a whole file; bit 0 set takes the rest as a payload and puts a valid header in
// front (version 2 when bit 1 is set, else 1), so that mutations get past the CRC into the records and the blob. A refusal must name one of the
// decoder's texts; an accepted profile must write back, through the store's own writer, to a version 2 file that
// decodes to the same orders and writes the same bytes again, since a snapshot the store writes and then refuses
// would lose the player's profile.

#include "Korvanthel/Persistence/KVSnapshotCodec.h"

#include "Core/Assert.h"
#include "Core/Crc.h"
#include "Core/Logging.h"
#include "CoreUObject/GarbageCollection.h"
#include "CoreUObject/SaveGameSystem.h"

#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Data/KVProfileValidation.h"
#include "Korvanthel/KVModule.h"
#include "Korvanthel/Persistence/KVByteWriter.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace
{
constexpr int32 RunsPerCollection = 256; // decoded objects are reclaimed in batches

bool IsDecoderReason(const FString& Reason)
{
	const TCHAR* const Reasons[] = {FKVSnapshotCodec::SizeInvalidText, FKVSnapshotCodec::HeaderInvalidText,
		FKVSnapshotCodec::HistoryInvalidText, FKVSnapshotCodec::OrderTruncatedText,
		FKVSnapshotCodec::OrderStateUnknownText, FKVSnapshotCodec::PayloadInvalidText,
		FKVSnapshotCodec::HistoryAmbiguousText, FKVSnapshotCodec::IncompatibleText, KVProfileStructureInvalidText};
	for (const TCHAR* const Known : Reasons)
	{
		if (Reason == Known)
		{
			return true;
		}
	}
	return false;
}

// The store's writer: blob without the orders, then the version 2 payload and header.
TArray<uint8> WriteSnapshot(UKVProfile& Profile)
{
	TArray<FKVOrder> Orders = std::move(Profile.Orders);
	TArray<uint8> Blob;
	const bool bSerialised = FSaveGameSystem::SaveGameToMemory(&Profile, Blob);
	Profile.Orders = std::move(Orders);
	check(bSerialised);
	TArray<uint8> Payload;
	check(FKVSnapshotCodec::WritePayload(Profile.Orders, Blob, Payload));
	TArray<uint8> File;
	FKVSnapshotCodec::WriteFile(Payload, File);
	return File;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	FLog::SetStdoutEnabled(false);
	KVRegisterModule();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	static int32 Runs = 0;
	if (Size == 0)
	{
		return 0;
	}
	const uint8 Mode = Data[0];
	TArray<uint8> Input;
	if ((Mode & 1) != 0)
	{
		const int32 PayloadBytes = static_cast<int32>(Size - 1);
		FKVByteWriter Header(Input);
		Header.WriteUInt32(FKVSnapshotCodec::Magic);
		Header.WriteUInt32((Mode & 2) != 0 ? FKVSnapshotCodec::WrittenVersion : FKVSnapshotCodec::OrdersInBlobVersion);
		Header.WriteUInt32(static_cast<uint32>(PayloadBytes));
		Header.WriteUInt32(FCrc::MemCrc32(Data + 1, PayloadBytes));
	}
	Input.Append(Data + 1, static_cast<int32>(Size - 1));

	UKVProfile* Profile = nullptr;
	FString Reason;
	if (FKVSnapshotCodec::DecodeProfile(Input.GetData(), Input.Num(), nullptr, Profile, Reason))
	{
		check(Profile != nullptr && Reason.IsEmpty());
		const TArray<uint8> File = WriteSnapshot(*Profile);
		UKVProfile* Again = nullptr;
		check(FKVSnapshotCodec::DecodeProfile(File.GetData(), File.Num(), nullptr, Again, Reason));
		check(Again->Orders == Profile->Orders);
		check(WriteSnapshot(*Again) == File);
	}
	else
	{
		check(Profile == nullptr && IsDecoderReason(Reason));
	}
	if (++Runs % RunsPerCollection == 0)
	{
		CollectGarbage();
	}
	return 0;
}
