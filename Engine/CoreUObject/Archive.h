#pragma once

// FArchive: a two-way serialisation stream. The same code writes (IsSaving) and reads (IsLoading) a value with
// `Ar << Value`. Conventions: little-endian on the wire (values are swapped when IsByteSwapping); bool is one byte
// (0 or 1; anything else read is an error); FString is an int32 count that includes the terminator, then the
// units: 0 for the empty string, positive for 8-bit units (every unit below 128, unless IsForcingUnicode),
// negative for UTF-16 units. A failed read sets the error flag and yields zeros; once the flag is set, reads keep
// yielding zeros. Names and object references go through virtual operators: the plain archive cannot write them
// (error), FNameAsStringProxyArchive writes them as text.

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/Guid.h"
#include "Core/Name.h"
#include "Core/Rotator.h"
#include "Core/String.h"
#include "Core/Vector.h"

#include <string>
#include <type_traits>

class FMemoryReader;
class FMemoryWriter;
class UObject;

class FArchive
{
public:
	virtual ~FArchive() = default;
	FArchive(const FArchive&) = delete;
	FArchive& operator=(const FArchive&) = delete;

	// Writes or reads NumBytes raw bytes (no byte-order handling). A read past the end sets the error and fills
	// Data with zeros; NumBytes below 0 sets the error.
	virtual void Serialize(void* Data, int64 NumBytes) = 0;
	// Serialise a value of NumBytes (1, 2, 4 or 8) in the archive's byte order.
	void ByteOrderSerialize(void* Data, int32 NumBytes);

	// A name. This archive cannot persist names: it sets the error (and reads None).
	virtual FArchive& operator<<(FName& Value);
	// An object reference. This archive cannot persist references: it sets the error (and reads nullptr).
	virtual FArchive& operator<<(UObject*& Value);
	// True when every name written or read goes on the wire as its text (ToString) with the string rule in the mode
	// given here (bOutForceUnicode, bOutByteSwapping), so a serialiser may encode a name once and copy or compare its
	// bytes afterwards. False here and in proxies unless they say otherwise: an archive that overrides the name
	// operator answers for itself.
	virtual bool GetNameTextMode(bool& bOutForceUnicode, bool& bOutByteSwapping) const;
	// Saving, for an archive that writes names its own way: the exact bytes the name operator would write for Name
	// now (valid until the next name is written or asked for), or null when it cannot say. A serialiser may then
	// check bytes it prepared against them once per pass and write its own copy when they are equal.
	virtual const TArray<uint8>* GetSavedNameBytes(const FName& Name)
	{
		static_cast<void>(Name);
		return nullptr;
	}

	// The memory reader or writer that finally takes this archive's raw bytes, positions and error flag, when every
	// archive on the way forwards them unchanged, so a serialiser may call it directly instead of through each
	// layer; null otherwise. Flags (byte order, string mode) stay this archive's own.
	virtual FMemoryReader* GetDirectMemoryReader() { return nullptr; }
	virtual FMemoryWriter* GetDirectMemoryWriter() { return nullptr; }

	// Byte position from the start of the underlying buffer, or -1 when unknown.
	virtual int64 Tell() { return -1; }
	// Size of the underlying buffer in bytes, or -1 when unknown.
	virtual int64 TotalSize() { return -1; }
	// Moves to an absolute position; outside 0..TotalSize sets the error and does not move.
	virtual void Seek(int64 Position) {}
	// Bytes between the position and the end, or -1 when unknown.
	int64 GetRemainingBytes();

	bool IsLoading() const { return State.bIsLoading; }
	bool IsSaving() const { return State.bIsSaving; }
	bool IsPersistent() const { return State.bIsPersistent; }
	bool IsForcingUnicode() const { return State.bForceUnicode; }
	bool IsByteSwapping() const { return State.bByteSwapping; }
	void SetIsLoading(bool bValue);
	void SetIsSaving(bool bValue);
	void SetIsPersistent(bool bValue) { State.bIsPersistent = bValue; }
	void SetForceUnicode(bool bValue) { State.bForceUnicode = bValue; }
	void SetByteSwapping(bool bValue) { State.bByteSwapping = bValue; }

	virtual bool IsError() const { return State.bError; }
	virtual void SetError() { State.bError = true; }
	virtual void ClearError() { State.bError = false; }

protected:
	FArchive() = default;

	struct FState
	{
		bool bIsLoading = false;
		bool bIsSaving = false;
		bool bIsPersistent = false; // the bytes outlive the process (files, save games); proxies copy it
		bool bForceUnicode = false; // strings always as UTF-16
		bool bByteSwapping = false; // multi-byte values are byte-reversed on the wire
		bool bError = false;
	};
	FState State;

	friend class FArchiveProxy;
};

FArchive& operator<<(FArchive& Ar, int8& Value);
FArchive& operator<<(FArchive& Ar, uint8& Value);
FArchive& operator<<(FArchive& Ar, int16& Value);
FArchive& operator<<(FArchive& Ar, uint16& Value);
FArchive& operator<<(FArchive& Ar, int32& Value);
FArchive& operator<<(FArchive& Ar, uint32& Value);
FArchive& operator<<(FArchive& Ar, int64& Value);
FArchive& operator<<(FArchive& Ar, uint64& Value);
FArchive& operator<<(FArchive& Ar, float& Value);
FArchive& operator<<(FArchive& Ar, double& Value);
// One byte, 0 or 1; a loaded byte above 1 sets the error and gives false.
FArchive& operator<<(FArchive& Ar, bool& Value);
// Count, units and terminator as described at the top. Loading checks the count against the bytes left, a
// missing terminator sets the error; on error the string is empty.
FArchive& operator<<(FArchive& Ar, FString& Value);
// A, B, C, D as uint32.
FArchive& operator<<(FArchive& Ar, FGuid& Value);
// X, Y, Z as doubles.
FArchive& operator<<(FArchive& Ar, FVector& Value);
// Pitch, Yaw, Roll as doubles.
FArchive& operator<<(FArchive& Ar, FRotator& Value);

namespace ArchivePrivate
{
// The fewest bytes one element can take on the wire; loading refuses counts the remaining bytes cannot hold.
template <typename T>
constexpr int64 MinSerializedBytes()
{
	if constexpr (std::is_arithmetic_v<T>)
	{
		return static_cast<int64>(sizeof(T));
	}
	else
	{
		return 1;
	}
}
// Reads a counted string's units as they are on the wire, without the count and the terminator; bOutWide tells
// UTF-16 units (two bytes each, in the archive's byte order) from 8-bit ones. False (error set, OutRaw empty) for
// a bad count or a missing terminator; the empty string gives true with OutRaw empty.
bool ReadStringUnits(FArchive& Ar, std::string& OutRaw, bool& bOutWide);
// The text of units read by ReadStringUnits.
FString DecodeStringUnits(const std::string& Raw, bool bWide, bool bByteSwapped);
// Sets the error and returns false when Count is negative or cannot fit in the bytes left.
bool CheckLoadCount(FArchive& Ar, int32 Count, int64 MinElementBytes);
// The bool rule on Bytes (this archive, or the memory reader or writer under it): one byte, 0 or 1; a loaded byte
// above 1 sets the error and gives false.
template <typename TBytes>
void SerializeBoolByte(TBytes& Bytes, bool bLoading, bool& Value)
{
	uint8 Byte = Value ? 1 : 0;
	Bytes.Serialize(&Byte, 1);
	if (bLoading)
	{
		if (Byte > 1)
		{
			Bytes.SetError();
			Byte = 0;
		}
		Value = Byte != 0;
	}
}
} // namespace ArchivePrivate

// An int32 count, then each element. Loading replaces the contents; a bad count sets the error and empties it.
template <typename T>
FArchive& operator<<(FArchive& Ar, TArray<T>& Value)
{
	int32 Count = Value.Num();
	Ar << Count;
	if (Ar.IsLoading())
	{
		Value.Empty();
		if (!ArchivePrivate::CheckLoadCount(Ar, Count, ArchivePrivate::MinSerializedBytes<T>()))
		{
			return Ar;
		}
		Value.SetNum(Count);
	}
	for (T& Element : Value)
	{
		Ar << Element;
		if (Ar.IsError())
		{
			break;
		}
	}
	if (Ar.IsLoading() && Ar.IsError())
	{
		Value.Empty();
	}
	return Ar;
}
