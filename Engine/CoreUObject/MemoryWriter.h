#pragma once

// FMemoryWriter: a saving archive over a byte array it does not own. It starts at the array's end and appends
// (it never clears what is there); Seek may move back over written bytes to patch them. Positions count from the
// start of the array. Final, so a serialiser holding the writer itself (GetDirectMemoryWriter) calls it without a
// virtual call per value.

#include "Core/Array.h"
#include "CoreUObject/Archive.h"

#include <cstring>
#include <limits>
#include <vector>

class FMemoryWriter final : public FArchive
{
public:
	// bIsPersistent marks the bytes as leaving the process (files, save games, fingerprints).
	explicit FMemoryWriter(TArray<uint8>& InBytes, bool bIsPersistent = false);

	// Writes at the position, growing the array as needed; a size beyond 2^31 - 1 bytes sets the error.
	void Serialize(void* Data, int64 NumBytes) override
	{
		// Overwriting (a patched size) and appending within the reserved storage take no call; growing does.
		std::vector<uint8>& Storage = Bytes.GetStdVector();
		const int64 End = Offset + NumBytes;
		const uint8* const Source = static_cast<const uint8*>(Data);
		if (NumBytes > 0 && End <= static_cast<int64>(Storage.size()))
		{
			std::memcpy(Storage.data() + Offset, Source, static_cast<size_t>(NumBytes));
			Offset = End;
			return;
		}
		if (NumBytes > 0 && Offset == static_cast<int64>(Storage.size())
			&& End <= static_cast<int64>(Storage.capacity()) && End <= std::numeric_limits<int32>::max())
		{
			if (NumBytes <= SmallAppendBytes)
			{
				// A number or a short name: byte pushes inline where a range insert is a call.
				for (int64 Index = 0; Index < NumBytes; ++Index)
				{
					Storage.push_back(Source[Index]);
				}
			}
			else
			{
				Storage.insert(Storage.end(), Source, Source + NumBytes);
			}
			Offset = End;
			return;
		}
		SerializeGrowing(Data, NumBytes);
	}
	FMemoryWriter* GetDirectMemoryWriter() override { return this; }
	int64 Tell() override { return Offset; }
	int64 TotalSize() override { return Bytes.Num(); }
	// 0..TotalSize, else the error is set and the position stays.
	void Seek(int64 Position) override;

private:
	static constexpr int64 SmallAppendBytes = 8;

	// Serialize's other cases: nothing to write, a negative count, a size past the limit, or storage to grow.
	void SerializeGrowing(void* Data, int64 NumBytes);

	TArray<uint8>& Bytes;
	int64 Offset = 0;
};
