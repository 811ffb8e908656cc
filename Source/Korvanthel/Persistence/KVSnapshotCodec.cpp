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

#include <bit>
#include <cstring>
#include <string_view>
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

namespace
{
// The counters a load orders its candidates by, as the blob's top-level property list holds them.
// The names are compared by length first: most tags differ from each of them in length alone.
constexpr std::string_view SequenceField = "Sequence";
constexpr std::string_view CriticalEpochField = "CriticalEpoch";
constexpr std::string_view Int64Type = "Int64Property";
constexpr std::string_view StructType = "StructProperty";
constexpr std::string_view ArrayType = "ArrayProperty";
constexpr std::string_view EndOfList = "None";

bool EqualsAsciiNoCase(std::string_view Text, std::string_view Expected)
{
	if (Text.size() != Expected.size())
	{
		return false;
	}
	for (size_t Index = 0; Index < Text.size(); ++Index)
	{
		const auto Lower = [](char Unit)
		{ return FChar::ToLower(static_cast<TCHAR>(static_cast<unsigned char>(Unit))); };
		if (Lower(Text[Index]) != Lower(Expected[Index]))
		{
			return false;
		}
	}
	return true;
}

bool StartsWithAsciiNoCase(std::string_view Text, std::string_view Prefix)
{
	return Text.size() >= Prefix.size() && EqualsAsciiNoCase(Text.substr(0, Prefix.size()), Prefix);
}

// A save-game string of 8-bit units (count, units, terminator) as its text without the terminator; false for a
// wide string or a malformed one, which the peek leaves to the full decode.
bool ReadNarrowString(FKVByteCursor& Cursor, std::string_view& OutText)
{
	int32 Count = 0;
	if (!Cursor.ReadInt32(Count) || Count < 0 || Count > Cursor.Remaining())
	{
		return false;
	}
	if (Count == 0)
	{
		OutText = std::string_view();
		return true;
	}
	const char* const Units = reinterpret_cast<const char*>(Cursor.Current());
	if (Units[Count - 1] != '\0')
	{
		return false;
	}
	OutText = std::string_view(Units, static_cast<size_t>(Count - 1));
	return Cursor.Skip(Count);
}
} // namespace

bool FKVSnapshotCodec::PeekCounters(const uint8* Data, int64 NumBytes, FKVSnapshotCounters& OutCounters)
{
	static_assert(std::endian::native == std::endian::little, "the peek reads the file's little-endian words in place");
	// The container's layout without its CRC: a file whose bytes are damaged fails its CRC when it is decoded,
	// whatever its counters read here.
	if (Data == nullptr || NumBytes < MinFileBytes || NumBytes > MaxFileBytes)
	{
		return false;
	}
	FKVByteCursor Header(Data, HeaderBytes);
	uint32 FileMagic = 0;
	uint32 Version = 0;
	uint32 PayloadLength = 0;
	static_cast<void>(Header.ReadUInt32(FileMagic) && Header.ReadUInt32(Version) && Header.ReadUInt32(PayloadLength));
	const int64 PayloadBytes = NumBytes - HeaderBytes;
	if (FileMagic != Magic || (Version != OrdersInBlobVersion && Version != WrittenVersion)
		|| static_cast<int64>(PayloadLength) != PayloadBytes)
	{
		return false;
	}
	FKVByteCursor Payload(Data + HeaderBytes, PayloadBytes);
	if (Version == WrittenVersion)
	{
		int32 OrderCount = 0;
		if (!Payload.ReadInt32(OrderCount) || OrderCount < 0 || !FKVOrderHistory::SkipRecords(Payload, OrderCount))
		{
			return false;
		}
		int32 BlobLength = 0;
		if (!Payload.ReadInt32(BlobLength) || BlobLength < 1 || static_cast<int64>(BlobLength) != Payload.Remaining())
		{
			return false;
		}
	}
	// The blob's header as the writer makes it: magic, format version and a class path of 8-bit units (a wide
	// one is left to the full decode, which reads it with the engine's own reader).
	uint32 BlobMagic = 0;
	int32 BlobVersion = 0;
	std::string_view ClassPath;
	if (!Payload.ReadUInt32(BlobMagic) || BlobMagic != FSaveGameSystem::Magic || !Payload.ReadInt32(BlobVersion)
		|| BlobVersion != FSaveGameSystem::FormatVersion || !ReadNarrowString(Payload, ClassPath) || ClassPath.empty()
		|| ClassPath.size() > static_cast<size_t>(FSaveGameSystem::MaxClassPathChars))
	{
		return false;
	}
	// The object's top-level tags: a name, a type with its extras, a value size and the value, up to "None". The
	// reader assigns every tag of a field's name and type, so the last one counts. A name the reader could take
	// for either field in another spelling, or a wide name, leaves the counters unknown.
	bool bSequence = false;
	bool bCriticalEpoch = false;
	for (;;)
	{
		std::string_view Name;
		if (!ReadNarrowString(Payload, Name))
		{
			return false;
		}
		if (EqualsAsciiNoCase(Name, EndOfList))
		{
			break;
		}
		std::string_view Type;
		std::string_view Extra;
		int32 SizeBytes = 0;
		if (!ReadNarrowString(Payload, Type)
			|| (EqualsAsciiNoCase(Type, StructType) && !ReadNarrowString(Payload, Extra)))
		{
			return false;
		}
		if (EqualsAsciiNoCase(Type, ArrayType)
			&& (!ReadNarrowString(Payload, Extra)
				|| (EqualsAsciiNoCase(Extra, StructType) && !ReadNarrowString(Payload, Extra))))
		{
			return false;
		}
		if (!Payload.ReadInt32(SizeBytes) || SizeBytes < 0 || SizeBytes > Payload.Remaining())
		{
			return false;
		}
		const bool bSequenceName = EqualsAsciiNoCase(Name, SequenceField);
		const bool bEpochName = EqualsAsciiNoCase(Name, CriticalEpochField);
		if ((!bSequenceName && StartsWithAsciiNoCase(Name, SequenceField))
			|| (!bEpochName && StartsWithAsciiNoCase(Name, CriticalEpochField)))
		{
			return false;
		}
		if ((bSequenceName || bEpochName) && EqualsAsciiNoCase(Type, Int64Type) && SizeBytes == sizeof(int64))
		{
			int64 Value = 0;
			std::memcpy(&Value, Payload.Current(), sizeof(Value));
			(bSequenceName ? OutCounters.Sequence : OutCounters.CriticalEpoch) = Value;
			(bSequenceName ? bSequence : bCriticalEpoch) = true;
		}
		if (!Payload.Skip(SizeBytes))
		{
			return false;
		}
	}
	return bSequence && bCriticalEpoch;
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
	// Each record is read into one order on the stack and moved into the array, so no slot of the array is cleared
	// only to be overwritten (a clear of each order cost more than the rest of the walk).
	FKVOrder Order;
	for (int32 Index = 0; Index < OrderCount; ++Index)
	{
		switch (FKVOrderHistory::ReadRecord(Cursor, Order))
		{
			case EKVOrderRecordRead::Read:
				OutContents.Orders.Add(std::move(Order));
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
