#include "Korvanthel/Persistence/KVOrderHistory.h"

#include "Korvanthel/Persistence/KVByteCursor.h"

#include <bit>
#include <cstring>

namespace
{
constexpr uint8 DeliveredBit = 1;
constexpr uint8 CancelledBit = 2;
// A record up to and including its cost count: the part whose size is the same for every record.
constexpr int64 HeadBytes = FKVOrderHistory::FixedRecordBytes - 1;
// The cost count of a record that lists all six resources, as its four bytes.
constexpr uint8 FullCostCount[] = {6, 0, 0, 0};

// The size of the whole record at At, with Remaining bytes from there and its cost count in OutCostCount; 0 where
// the record is truncated (fewer bytes than its head, a cost count outside 0..6, or fewer than 4 x count + 1
// bytes after it).
inline int64 MeasureRecord(const uint8* At, int64 Remaining, int32& OutCostCount)
{
	// Every sound order pays all six resources. Testing for that as a branch (not a computed size) lets the
	// processor start on the next record before this one's count has arrived from memory.
	constexpr int64 FullRecordBytes = FKVOrderHistory::FixedRecordBytes
		+ static_cast<int64>(FKVOrderHistory::CostEntryBytes) * FKVOrderHistory::MaxCostEntries;
	if (Remaining >= FullRecordBytes && std::memcmp(At + HeadBytes - 4, FullCostCount, sizeof(FullCostCount)) == 0)
		[[likely]]
	{
		OutCostCount = FKVOrderHistory::MaxCostEntries;
		return FullRecordBytes;
	}
	if (Remaining < HeadBytes)
	{
		return 0;
	}
	const uint8* const Count = At + HeadBytes - 4;
	OutCostCount = static_cast<int32>(static_cast<uint32>(Count[0]) | (static_cast<uint32>(Count[1]) << 8)
		| (static_cast<uint32>(Count[2]) << 16) | (static_cast<uint32>(Count[3]) << 24));
	const int64 Tail = static_cast<int64>(FKVOrderHistory::CostEntryBytes) * OutCostCount + 1;
	if (OutCostCount < 0 || OutCostCount > FKVOrderHistory::MaxCostEntries || Remaining - HeadBytes < Tail)
	{
		return 0;
	}
	return HeadBytes + Tail;
}
} // namespace

// The record layout allows a cost count of 0..6: one entry per resource.
static_assert(FKVOrderHistory::MaxCostEntries == 6, "the order record's cost count is fixed at six resources");

int64 FKVOrderHistory::RecordBytes(const FKVOrder& Order)
{
	return FixedRecordBytes + static_cast<int64>(CostEntryBytes) * Order.Cost.Num();
}

bool FKVOrderHistory::CanWriteRecord(const FKVOrder& Order)
{
	return Order.Cost.Num() <= MaxCostEntries;
}

void FKVOrderHistory::AppendRecord(const FKVOrder& Order, TArray<uint8>& OutBytes)
{
	// The record is assembled in place after one growth of the array (saves write thousands of them).
	const int32 First = OutBytes.AddDefaulted(static_cast<int32>(RecordBytes(Order)));
	uint8* Out = OutBytes.GetData() + First;
	const auto Put32 = [&Out](uint32 Value)
	{
		Out[0] = static_cast<uint8>(Value);
		Out[1] = static_cast<uint8>(Value >> 8);
		Out[2] = static_cast<uint8>(Value >> 16);
		Out[3] = static_cast<uint8>(Value >> 24);
		Out += 4;
	};
	const auto PutGuid = [&Put32](const FGuid& Guid)
	{
		Put32(Guid.A);
		Put32(Guid.B);
		Put32(Guid.C);
		Put32(Guid.D);
	};
	const auto PutDouble = [&Put32](double Value)
	{
		const uint64 Bits = std::bit_cast<uint64>(Value);
		Put32(static_cast<uint32>(Bits));
		Put32(static_cast<uint32>(Bits >> 32));
	};
	PutGuid(Order.UpgradePiece);
	PutGuid(Order.Id);
	Put32(static_cast<uint32>(Order.Design));
	PutDouble(Order.StartUtc);
	PutDouble(Order.EndUtc);
	Put32(static_cast<uint32>(Order.Cost.Num()));
	for (const int32 Amount : Order.Cost)
	{
		Put32(static_cast<uint32>(Amount));
	}
	*Out = static_cast<uint8>((Order.Cancelled ? CancelledBit : 0) | (Order.Delivered ? DeliveredBit : 0));
}

EKVOrderRecordRead FKVOrderHistory::ReadRecord(FKVByteCursor& Cursor, FKVOrder& OutOrder)
{
	// The record is bounds-checked once and read in place (loads read thousands of records); the cursor moves
	// only over a whole record.
	int32 CostCount = 0;
	const int64 Bytes = MeasureRecord(Cursor.Current(), Cursor.Remaining(), CostCount);
	if (Bytes == 0)
	{
		return EKVOrderRecordRead::Truncated;
	}
	const uint8* In = Cursor.Current();
	const auto Get32 = [&In]()
	{
		const uint32 Value = static_cast<uint32>(In[0]) | (static_cast<uint32>(In[1]) << 8)
			| (static_cast<uint32>(In[2]) << 16) | (static_cast<uint32>(In[3]) << 24);
		In += 4;
		return Value;
	};
	const auto GetGuid = [&Get32](FGuid& Out)
	{
		Out.A = Get32();
		Out.B = Get32();
		Out.C = Get32();
		Out.D = Get32();
	};
	const auto GetDouble = [&Get32]()
	{
		const uint64 Low = Get32();
		const uint64 High = Get32();
		return std::bit_cast<double>(Low | (High << 32));
	};
	GetGuid(OutOrder.UpgradePiece);
	GetGuid(OutOrder.Id);
	OutOrder.Design = static_cast<int32>(Get32());
	OutOrder.StartUtc = GetDouble();
	OutOrder.EndUtc = GetDouble();
	static_cast<void>(Get32()); // the cost count, measured above
	// The entries are copied as they lie (little-endian, as this processor holds them), in one fixed-size copy for
	// the usual record of all six.
	static_assert(std::endian::native == std::endian::little, "cost entries are copied in place");
	int32 Amounts[MaxCostEntries] = {};
	if (CostCount == MaxCostEntries) [[likely]]
	{
		std::memcpy(Amounts, In, sizeof(Amounts));
	}
	else
	{
		std::memcpy(Amounts, In, static_cast<size_t>(CostCount) * CostEntryBytes);
	}
	In += static_cast<int64>(CostCount) * CostEntryBytes;
	OutOrder.Cost = TArray<int32>(Amounts, CostCount); // one allocation of exactly the count
	const uint8 State = *In;
	// Cannot fail: the bytes were counted above.
	static_cast<void>(Cursor.Skip(Bytes));
	if (State > MaxStateByte)
	{
		return EKVOrderRecordRead::UnknownState;
	}
	OutOrder.Delivered = (State & DeliveredBit) != 0;
	OutOrder.Cancelled = (State & CancelledBit) != 0;
	return EKVOrderRecordRead::Read;
}

bool FKVOrderHistory::SkipRecords(FKVByteCursor& Cursor, int32 Count)
{
	// Measured in one walk over the bytes; the cursor moves once, over all of them.
	const uint8* const Start = Cursor.Current();
	const int64 Available = Cursor.Remaining();
	int64 Offset = 0;
	for (int32 Index = 0; Index < Count; ++Index)
	{
		int32 CostCount = 0;
		const int64 Bytes = MeasureRecord(Start + Offset, Available - Offset, CostCount);
		if (Bytes == 0)
		{
			return false;
		}
		Offset += Bytes;
	}
	return Cursor.Skip(Offset);
}
