#pragma once

// FKVOrderHistory: the compact, fixed-layout records that carry a profile's factory orders beside the save-game
// blob in a version 2 snapshot, so the orders stay out of the engine serialisation. One record per FKVOrder,
// little-endian: UpgradePiece and Id as four 32-bit words each, Design (int32), StartUtc and EndUtc (double),
// the cost count C (int32, 0..6), C cost entries (int32), then the state byte (bit 0 Delivered, bit 1 Cancelled).

#include "Core/Array.h"
#include "Core/CoreTypes.h"

#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVOrder.h"

class FKVByteCursor;

enum class EKVOrderRecordRead : uint8
{
	Read,         // the record was read
	Truncated,    // a read past the end, a cost count outside 0..6, or fewer than 4 x count + 1 bytes left
	UnknownState, // a state byte above 3
};

class FKVOrderHistory
{
public:
	static constexpr int32 FixedRecordBytes = 57; // two GUIDs, Design, two times, the cost count, the state byte
	static constexpr int32 CostEntryBytes = 4;    // each cost entry
	static constexpr int32 MaxCostEntries = EKVResource::Num; // a record with more cost entries is refused
	static constexpr uint8 MaxStateByte = 3; // Delivered and Cancelled together still reads (the validator refuses it)

	// Bytes the record of Order takes.
	static int64 RecordBytes(const FKVOrder& Order);
	// False when Order cannot be written as a record that reads back (more than MaxCostEntries cost entries).
	static bool CanWriteRecord(const FKVOrder& Order);
	// Appends the record of Order (the caller checked CanWriteRecord).
	static void AppendRecord(const FKVOrder& Order, TArray<uint8>& OutBytes);
	// Reads one record at the cursor into OutOrder, setting every field (an order may be reused for the next
	// record). On anything but Read the cursor position and OutOrder are unspecified; the caller discards both.
	[[nodiscard]] static EKVOrderRecordRead ReadRecord(FKVByteCursor& Cursor, FKVOrder& OutOrder);
	// Moves the cursor over Count records without reading their fields; false (the cursor unmoved) where
	// ReadRecord would report Truncated for any of them. The state bytes are not examined.
	[[nodiscard]] static bool SkipRecords(FKVByteCursor& Cursor, int32 Count);
};
