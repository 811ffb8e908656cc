/*
 * Sets up the view of the bytes and handles the reads and seeks that the inline fast path does
 * not.
 */
#include "CoreUObject/MemoryReader.h"

#include <cstring>

FMemoryReader::FMemoryReader(const TArray<uint8>& InBytes, bool bIsPersistent)
	: FMemoryReader(InBytes.GetData(), InBytes.Num(), bIsPersistent)
{
}

FMemoryReader::FMemoryReader(const uint8* InData, int64 InNum, bool bIsPersistent)
	: Data(InData != nullptr && InNum > 0 ? InData : nullptr)
	, Num(InData != nullptr && InNum > 0 ? InNum : 0)
{
	SetIsLoading(true);
	SetIsPersistent(bIsPersistent);
}

void FMemoryReader::SerializeOutOfRange(void* Destination, int64 NumBytes)
{
	// Reading zero bytes is no error and leaves Destination untouched.
	if (NumBytes <= 0)
	{
		if (NumBytes < 0)
		{
			SetError();
		}
		return;
	}
	SetError();
	std::memset(Destination, 0, static_cast<size_t>(NumBytes));
}

void FMemoryReader::Seek(int64 Position)
{
	// Position equal to Num is allowed: it is the end, where nothing is left to read.
	if (Position < 0 || Position > Num)
	{
		SetError();
		return;
	}
	Offset = Position;
}
