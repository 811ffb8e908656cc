#pragma once

// FMemoryReader: a loading archive over bytes it does not own. Every read is bounds-checked: a read past the end
// sets the error, fills the destination with zeros, leaves the position where it was and never touches a byte
// outside the buffer. Final, so a serialiser holding the reader itself (GetDirectMemoryReader) calls it without a
// virtual call per value.

#include "Core/Array.h"
#include "CoreUObject/Archive.h"

#include <cstring>

class FMemoryReader final : public FArchive
{
public:
	explicit FMemoryReader(const TArray<uint8>& InBytes, bool bIsPersistent = false);
	// A view of Num bytes at Data (nullptr or Num below 1 gives an empty reader).
	FMemoryReader(const uint8* InData, int64 InNum, bool bIsPersistent = false);

	void Serialize(void* Destination, int64 NumBytes) override
	{
		if (const uint8* const Next = PeekBytes(NumBytes))
		{
			std::memcpy(Destination, Next, static_cast<size_t>(NumBytes));
			Offset += NumBytes;
			return;
		}
		SerializeOutOfRange(Destination, NumBytes);
	}
	FMemoryReader* GetDirectMemoryReader() override { return this; }
	int64 Tell() override { return Offset; }
	int64 TotalSize() override { return Num; }
	// 0..TotalSize, else the error is set and the position stays.
	void Seek(int64 Position) override;

	// The next NumBytes unread bytes where they lie, or nullptr when fewer are left, NumBytes is below 1 or the
	// error is set. The position does not move; the bytes stay valid as long as the buffer does.
	const uint8* PeekBytes(int64 NumBytes) const
	{
		return NumBytes > 0 && NumBytes <= Num - Offset && !State.bError ? Data + Offset : nullptr;
	}

private:
	// The refusals of Serialize: nothing to read, a negative count, a set error or a read past the end.
	void SerializeOutOfRange(void* Destination, int64 NumBytes);

	const uint8* Data = nullptr;
	int64 Num = 0;
	int64 Offset = 0;
};
