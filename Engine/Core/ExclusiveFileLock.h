#pragma once

// FExclusiveFileLock: an advisory lock between processes on one file (flock, exclusive, never waits).
// The kernel drops it when the handle closes or the process dies, so a crashed holder never leaves it stale.
// The file is opened for writing and created when missing; it is emptied only once the lock is ours. Only a
// regular file with no other hard link is a lock: a symbolic link (never followed), a FIFO or a device at the
// path refuses, so taking the lock can neither block nor empty a file elsewhere.

#include "Core/CoreTypes.h"
#include "Core/String.h"

class FExclusiveFileLock
{
public:
	FExclusiveFileLock() = default;
	~FExclusiveFileLock();
	FExclusiveFileLock(const FExclusiveFileLock&) = delete;
	FExclusiveFileLock& operator=(const FExclusiveFileLock&) = delete;
	FExclusiveFileLock(FExclusiveFileLock&& Other) noexcept;
	FExclusiveFileLock& operator=(FExclusiveFileLock&& Other) noexcept;

	// Releases any lock held by this handle, then opens Path and takes the lock. False (nothing held, the
	// file's content untouched) when another handle in any process holds it or the file cannot be opened.
	[[nodiscard]] bool Acquire(const FString& Path);
	void Release();
	bool IsHeld() const { return Descriptor >= 0; }
	const FString& GetPath() const { return LockedPath; }

private:
	FString LockedPath;
	int Descriptor = -1;
};
