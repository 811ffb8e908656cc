#pragma once

// Save games to and from memory. A blob is the "GVAS" header (magic, format version, the saved class's path)
// followed by the object's Serialize written through FNameAsStringProxyArchive; docs/save-game-format.md has the
// exact bytes. Loading creates an object of the class the header names, which must be a registered USaveGame
// subclass, and requires the object's data to end exactly at the end of the blob.

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/String.h"

class UObject;
class USaveGame;

struct FSaveGameHeader
{
	int32 FormatVersion = 0;   // the format version stored in the blob
	FString ClassPath;         // the saved object's class, "/Script/Korvanthel.KVProfile"
	int32 HeaderSizeBytes = 0; // bytes from the blob's start to its first property (where fingerprints begin)
};

class FSaveGameSystem
{
public:
	static constexpr uint32 Magic = 0x53415647u;     // the bytes "GVAS" read as a little-endian uint32
	static constexpr int32 FormatVersion = 1;        // the only version written and read
	static constexpr int32 MaxClassPathChars = 1024; // longer class paths are refused

	// Clears OutBytes (keeping its capacity) and writes the blob of Object into it. False for a null object or a
	// failed serialisation; OutBytes is then empty.
	[[nodiscard]] static bool SaveGameToMemory(USaveGame* Object, TArray<uint8>& OutBytes);
	// Reads the header at the start of Bytes. False for a wrong magic or version, a truncated header or a bad
	// class path; OutHeader is then untouched.
	[[nodiscard]] static bool ReadHeader(const TArray<uint8>& Bytes, FSaveGameHeader& OutHeader);
	[[nodiscard]] static bool ReadHeaderFromBuffer(const uint8* Data, int64 NumBytes, FSaveGameHeader& OutHeader);
	// A new object of the class the header names, inside Outer (nullptr: the transient package), filled from the
	// blob; nullptr when the header, the class or any byte of the data is refused (the half-made object is marked
	// as garbage). The caller keeps the result alive by referencing it.
	static USaveGame* LoadGameFromMemory(const TArray<uint8>& Bytes, UObject* Outer = nullptr);
	static USaveGame* LoadGameFromBuffer(const uint8* Data, int64 NumBytes, UObject* Outer = nullptr);
};
