#pragma once

// An archive over a byte vector with the memory reader's and writer's bounds that offers no direct memory access,
// so the tagged property serialiser takes its path through virtual calls, field by field: the reference that the
// direct path over memory archives must agree with (tests and the save-game fuzz target use it).

#include "CoreUObject/Archive.h"

#include <algorithm>
#include <cstring>
#include <vector>

class FIndirectBytesArchive : public FArchive
{
public:
	FIndirectBytesArchive(std::vector<uint8>& InBytes, bool bLoading)
		: Bytes(InBytes)
	{
		SetIsLoading(bLoading);
		SetIsPersistent(true);
	}

	void Serialize(void* Data, int64 NumBytes) override
	{
		if (NumBytes < 0 || (IsLoading() && (IsError() || NumBytes > TotalSize() - Offset)))
		{
			SetError();
			if (NumBytes > 0)
			{
				std::memset(Data, 0, static_cast<size_t>(NumBytes));
			}
			return;
		}
		uint8* const Raw = static_cast<uint8*>(Data);
		if (IsLoading())
		{
			std::copy(Bytes.begin() + Offset, Bytes.begin() + Offset + NumBytes, Raw);
		}
		else
		{
			Bytes.resize(std::max(Bytes.size(), static_cast<size_t>(Offset + NumBytes)));
			std::copy(Raw, Raw + NumBytes, Bytes.begin() + Offset);
		}
		Offset += NumBytes;
	}
	int64 Tell() override { return Offset; }
	int64 TotalSize() override { return static_cast<int64>(Bytes.size()); }
	void Seek(int64 Position) override
	{
		if (Position < 0 || Position > TotalSize())
		{
			SetError();
			return;
		}
		Offset = Position;
	}

private:
	std::vector<uint8>& Bytes;
	int64 Offset = 0;
};
