#pragma once

// FKVByteCursor: reads little-endian values from bytes it does not own (snapshot payloads). Every read checks the
// bytes left first; a refused read changes neither the output nor the position, so a truncated record is a
// returned value and never a read past the end.

#include "Core/CoreTypes.h"
#include "Core/Guid.h"

class FKVByteCursor
{
public:
	// A view of Num bytes at Data; a null Data or a Num below 1 gives an empty cursor.
	FKVByteCursor(const uint8* InData, int64 InNum);

	// Each is false, with OutValue untouched, when fewer bytes than the value's size are left.
	[[nodiscard]] bool ReadUInt8(uint8& OutValue);
	[[nodiscard]] bool ReadUInt32(uint32& OutValue);
	[[nodiscard]] bool ReadInt32(int32& OutValue);
	[[nodiscard]] bool ReadDouble(double& OutValue);
	// Four 32-bit words A, B, C, D.
	[[nodiscard]] bool ReadGuid(FGuid& OutValue);

	int64 Remaining() const { return Num - Position; }
	int64 Tell() const { return Position; }
	// The byte at the current position (valid while Remaining() > 0).
	const uint8* Current() const { return Data + Position; }
	// Moves forward; false, without moving, when fewer than NumBytes are left (or NumBytes is negative).
	[[nodiscard]] bool Skip(int64 NumBytes);

private:
	const uint8* Data = nullptr;
	int64 Num = 0;
	int64 Position = 0;
};
