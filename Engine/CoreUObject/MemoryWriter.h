#pragma once

// FMemoryWriter: a saving archive over a byte array it does not own. It starts at the array's end and appends
// (it never clears what is there); Seek may move back over written bytes to patch them. Positions count from the
// start of the array.

#include "Core/Array.h"
#include "CoreUObject/Archive.h"

class FMemoryWriter : public FArchive
{
public:
	// bIsPersistent marks the bytes as leaving the process (files, save games, fingerprints).
	explicit FMemoryWriter(TArray<uint8>& InBytes, bool bIsPersistent = false);

	// Writes at the position, growing the array as needed; a size beyond 2^31 - 1 bytes sets the error.
	void Serialize(void* Data, int64 NumBytes) override;
	int64 Tell() override { return Offset; }
	int64 TotalSize() override { return Bytes.Num(); }
	// 0..TotalSize, else the error is set and the position stays.
	void Seek(int64 Position) override;

private:
	TArray<uint8>& Bytes;
	int64 Offset = 0;
};
