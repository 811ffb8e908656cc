#pragma once

// FHeldFileReader: a file open for reading that its IFileManager knows about. While it is open, moving the file,
// moving or copying over it, writing it and deleting it fail, as on the platform the game was designed for.
// Closed by Close, by destruction, or by the process ending. The manager must outlive the reader.

#include "Core/CoreTypes.h"
#include "Core/String.h"

class IFileManager;

class FHeldFileReader
{
public:
	FHeldFileReader();
	explicit FHeldFileReader(IFileManager& InManager);
	~FHeldFileReader();
	FHeldFileReader(const FHeldFileReader&) = delete;
	FHeldFileReader& operator=(const FHeldFileReader&) = delete;

	// Opens a regular file for reading and registers it; closes any file held before. False (and nothing
	// held) when the file cannot be opened or is not a regular file.
	[[nodiscard]] bool Open(const FString& Path);
	void Close();
	bool IsOpen() const { return Descriptor >= 0; }
	// Size of the held file in bytes when it was opened; -1 when nothing is held.
	int64 TotalSize() const { return IsOpen() ? SizeBytes : -1; }

	// Reads exactly NumBytes from the current position; false (position then unspecified) on a short read.
	[[nodiscard]] bool Read(uint8* OutData, int64 NumBytes);

private:
	IFileManager* Manager = nullptr;
	FString HeldPath;
	int Descriptor = -1;
	uint64 Device = 0;
	uint64 Inode = 0;
	int64 SizeBytes = 0;
};
