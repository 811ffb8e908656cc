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

// One change on disk made through the manager or FFileHelper, as an operation observer sees it (after it
// succeeded). Tests record these to count flushes or to replay what a power cut may leave.
// How IFileManager::Move treats the target and a failed attempt; combine with |.
enum class EMoveFlags : uint8
{
	None = 0,
	Replace = 1 << 0,        // an existing To is replaced (else refused)
	EvenIfReadOnly = 1 << 1, // a read-only To is replaced too (with Replace)
	Retry = 1 << 2,          // a failed attempt that may pass later is tried again (see MoveAttempts)
	// From is a record that is never flushed: an existing To is swapped with it and then deleted, because a rename
	// over a file makes some file systems (ext4's replace-by-rename rule) start writing From to disk at once. To
	// still changes in one atomic step; a crash between the swap and the delete leaves the old To at From.
	DeferWriteback = 1 << 3,
};

constexpr EMoveFlags operator|(EMoveFlags A, EMoveFlags B)
{
	return static_cast<EMoveFlags>(static_cast<uint8>(A) | static_cast<uint8>(B));
}
constexpr bool HasFlag(EMoveFlags Flags, EMoveFlags Flag)
{
	return (static_cast<uint8>(Flags) & static_cast<uint8>(Flag)) != 0;
}

enum class EFileOperation : uint8
{
	Write,          // Path now holds Data (replaced, or appended to with bAppend); not yet flushed
	FlushFile,      // Path's data is on disk
	FlushDirectory, // Path's entries (creations, moves, deletions in it) are on disk
	Move,           // From renamed over Path
	Delete,         // the entry at Path removed
	MakeDirectory,  // the folder Path created (by MakeDirectory or MakeDirectoryDurable; the writers' quiet
					// creation of missing parents is not reported)
};

struct FFileOperation
{
	EFileOperation Kind = EFileOperation::Write;
	FString Path;
	FString From;                // Move only
	const uint8* Data = nullptr; // Write only: the bytes, valid during the call
	int64 NumBytes = 0;
	bool bAppend = false;
};

class IFileManager
{
public:
	static constexpr int32 MoveAttempts = 3;      // a retrying move tries this often in all
	static constexpr int32 MoveRetryDelayMs = 10; // pause between attempts; enough for a reader to close
	using FSleepFunction = TFunction<void(int32 Milliseconds)>;
	using FOperationObserver = TFunction<void(const FFileOperation& Operation)>;

	IFileManager() = default;
	IFileManager(const IFileManager&) = delete;
	IFileManager& operator=(const IFileManager&) = delete;

	// The manager every engine and game call goes through.
	static IFileManager& Get();

	// Renames From over To in one atomic step. Without Replace an existing To refuses; a read-only To is
	// replaced only with EvenIfReadOnly. A directory at To, a held From or To, or a From that is not a regular
	// file refuses. Retry tries MoveAttempts times, MoveRetryDelayMs apart, unless From is missing. Both paths
	// must be on one file system (no copy fallback, which would not be atomic). DeferWriteback: see its flag.
	[[nodiscard]] bool Move(const FString& To, const FString& From,
		EMoveFlags Flags = EMoveFlags::Replace | EMoveFlags::Retry);

	// Copies From's bytes and permission bits into a temporary file beside To, then renames it over To, so
	// a failed copy leaves To as it was. Same refusals as Move (held To, directory at To, read-only To
	// without bEvenIfReadOnly, existing To without bReplace). From may be held: readers share reading.
	[[nodiscard]] bool Copy(const FString& To, const FString& From, bool bReplace = true, bool bEvenIfReadOnly = false);

	// Deletes a file. A missing file counts as deleted unless bRequireExists. A read-only file is deleted only
	// with bEvenReadOnly; a held file or a directory at Path refuses.
	[[nodiscard]] bool Delete(const FString& Path, bool bRequireExists = false, bool bEvenReadOnly = false);

	// True when Path is a directory afterwards (an existing one counts). bTree creates missing parents too.
	[[nodiscard]] bool MakeDirectory(const FString& Path, bool bTree = false);
	// MakeDirectory with its parents, durable against a power cut: each folder whose entry this call created has
	// its parent flushed once, so a file later flushed inside Path cannot vanish with a folder above it. An
	// existing Path costs one stat and flushes nothing. Links above Path are followed (a root on another disk).
	[[nodiscard]] bool MakeDirectoryDurable(const FString& Path);

	// Removes a directory; without bTree it must be empty. A missing directory counts as removed unless
	// bRequireExists. bTree removes the contents first (links are removed, never followed) and refuses held
	// and read-only files (they stay, everything else goes, and the result is false).
	[[nodiscard]] bool DeleteDirectory(const FString& Path, bool bRequireExists = false, bool bTree = false);

	// A regular file (a directory is not a file); links are followed.
	bool FileExists(const FString& Path) const;
	// Anything at Path, links not followed: a file, a folder, a link (even a dangling one), a FIFO.
	bool EntryExists(const FString& Path) const;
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
	// Tells Observer every change on disk this manager and FFileHelper make (empty: none, the normal run).
	void SetOperationObserver(FOperationObserver InObserver);
	// Called by the writers after each successful change; a no-op without an observer.
	void ReportOperation(const FFileOperation& Operation) const;
	void ReportOperation(EFileOperation Kind, const FString& Path) const;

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
	bool TryMove(const FString& To, const FString& From, EMoveFlags Flags, FString& OutReason,
		bool& bOutRetryable) const;
	bool DeleteTree(const std::string& Path, FString& OutReason);
	void Sleep(int32 Milliseconds) const;

	TArray<FHeldFile> HeldFiles;
	FSleepFunction SleepFunction;
	FOperationObserver OperationObserver;
};
