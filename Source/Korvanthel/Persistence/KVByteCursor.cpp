/*
 * Reads fixed-size little-endian values from a byte buffer it does not own, moving Position
 * forward after each success. Each read checks the remaining length first, so a failed one leaves
 * both the position and the output as they were.
 */
#include "Korvanthel/Persistence/KVByteCursor.h"

#include <bit>

namespace
{
// Building the value byte by byte works at any alignment and on any host byte order: 01 02 00 00
// gives 513. The caller must have checked that four bytes remain.
uint32 LoadUInt32(const uint8* Bytes)
{
	return static_cast<uint32>(Bytes[0]) | (static_cast<uint32>(Bytes[1]) << 8) | (static_cast<uint32>(Bytes[2]) << 16)
		| (static_cast<uint32>(Bytes[3]) << 24);
}
} // namespace

// A null pointer or a length of zero or less gives an empty cursor, with both members agreeing.
FKVByteCursor::FKVByteCursor(const uint8* InData, int64 InNum)
	: Data(InData != nullptr && InNum > 0 ? InData : nullptr)
	, Num(InData != nullptr && InNum > 0 ? InNum : 0)
{
}

bool FKVByteCursor::ReadUInt8(uint8& OutValue)
{
	if (Remaining() < 1)
	{
		return false;
	}
	OutValue = Data[Position];
	++Position;
	return true;
}

bool FKVByteCursor::ReadUInt32(uint32& OutValue)
{
	constexpr int64 ValueBytes = 4;
	if (Remaining() < ValueBytes)
	{
		return false;
	}
	OutValue = LoadUInt32(Data + Position);
	Position += ValueBytes;
	return true;
}

bool FKVByteCursor::ReadInt32(int32& OutValue)
{
	uint32 Bits = 0;
	if (!ReadUInt32(Bits))
	{
		return false;
	}
	OutValue = static_cast<int32>(Bits);
	return true;
}

bool FKVByteCursor::ReadDouble(double& OutValue)
{
	constexpr int64 ValueBytes = 8;
	if (Remaining() < ValueBytes)
	{
		return false;
	}
	// The low half is stored first.
	const uint64 Bits =
		static_cast<uint64>(LoadUInt32(Data + Position)) | (static_cast<uint64>(LoadUInt32(Data + Position + 4)) << 32);
	OutValue = std::bit_cast<double>(Bits);
	Position += ValueBytes;
	return true;
}

bool FKVByteCursor::ReadGuid(FGuid& OutValue)
{
	constexpr int64 ValueBytes = 16;
	if (Remaining() < ValueBytes)
	{
		return false;
	}
	const uint8* Bytes = Data + Position;
	OutValue = FGuid(LoadUInt32(Bytes), LoadUInt32(Bytes + 4), LoadUInt32(Bytes + 8), LoadUInt32(Bytes + 12));
	Position += ValueBytes;
	return true;
}

bool FKVByteCursor::Skip(int64 NumBytes)
{
	// Comparing with what remains avoids adding a huge count to Position, which could overflow.
	// Skipping zero bytes succeeds even at the end.
	if (NumBytes < 0 || Remaining() < NumBytes)
	{
		return false;
	}
	Position += NumBytes;
	return true;
}
