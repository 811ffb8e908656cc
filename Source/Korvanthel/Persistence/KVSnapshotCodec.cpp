#include "Korvanthel/Persistence/KVSnapshotCodec.h"

#include "Core/Crc.h"
#include "CoreUObject/Object.h"
#include "CoreUObject/SaveGame.h"
#include "CoreUObject/SaveGameSystem.h"

#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Data/KVProfileValidation.h"
#include "Korvanthel/Persistence/KVByteCursor.h"
#include "Korvanthel/Persistence/KVByteWriter.h"
#include "Korvanthel/Persistence/KVOrderHistory.h"

#include <utility>

namespace
{
constexpr int32 CountFieldBytes = 4; // the order count and the blob length
// A profile of another slot or resource count is a different format, not a version 3 profile.
static_assert(EKVBodySlot::Num == 25 && EKVResource::Num == 6,
	"the snapshot profile format fixes 25 slots and six resources");

bool Refuse(FString& OutReason, const TCHAR* Reason)
{
	OutReason = Reason;
	return false;
}

// The format checks a decoded object must pass before the structural validator looks at it.
bool IsCompatibleProfile(const UKVProfile* Profile)
{
	return Profile != nullptr && Profile->Format == UKVProfile::CurrentFormat
		&& Profile->BalanceVersion.Equals(UKVProfile::CurrentBalanceVersion, ESearchCase::IgnoreCase)
		&& Profile->Loadout.Slots.Num() == EKVBodySlot::Num && Profile->Resources.Num() == EKVResource::Num;
}
} // namespace

bool FKVSnapshotCodec::WritePayload(const TArray<FKVOrder>& Orders, const TArray<uint8>& Blob,
	TArray<uint8>& OutPayload)
{
	int64 PayloadBytes = static_cast<int64>(CountFieldBytes) * 2 + Blob.Num();
	for (const FKVOrder& Order : Orders)
	{
		if (!FKVOrderHistory::CanWriteRecord(Order))
		{
			return false;
		}
		PayloadBytes += FKVOrderHistory::RecordBytes(Order);
	}
	if (Blob.IsEmpty() || PayloadBytes + HeaderBytes > MaxFileBytes
		|| static_cast<int64>(Orders.Num()) > PayloadBytes / PayloadBytesPerOrderBound)
	{
		return false;
	}
	OutPayload.Reserve(static_cast<int32>(OutPayload.Num() + PayloadBytes));
	FKVByteWriter Writer(OutPayload);
	Writer.WriteInt32(Orders.Num());
	for (const FKVOrder& Order : Orders)
	{
		FKVOrderHistory::AppendRecord(Order, OutPayload);
	}
	Writer.WriteInt32(Blob.Num());
	Writer.WriteBytes(Blob.GetData(), Blob.Num());
	return true;
}

void FKVSnapshotCodec::WriteFile(const TArray<uint8>& Payload, TArray<uint8>& OutFile)
{
	OutFile.Reserve(OutFile.Num() + HeaderBytes + Payload.Num());
	FKVByteWriter Writer(OutFile);
	Writer.WriteUInt32(Magic);
	Writer.WriteUInt32(WrittenVersion);
	Writer.WriteUInt32(static_cast<uint32>(Payload.Num()));
	Writer.WriteUInt32(FCrc::MemCrc32(Payload.GetData(), Payload.Num()));
	Writer.WriteBytes(Payload.GetData(), Payload.Num());
}

bool FKVSnapshotCodec::IsIncompleteFileReason(const FString& Reason)
{
	return Reason == SizeInvalidText || Reason == HeaderInvalidText;
}

bool FKVSnapshotCodec::DecodeContainer(const uint8* Data, int64 NumBytes, FKVSnapshotContents& OutContents,
	FString& OutReason)
{
	if (Data == nullptr || NumBytes < MinFileBytes || NumBytes > MaxFileBytes)
	{
		return Refuse(OutReason, SizeInvalidText);
	}
	FKVByteCursor Header(Data, HeaderBytes);
	uint32 FileMagic = 0;
	uint32 Version = 0;
	uint32 PayloadLength = 0;
	uint32 PayloadCrc = 0;
	static_cast<void>(Header.ReadUInt32(FileMagic) && Header.ReadUInt32(Version) && Header.ReadUInt32(PayloadLength)
		&& Header.ReadUInt32(PayloadCrc));
	const uint8* Payload = Data + HeaderBytes;
	const int64 PayloadBytes = NumBytes - HeaderBytes;
	if (FileMagic != Magic || (Version != OrdersInBlobVersion && Version != WrittenVersion)
		|| static_cast<int64>(PayloadLength) != PayloadBytes || FCrc::MemCrc32(Payload, PayloadBytes) != PayloadCrc)
	{
		return Refuse(OutReason, HeaderInvalidText);
	}
	OutContents.Version = Version;
	OutContents.Orders.Reset();
	if (Version == OrdersInBlobVersion)
	{
		OutContents.Blob = Payload;
		OutContents.BlobBytes = PayloadBytes;
		return true;
	}

	FKVByteCursor Cursor(Payload, PayloadBytes);
	int32 OrderCount = 0;
	if (!Cursor.ReadInt32(OrderCount) || OrderCount < 0 || OrderCount > PayloadBytes / PayloadBytesPerOrderBound)
	{
		return Refuse(OutReason, HistoryInvalidText);
	}
	OutContents.Orders.Reserve(OrderCount);
	for (int32 Index = 0; Index < OrderCount; ++Index)
	{
		FKVOrder& Order = OutContents.Orders.AddDefaulted_GetRef();
		switch (FKVOrderHistory::ReadRecord(Cursor, Order))
		{
			case EKVOrderRecordRead::Read:
				break;
			case EKVOrderRecordRead::Truncated:
				return Refuse(OutReason, OrderTruncatedText);
			case EKVOrderRecordRead::UnknownState:
				return Refuse(OutReason, OrderStateUnknownText);
		}
	}
	int32 BlobLength = 0;
	if (!Cursor.ReadInt32(BlobLength) || BlobLength < 1 || static_cast<int64>(BlobLength) != Cursor.Remaining())
	{
		return Refuse(OutReason, PayloadInvalidText);
	}
	OutContents.Blob = Cursor.Current();
	OutContents.BlobBytes = BlobLength;
	return true;
}

bool FKVSnapshotCodec::DecodeProfile(const uint8* Data, int64 NumBytes, UObject* Outer, UKVProfile*& OutProfile,
	FString& OutReason)
{
	FKVSnapshotContents Contents;
	if (!DecodeContainer(Data, NumBytes, Contents, OutReason))
	{
		return false;
	}
	USaveGame* const Loaded = FSaveGameSystem::LoadGameFromBuffer(Contents.Blob, Contents.BlobBytes, Outer);
	UKVProfile* const Profile = Cast<UKVProfile>(Loaded);
	const auto Discard = [Loaded, &OutReason](const TCHAR* Reason)
	{
		if (Loaded != nullptr)
		{
			Loaded->MarkAsGarbage();
		}
		return Refuse(OutReason, Reason);
	};
	if (Profile != nullptr && Contents.Version == WrittenVersion)
	{
		if (!Profile->Orders.IsEmpty())
		{
			return Discard(HistoryAmbiguousText);
		}
		Profile->Orders = std::move(Contents.Orders);
	}
	if (!IsCompatibleProfile(Profile))
	{
		return Discard(IncompatibleText);
	}
	FString ValidationMessage;
	if (!ValidateProfileStructure(Profile, ValidationMessage))
	{
		return Discard(*ValidationMessage);
	}
	OutProfile = Profile;
	return true;
}
