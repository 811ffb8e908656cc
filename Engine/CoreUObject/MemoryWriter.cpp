#include "CoreUObject/MemoryWriter.h"

#include <algorithm>
#include <cstring>
#include <limits>

FMemoryWriter::FMemoryWriter(TArray<uint8>& InBytes, bool bIsPersistent)
	: Bytes(InBytes)
	, Offset(InBytes.Num())
{
	SetIsSaving(true);
	SetIsPersistent(bIsPersistent);
}

void FMemoryWriter::SerializeGrowing(void* Data, int64 NumBytes)
{
	if (NumBytes <= 0)
	{
		if (NumBytes < 0)
		{
			SetError();
		}
		return;
	}
	const int64 End = Offset + NumBytes;
	if (End > std::numeric_limits<int32>::max())
	{
		SetError();
		return;
	}
	// Serialize wrote what ends within the array itself, so the write ends past the array's end.
	const uint8* const Source = static_cast<const uint8*>(Data);
	const int64 Size = Bytes.Num();
	std::vector<uint8>& Storage = Bytes.GetStdVector();
	if (static_cast<size_t>(End) > Storage.capacity())
	{
		// Doubling keeps appends linear even though the vector grows to the exact size each time.
		Storage.reserve(std::max(static_cast<size_t>(End), Storage.capacity() * 2));
	}
	if (Offset > Size)
	{
		// The array shrank under the writer: the gap up to the position reads as zeros.
		Storage.resize(static_cast<size_t>(Offset));
	}
	// The part over existing bytes is overwritten, the rest appended (without zeroing it first).
	const int64 Overwritten = std::max<int64>(Size - Offset, 0);
	if (Overwritten > 0)
	{
		std::memcpy(Storage.data() + Offset, Source, static_cast<size_t>(Overwritten));
	}
	Storage.insert(Storage.end(), Source + Overwritten, Source + NumBytes);
	Offset = End;
}

void FMemoryWriter::Seek(int64 Position)
{
	if (Position < 0 || Position > Bytes.Num())
	{
		SetError();
		return;
	}
	Offset = Position;
}
