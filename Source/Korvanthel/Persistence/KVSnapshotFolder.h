#pragma once

// FKVSnapshotFolder: the file rules of one profile folder, made once per folder: the five paths of the snapshot
// store (current, previous, older, staged, epoch), what counts as occupied, the rotation of the generations, the
// epoch commit, the publication of the staged file and the load's promotion of it. The save and the load call
// these; neither builds its own paths or moves. Every move replaces its target (read-only included) and retries;
// the epoch's move does not retry.

#include "Core/CoreTypes.h"
#include "Core/String.h"

// Which step of a rotation failed; the save maps each to its own text.
enum class EKVRotation : uint8
{
	Done,
	OlderNotDeleted, // "older.kvs" could not be deleted
	PreviousNotKept, // "previous.kvs" could not be moved over "older.kvs"
	CurrentNotKept,  // "current.kvs" could not be moved over "previous.kvs"
};

class FKVSnapshotFolder
{
public:
	FKVSnapshotFolder() = default;
	// The rules of Dir; an empty Dir gives a folder that is not valid (every step then fails).
	explicit FKVSnapshotFolder(const FString& InDir);

	bool IsValid() const { return !Dir.IsEmpty(); }
	const FString& GetDir() const { return Dir; }
	const FString& CurrentPath() const { return Current; }
	const FString& PreviousPath() const { return Previous; }
	const FString& OlderPath() const { return Older; }
	const FString& StagedPath() const { return Staged; }
	const FString& EpochPath() const { return Epoch; }

	// Anything at Path (a file, a folder, a link, a FIFO): something the store must neither skip nor overwrite.
	static bool IsOccupied(const FString& Path);

	// Makes the folder with its parents durably (IFileManager::MakeDirectoryDurable), once per value.
	[[nodiscard]] bool MakeDurable();
	// Writes the staged snapshot: the entry is replaced (a link or stray file is never written through, a
	// directory fails), the data flushed.
	[[nodiscard]] bool Stage(const uint8* Data, int64 NumBytes) const;
	// Critical saves: flushes the folder so the staged entry is on disk before the epoch that names it, then
	// writes "commit.epoch.writing" (flushed) and moves it over "commit.epoch" without retrying. The folder is
	// flushed again here only for its first epoch; otherwise Publish's flush covers the epoch's entry before the
	// save reports success.
	[[nodiscard]] bool CommitEpoch(int64 CriticalEpoch) const;
	// The save's rotation: older deleted when there, previous over older when there, current over previous when
	// there.
	[[nodiscard]] EKVRotation RotateForSave() const;
	// Moves the staged file over current and flushes the folder: the save is durable when this returns true.
	[[nodiscard]] bool Publish() const;
	// The load's promotion of a verified staged file, keeping three generations: the oldest goes only when both
	// newer ones exist to move down; then current over previous when there, and Publish.
	[[nodiscard]] bool Promote() const;

private:
	[[nodiscard]] static bool MoveFile(const FString& To, const FString& From);
	[[nodiscard]] static bool DeleteFile(const FString& Path);

	FString Dir;
	FString Current;
	FString Previous;
	FString Older;
	FString Staged;
	FString Epoch;
	bool bDurable = false; // MakeDurable succeeded for this folder
};
