#include "Korvanthel/Persistence/KVOrderHistory.h"

#include "Korvanthel/Persistence/KVByteCursor.h"

#include <bit>

namespace
{
constexpr uint8 DeliveredBit = 1;
constexpr uint8 CancelledBit = 2;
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
	int32 CostCount = 0;
	if (!Cursor.ReadGuid(OutOrder.UpgradePiece) || !Cursor.ReadGuid(OutOrder.Id) || !Cursor.ReadInt32(OutOrder.Design)
		|| !Cursor.ReadDouble(OutOrder.StartUtc) || !Cursor.ReadDouble(OutOrder.EndUtc) || !Cursor.ReadInt32(CostCount))
	{
		return EKVOrderRecordRead::Truncated;
	}
	if (CostCount < 0 || CostCount > MaxCostEntries
		|| Cursor.Remaining() < static_cast<int64>(CostEntryBytes) * CostCount + 1)
	{
		return EKVOrderRecordRead::Truncated;
	}
	OutOrder.Cost.Reset(CostCount);
	for (int32 Index = 0; Index < CostCount; ++Index)
	{
		int32 Amount = 0;
		// Cannot fail: the bytes were counted above.
		static_cast<void>(Cursor.ReadInt32(Amount));
		OutOrder.Cost.Add(Amount);
	}
	uint8 State = 0;
	static_cast<void>(Cursor.ReadUInt8(State));
	if (State > MaxStateByte)
	{
		return EKVOrderRecordRead::UnknownState;
	}
	OutOrder.Delivered = (State & DeliveredBit) != 0;
	OutOrder.Cancelled = (State & CancelledBit) != 0;
	return EKVOrderRecordRead::Read;
}
