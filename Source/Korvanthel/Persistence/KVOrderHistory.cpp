#include "Korvanthel/Persistence/KVOrderHistory.h"

#include "Korvanthel/Persistence/KVByteCursor.h"
#include "Korvanthel/Persistence/KVByteWriter.h"

namespace
{
constexpr uint8 DeliveredBit = 1;
constexpr uint8 CancelledBit = 2;
} // namespace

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
	FKVByteWriter Writer(OutBytes);
	Writer.WriteGuid(Order.UpgradePiece);
	Writer.WriteGuid(Order.Id);
	Writer.WriteInt32(Order.Design);
	Writer.WriteDouble(Order.StartUtc);
	Writer.WriteDouble(Order.EndUtc);
	Writer.WriteInt32(Order.Cost.Num());
	for (const int32 Amount : Order.Cost)
	{
		Writer.WriteInt32(Amount);
	}
	Writer.WriteUInt8(static_cast<uint8>((Order.Cancelled ? CancelledBit : 0) | (Order.Delivered ? DeliveredBit : 0)));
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
