#pragma once

// FCrc: the standard CRC-32 (reflected polynomial 0xEDB88320, initial and final complement; "123456789" gives
// 0xCBF43926), by carry-less multiplication where the processor has it (512-bit lanes where it has those), else
// by zlib. Passing a previous result as Crc continues it over more bytes: the CRC of
// A then B equals MemCrc32(B, LenB, MemCrc32(A, LenA)). The CRC of no bytes from 0 is 0.

#include "Core/CoreTypes.h"

struct FCrc
{
	// CRC-32 of Length bytes at Data, continuing Crc. A null Data or a Length of 0 or less returns Crc unchanged.
	static uint32 MemCrc32(const void* Data, int64 Length, uint32 Crc = 0);
	// CRC-32 of the text up to its terminator with every UTF-16 unit taken as a 32-bit little-endian value
	// (unit low byte, unit high byte, 0, 0); "1" gives 0x69D340D8. Null gives Crc unchanged.
	static uint32 StrCrc32(const TCHAR* Text, uint32 Crc = 0);
	// Same over exactly NumUnits units (embedded zero units included).
	static uint32 StrCrc32Units(const TCHAR* Units, int32 NumUnits, uint32 Crc = 0);
};
