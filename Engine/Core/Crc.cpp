#include "Core/Crc.h"

#include <zlib.h>

namespace
{
// zlib takes a 32-bit length per call; larger buffers go through in slices of this size.
constexpr int64 MaxSliceBytes = int64{1} << 30;
// Units widened per zlib call by the string CRC (kept on the stack).
constexpr int32 WidenBatchUnits = 256;
constexpr int32 BytesPerWidenedUnit = 4;
} // namespace

uint32 FCrc::MemCrc32(const void* Data, int64 Length, uint32 Crc)
{
	if (Data == nullptr || Length <= 0)
	{
		return Crc;
	}
	const Bytef* Bytes = static_cast<const Bytef*>(Data);
	uLong Running = Crc;
	while (Length > 0)
	{
		const int64 Slice = Length < MaxSliceBytes ? Length : MaxSliceBytes;
		Running = crc32(Running, Bytes, static_cast<uInt>(Slice));
		Bytes += Slice;
		Length -= Slice;
	}
	return static_cast<uint32>(Running);
}

uint32 FCrc::StrCrc32(const TCHAR* Text, uint32 Crc)
{
	if (Text == nullptr)
	{
		return Crc;
	}
	int32 NumUnits = 0;
	while (Text[NumUnits] != 0)
	{
		++NumUnits;
	}
	return StrCrc32Units(Text, NumUnits, Crc);
}

uint32 FCrc::StrCrc32Units(const TCHAR* Units, int32 NumUnits, uint32 Crc)
{
	if (Units == nullptr || NumUnits <= 0)
	{
		return Crc;
	}
	uint8 Widened[WidenBatchUnits * BytesPerWidenedUnit] = {};
	uint32 Running = Crc;
	for (int32 Start = 0; Start < NumUnits; Start += WidenBatchUnits)
	{
		const int32 Batch = NumUnits - Start < WidenBatchUnits ? NumUnits - Start : WidenBatchUnits;
		for (int32 Index = 0; Index < Batch; ++Index)
		{
			const uint16 Unit = static_cast<uint16>(Units[Start + Index]);
			uint8* Out = Widened + Index * BytesPerWidenedUnit;
			Out[0] = static_cast<uint8>(Unit & 0xFFu);
			Out[1] = static_cast<uint8>(Unit >> 8);
			Out[2] = 0;
			Out[3] = 0;
		}
		Running = MemCrc32(Widened, static_cast<int64>(Batch) * BytesPerWidenedUnit, Running);
	}
	return Running;
}
