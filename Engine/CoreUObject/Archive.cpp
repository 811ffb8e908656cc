/*
 * Moves numbers, strings and small structs through an archive, with one operator<< per type
 * serving both loading and saving. Multi-byte numbers go through ByteOrderSerialize, which
 * reverses them when the archive swaps bytes. Strings are an int32 count followed by terminated
 * units, and the sign of the count selects the width. Failures are marked on the archive with
 * SetError, so callers check IsError after reading. The base operators for names and object
 * pointers just fail.
 */
#include "CoreUObject/Archive.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace
{
// Raw bulk copies (UTF-16 strings, number arrays) assume the wire order is the machine's.
static_assert(std::endian::native == std::endian::little, "The archives assume a little-endian machine");

void ReverseBytes(uint8* Bytes, int32 NumBytes)
{
	std::reverse(Bytes, Bytes + NumBytes);
}

template <typename T>
FArchive& SerializeNumber(FArchive& Ar, T& Value)
{
	Ar.ByteOrderSerialize(&Value, static_cast<int32>(sizeof(T)));
	return Ar;
}

bool IsAllBelow128(const FString& Value)
{
	for (const TCHAR Unit : Value)
	{
		if (Unit >= 0x80)
		{
			return false;
		}
	}
	return true;
}

void SaveString(FArchive& Ar, const FString& Value)
{
	const int32 Len = Value.Len();
	if (Len == 0)
	{
		int32 Count = 0;
		Ar << Count;
		return;
	}
	// The stored count includes the terminator, so Len + 1 would overflow int32 here.
	if (Len == std::numeric_limits<int32>::max())
	{
		Ar.SetError();
		return;
	}
	const bool bWide = Ar.IsForcingUnicode() || !IsAllBelow128(Value);
	// "Hi" is stored as count 3 and three bytes; a single U+00E9 is not below 0x80, so it is
	// stored as count -2 and four bytes.
	int32 Count = bWide ? -(Len + 1) : Len + 1;
	Ar << Count;
	if (bWide)
	{
		if (!Ar.IsByteSwapping())
		{
			// UTF-16 units are written little-endian straight from the string's storage (plus the terminator).
			Ar.Serialize(const_cast<TCHAR*>(*Value), static_cast<int64>(Len + 1) * 2);
			return;
		}
		// Index runs to Len inclusive so the terminator is written too. Each unit passes through
		// the uint16 operator, which does the swapping.
		for (int32 Index = 0; Index <= Len; ++Index)
		{
			uint16 Unit = Index < Len ? static_cast<uint16>(Value[Index]) : 0;
			Ar << Unit;
		}
		return;
	}
	constexpr int32 StackUnits = 256;
	uint8 Stack[StackUnits];
	// Declared outside the branch below because Narrow may point into it until the final
	// Serialize. Up to 255 characters plus the terminator fit on the stack.
	TArray<uint8> Heap;
	uint8* Narrow = Stack;
	if (Len + 1 > StackUnits)
	{
		Heap.SetNum(Len + 1);
		Narrow = Heap.GetData();
	}
	for (int32 Index = 0; Index < Len; ++Index)
	{
		Narrow[Index] = static_cast<uint8>(Value[Index]);
	}
	Narrow[Len] = 0;
	Ar.Serialize(Narrow, Len + 1);
}

void LoadString(FArchive& Ar, FString& Value)
{
	// Cleared first, so a failed load leaves an empty string and not the old text.
	Value.Reset();
	std::string Raw;
	bool bWide = false;
	if (ArchivePrivate::ReadStringUnits(Ar, Raw, bWide))
	{
		Value = ArchivePrivate::DecodeStringUnits(Raw, bWide, Ar.IsByteSwapping());
	}
}
} // namespace

void FArchive::ByteOrderSerialize(void* Data, int32 NumBytes)
{
	if (!IsByteSwapping() || NumBytes <= 1)
	{
		Serialize(Data, NumBytes);
		return;
	}
	if (IsSaving())
	{
		// Saving reverses a copy, because the caller's value must stay intact. Loading can reverse
		// in place.
		uint8 Swapped[8] = {};
		const int32 Clamped = NumBytes > 8 ? 8 : NumBytes;
		std::memcpy(Swapped, Data, static_cast<size_t>(Clamped));
		ReverseBytes(Swapped, Clamped);
		Serialize(Swapped, Clamped);
		return;
	}
	Serialize(Data, NumBytes);
	ReverseBytes(static_cast<uint8*>(Data), NumBytes);
}

FArchive& FArchive::operator<<(FName& Value)
{
	// A name's table index means nothing outside this process; only a name-resolving proxy can persist it.
	SetError();
	// Loading overwrites the value so that the caller does not go on with a stale name.
	if (IsLoading())
	{
		Value = NAME_None;
	}
	return *this;
}

bool FArchive::GetNameTextMode(bool& bOutForceUnicode, bool& bOutByteSwapping) const
{
	bOutForceUnicode = false;
	bOutByteSwapping = false;
	return false;
}

// Handled like a name: the archive is put in error, a pointer being saved is left alone, and one
// being loaded becomes null.
FArchive& FArchive::operator<<(UObject*& Value)
{
	SetError();
	if (IsLoading())
	{
		Value = nullptr;
	}
	return *this;
}

// Returns -1 when the size or position is unknown, which the load checks below take as no limit. A
// position past the end counts as 0 bytes left.
int64 FArchive::GetRemainingBytes()
{
	const int64 Size = TotalSize();
	const int64 Position = Tell();
	if (Size < 0 || Position < 0)
	{
		return -1;
	}
	return Size > Position ? Size - Position : 0;
}

// Either setter leaves exactly one direction on, so passing false here switches to saving.
void FArchive::SetIsLoading(bool bValue)
{
	State.bIsLoading = bValue;
	State.bIsSaving = !bValue;
}

void FArchive::SetIsSaving(bool bValue)
{
	State.bIsSaving = bValue;
	State.bIsLoading = !bValue;
}

FArchive& operator<<(FArchive& Ar, int8& Value)
{
	Ar.Serialize(&Value, 1);
	return Ar;
}

FArchive& operator<<(FArchive& Ar, uint8& Value)
{
	Ar.Serialize(&Value, 1);
	return Ar;
}

FArchive& operator<<(FArchive& Ar, int16& Value)
{
	return SerializeNumber(Ar, Value);
}

FArchive& operator<<(FArchive& Ar, uint16& Value)
{
	return SerializeNumber(Ar, Value);
}

FArchive& operator<<(FArchive& Ar, int32& Value)
{
	return SerializeNumber(Ar, Value);
}

FArchive& operator<<(FArchive& Ar, uint32& Value)
{
	return SerializeNumber(Ar, Value);
}

FArchive& operator<<(FArchive& Ar, int64& Value)
{
	return SerializeNumber(Ar, Value);
}

FArchive& operator<<(FArchive& Ar, uint64& Value)
{
	return SerializeNumber(Ar, Value);
}

FArchive& operator<<(FArchive& Ar, float& Value)
{
	return SerializeNumber(Ar, Value);
}

FArchive& operator<<(FArchive& Ar, double& Value)
{
	return SerializeNumber(Ar, Value);
}

FArchive& operator<<(FArchive& Ar, bool& Value)
{
	ArchivePrivate::SerializeBoolByte(Ar, Ar.IsLoading(), Value);
	return Ar;
}

FArchive& operator<<(FArchive& Ar, FString& Value)
{
	if (Ar.IsLoading())
	{
		LoadString(Ar, Value);
	}
	else
	{
		SaveString(Ar, Value);
	}
	return Ar;
}

FArchive& operator<<(FArchive& Ar, FGuid& Value)
{
	return Ar << Value.A << Value.B << Value.C << Value.D;
}

// The component order is part of the stored format. Each double is swapped on its own, for 24
// bytes in total.
FArchive& operator<<(FArchive& Ar, FVector& Value)
{
	return Ar << Value.X << Value.Y << Value.Z;
}

FArchive& operator<<(FArchive& Ar, FRotator& Value)
{
	return Ar << Value.Pitch << Value.Yaw << Value.Roll;
}

namespace ArchivePrivate
{
// Reads the count and the undecoded bytes, without the terminator. An empty string succeeds with
// empty output; a false return means that the archive is in error.
bool ReadStringUnits(FArchive& Ar, std::string& OutRaw, bool& bOutWide)
{
	OutRaw.clear();
	bOutWide = false;
	int32 Count = 0;
	Ar << Count;
	if (Ar.IsError())
	{
		return false;
	}
	if (Count == 0)
	{
		return true;
	}
	// This value has no positive int32 counterpart, so negating it below would overflow.
	if (Count == std::numeric_limits<int32>::min())
	{
		Ar.SetError();
		return false;
	}
	bOutWide = Count < 0;
	// A count of -3 means 6 bytes. The int64 arithmetic keeps doubling a large count from
	// overflowing.
	const int64 NumBytes = static_cast<int64>(bOutWide ? -Count : Count) * (bOutWide ? 2 : 1);
	const int64 Remaining = Ar.GetRemainingBytes();
	// Checked before the resize, so a corrupt count cannot trigger a huge allocation when the
	// remaining size is known.
	if (Remaining >= 0 && NumBytes > Remaining)
	{
		Ar.SetError();
		return false;
	}
	OutRaw.resize(static_cast<size_t>(NumBytes));
	Ar.Serialize(OutRaw.data(), NumBytes);
	const size_t TerminatorBytes = bOutWide ? 2 : 1;
	// Count is not 0, so there is at least one byte to index. For narrow text both tests read the
	// same byte; for wide text they cover both halves of the last unit.
	const bool bTerminated = OutRaw[OutRaw.size() - 1] == 0 && OutRaw[OutRaw.size() - TerminatorBytes] == 0;
	if (Ar.IsError() || !bTerminated)
	{
		Ar.SetError();
		OutRaw.clear();
		return false;
	}
	OutRaw.resize(OutRaw.size() - TerminatorBytes);
	return true;
}

FString DecodeStringUnits(const std::string& Raw, bool bWide, bool bByteSwapped)
{
	std::u16string Units;
	if (bWide)
	{
		Units.resize(Raw.size() / 2);
		for (size_t Index = 0; Index < Units.size(); ++Index)
		{
			const uint16 Low = static_cast<uint8>(Raw[Index * 2]);
			const uint16 High = static_cast<uint8>(Raw[Index * 2 + 1]);
			// The raw read did no swapping, so the order is resolved here: 'A' is 41 00 normally
			// and 00 41 when swapped.
			Units[Index] = static_cast<char16_t>(bByteSwapped ? (Low << 8) | High : (High << 8) | Low);
		}
	}
	else
	{
		Units.resize(Raw.size());
		for (size_t Index = 0; Index < Raw.size(); ++Index)
		{
			// Going through uint8 avoids sign extension where char is signed: byte E9 becomes
			// 00E9, not FFE9.
			Units[Index] = static_cast<char16_t>(static_cast<uint8>(Raw[Index]));
		}
	}
	return FString(std::move(Units));
}

// Rejects an element count before the caller sizes a container by it. With 100 bytes left and 4
// bytes per element at least, 25 passes and 26 sets the error. If the remaining size is unknown,
// only a negative count or an earlier error is refused.
bool CheckLoadCount(FArchive& Ar, int32 Count, int64 MinElementBytes)
{
	if (Ar.IsError() || Count < 0)
	{
		Ar.SetError();
		return false;
	}
	const int64 Remaining = Ar.GetRemainingBytes();
	if (Remaining >= 0 && static_cast<int64>(Count) * MinElementBytes > Remaining)
	{
		Ar.SetError();
		return false;
	}
	return true;
}
} // namespace ArchivePrivate
