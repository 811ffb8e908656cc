#pragma once

// IFileManager: file and folder operations on POSIX paths (UTF-16 in, UTF-8 on disk; "/" separates).
// The game was designed for a platform where an open reader blocks replacing or deleting its file and where
// read-only files resist writes, so this manager enforces both itself (root ignores permission bits):
// "read-only" means no write permission bit is set, and files held by an FHeldFileReader cannot be
// moved, moved over, copied over, written or deleted. Every failure returns false and logs one LogCore warning.
// Game-thread only; IFileManager::Get() is the process instance (separate instances only in tests).

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/Function.h"
#include "Core/String.h"

class IFileManager
{
public:
	static constexpr int32 MoveAttempts = 3;      // a retrying move tries this often in all
	static constexpr int32 MoveRetryDelayMs = 10; // pause between attempts; enough for a reader to close
	using FSleepFunction = TFunction<void(int32 Milliseconds)>;

	IFileManager() = default;
	IFileManager(const IFileManager&) = delete;
	IFileManager& operator=(const IFileManager&) = delete;

	// The manager every engine and game call goes through.
	static IFileManager& Get();

	// Renames From over To in one atomic step. bReplace false refuses an existing To; a read-only To is
	// replaced only with bEvenIfReadOnly. A directory at To, a held From or To, or a From that is not a
	// regular file refuses. bRetry tries MoveAttempts times, MoveRetryDelayMs apart, unless From is missing.
	// Both paths must be on one file system (no copy fallback, which would not be atomic).
	[[nodiscard]] bool Move(const FString& To, const FString& From, bool bReplace = true, bool bEvenIfReadOnly = false,
		bool bRetry = true);

	// Copies From's bytes and permission bits into a temporary file beside To, then renames it over To, so
	// a failed copy leaves To as it was. Same refusals as Move (held To, directory at To, read-only To
	// without bEvenIfReadOnly, existing To without bReplace). From may be held: readers share reading.
	[[nodiscard]] bool Copy(const FString& To, const FString& From, bool bReplace = true, bool bEvenIfReadOnly = false);

	// Deletes a file. A missing file counts as deleted unless bRequireExists. A read-only file is deleted only
	// with bEvenReadOnly; a held file or a directory at Path refuses.
	[[nodiscard]] bool Delete(const FString& Path, bool bRequireExists = false, bool bEvenReadOnly = false);

	// True when Path is a directory afterwards (an existing one counts). bTree creates missing parents too.
	[[nodiscard]] bool MakeDirectory(const FString& Path, bool bTree = false);

	// Removes a directory; without bTree it must be empty. A missing directory counts as removed unless
	// bRequireExists. bTree removes the contents first (links are removed, never followed) and refuses held
	// and read-only files (they stay, everything else goes, and the result is false).
	[[nodiscard]] bool DeleteDirectory(const FString& Path, bool bRequireExists = false, bool bTree = false);

	// A regular file (a directory is not a file); links are followed.
	bool FileExists(const FString& Path) const;
	bool DirectoryExists(const FString& Path) const;
	// Size in bytes of a regular file; -1 when missing or not a regular file.
	int64 FileSize(const FString& Path) const;

	// Names (without folder) of the regular files in Directory matching Wildcard, sorted by UTF-16 units.
	// '*' matches any run, '?' one unit; letters match without regard to ASCII case, as on the platform the
	// game was designed for. OutFileNames is cleared first; false when Directory cannot be listed.
	[[nodiscard]] bool FindFiles(TArray<FString>& OutFileNames, const FString& Directory,
		const FString& Wildcard) const;
	static bool MatchesWildcard(const FString& Name, const FString& Wildcard);

	// Clears every write permission bit, or gives the owner write permission back.
	[[nodiscard]] bool SetReadOnly(const FString& Path, bool bReadOnly);
	// True when Path exists and has no write permission bit.
	bool IsReadOnly(const FString& Path) const;
	// True when an FHeldFileReader of this manager holds the file at Path open (any path spelling of it).
	bool IsHeldForReading(const FString& Path) const;

	// Forces the file's data to disk (fsync).
	[[nodiscard]] bool FlushFileToDisk(const FString& Path);
	// Forces a folder's entries to disk, so that a rename into it survives a power cut. Empty means ".".
	[[nodiscard]] bool FlushDirectoryToDisk(const FString& Path);

	// Replaces the pause of the retrying move (tests count the pauses instead of waiting); empty restores it.
	void SetSleepFunction(FSleepFunction InSleep);

private:
	friend class FHeldFileReader;

	// One file held open for reading, by identity, so that every spelling of its path is covered.
	struct FHeldFile
	{
		uint64 Device = 0;
		uint64 Inode = 0;
		int32 Count = 0; // readers holding it
	};

	void AddHeldFile(uint64 Device, uint64 Inode);
	void RemoveHeldFile(uint64 Device, uint64 Inode);
	bool IsHeld(uint64 Device, uint64 Inode) const;
	// One attempt of Move; OutReason gets the failure text and bOutRetryable whether another attempt may help.
	bool TryMove(const FString& To, const FString& From, bool bReplace, bool bEvenIfReadOnly, FString& OutReason,
		bool& bOutRetryable) const;
	bool DeleteTree(const std::string& Path, FString& OutReason);
	void Sleep(int32 Milliseconds) const;

	TArray<FHeldFile> HeldFiles;
	FSleepFunction SleepFunction;
};
