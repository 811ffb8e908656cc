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

void FMemoryWriter::Serialize(void* Data, int64 NumBytes)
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
	if (End > Bytes.Num())
	{
		std::vector<uint8>& Storage = Bytes.GetStdVector();
		if (static_cast<size_t>(End) > Storage.capacity())
		{
			// Doubling keeps appends linear even though the vector is resized to the exact size each time.
			Storage.reserve(std::max(static_cast<size_t>(End), Storage.capacity() * 2));
		}
		Storage.resize(static_cast<size_t>(End));
	}
	std::memcpy(Bytes.GetData() + Offset, Data, static_cast<size_t>(NumBytes));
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
