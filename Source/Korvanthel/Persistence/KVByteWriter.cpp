/*
 * Encodes values byte by byte with shifts, so the layout does not depend on the host's byte order;
 * doubles and GUIDs are built from WriteUInt32.
 */
#include "Korvanthel/Persistence/KVByteWriter.h"

#include <bit>
#include <cstring>

void FKVByteWriter::WriteUInt8(uint8 Value)
{
	Bytes.Add(Value);
}

void FKVByteWriter::WriteUInt32(uint32 Value)
{
	// Growing the array may move its storage, so the pointer is taken only afterwards.
	const int32 First = Bytes.AddDefaulted(4);
	uint8* Out = Bytes.GetData() + First;
	Out[0] = static_cast<uint8>(Value);
	Out[1] = static_cast<uint8>(Value >> 8);
	Out[2] = static_cast<uint8>(Value >> 16);
	Out[3] = static_cast<uint8>(Value >> 24);
}

void FKVByteWriter::WriteDouble(double Value)
{
	const uint64 Bits = std::bit_cast<uint64>(Value);
	// Low word first keeps the eight bytes one little-endian value: 1.0 (0x3FF0000000000000) ends
	// in F0 3F.
	WriteUInt32(static_cast<uint32>(Bits));
	WriteUInt32(static_cast<uint32>(Bits >> 32));
}

void FKVByteWriter::WriteGuid(const FGuid& Value)
{
	WriteUInt32(Value.A);
	WriteUInt32(Value.B);
	WriteUInt32(Value.C);
	WriteUInt32(Value.D);
}

void FKVByteWriter::WriteBytes(const uint8* Data, int32 NumBytes)
{
	if (Data == nullptr || NumBytes <= 0)
	{
		return;
	}
	const int32 First = Bytes.AddDefaulted(NumBytes);
	std::memcpy(Bytes.GetData() + First, Data, static_cast<size_t>(NumBytes));
}
