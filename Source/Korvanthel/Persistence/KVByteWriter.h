#pragma once

// FKVByteWriter: appends little-endian values to a byte array (snapshot payloads and headers). It only appends,
// so a reused buffer keeps its storage across saves.

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/Guid.h"

class FKVByteWriter
{
public:
	explicit FKVByteWriter(TArray<uint8>& InBytes)
		: Bytes(InBytes)
	{
	}

	void WriteUInt8(uint8 Value);
	void WriteUInt32(uint32 Value);
	void WriteInt32(int32 Value) { WriteUInt32(static_cast<uint32>(Value)); }
	// The IEEE 754 bits, little-endian.
	void WriteDouble(double Value);
	// Four 32-bit words A, B, C, D.
	void WriteGuid(const FGuid& Value);
	void WriteBytes(const uint8* Data, int32 NumBytes);

private:
	TArray<uint8>& Bytes;
};
