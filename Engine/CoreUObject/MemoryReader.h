#pragma once

// FMemoryReader: a loading archive over bytes it does not own. Every read is bounds-checked: a read past the end
// sets the error, fills the destination with zeros, leaves the position where it was and never touches a byte
// outside the buffer.

#include "Core/Array.h"
#include "CoreUObject/Archive.h"

class FMemoryReader : public FArchive
{
public:
	explicit FMemoryReader(const TArray<uint8>& InBytes, bool bIsPersistent = false);
	// A view of Num bytes at Data (nullptr or Num below 1 gives an empty reader).
	FMemoryReader(const uint8* InData, int64 InNum, bool bIsPersistent = false);

	void Serialize(void* Data, int64 NumBytes) override;
	int64 Tell() override { return Offset; }
	int64 TotalSize() override { return Num; }
	// 0..TotalSize, else the error is set and the position stays.
	void Seek(int64 Position) override;

private:
	const uint8* Data = nullptr;
	int64 Num = 0;
	int64 Offset = 0;
};
