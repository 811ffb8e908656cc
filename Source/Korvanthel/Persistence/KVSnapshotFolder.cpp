#include "Korvanthel/Persistence/KVSnapshotFolder.h"

#include "Core/FileHelper.h"
#include "Core/FileManager.h"
#include "Core/Paths.h"

#include "Korvanthel/Persistence/KVCommitEpoch.h"
#include "Korvanthel/Persistence/KVProfileStore.h"

FKVSnapshotFolder::FKVSnapshotFolder(const FString& InDir)
	: Dir(InDir)
{
	if (Dir.IsEmpty())
	{
		return;
	}
	Current = FPaths::Combine(Dir, FKVProfileStore::CurrentFile);
	Previous = FPaths::Combine(Dir, FKVProfileStore::PreviousFile);
	Older = FPaths::Combine(Dir, FKVProfileStore::OlderFile);
	Staged = FPaths::Combine(Dir, FKVProfileStore::StagedFile);
	Epoch = FPaths::Combine(Dir, FKVProfileStore::EpochFile);
}

bool FKVSnapshotFolder::IsOccupied(const FString& Path)
{
	return IFileManager::Get().EntryExists(Path);
}

bool FKVSnapshotFolder::MoveFile(const FString& To, const FString& From)
{
	return IFileManager::Get().Move(To, From, EMoveFlags::Replace | EMoveFlags::EvenIfReadOnly | EMoveFlags::Retry);
}

bool FKVSnapshotFolder::DeleteFile(const FString& Path)
{
	constexpr bool bRequireExists = false;
	constexpr bool bEvenReadOnly = true;
	return IFileManager::Get().Delete(Path, bRequireExists, bEvenReadOnly);
}

bool FKVSnapshotFolder::MakeDurable()
{
	if (!bDurable && IsValid())
	{
		bDurable = IFileManager::Get().MakeDirectoryDurable(Dir);
	}
	return bDurable;
}

bool FKVSnapshotFolder::Stage(const uint8* Data, int64 NumBytes) const
{
	return IsValid()
		&& FFileHelper::SaveBytesToFile(Data, NumBytes, Staged,
			EFileWriteFlags::FlushToDisk | EFileWriteFlags::ReplaceEntry);
}

bool FKVSnapshotFolder::CommitEpoch(int64 CriticalEpoch) const
{
	if (!IsValid() || !IFileManager::Get().FlushDirectoryToDisk(Dir))
	{
		return false;
	}
	const FString StagedEpoch = Epoch + FFileHelper::StagedSuffix;
	// The folder's first epoch is flushed at once: were the publication's move to reach the disk before it, a
	// power cut would leave a snapshot without any epoch, which the load must refuse. A later epoch replaces one
	// that the new snapshot satisfies too, so the publication's flush covers it.
	const bool bFirstEpoch = !IsOccupied(Epoch);
	return FFileHelper::SaveStringToFile(FKVCommitEpoch::Format(CriticalEpoch), StagedEpoch,
			   EEncodingOptions::ForceUTF8WithoutBOM, EFileWriteFlags::FlushToDisk | EFileWriteFlags::ReplaceEntry)
		&& IFileManager::Get().Move(Epoch, StagedEpoch, EMoveFlags::Replace | EMoveFlags::EvenIfReadOnly)
		&& (!bFirstEpoch || IFileManager::Get().FlushDirectoryToDisk(Dir));
}

EKVRotation FKVSnapshotFolder::RotateForSave() const
{
	if (IsOccupied(Older) && !DeleteFile(Older))
	{
		return EKVRotation::OlderNotDeleted;
	}
	if (IsOccupied(Previous) && !MoveFile(Older, Previous))
	{
		return EKVRotation::PreviousNotKept;
	}
	if (IsOccupied(Current) && !MoveFile(Previous, Current))
	{
		return EKVRotation::CurrentNotKept;
	}
	return EKVRotation::Done;
}

bool FKVSnapshotFolder::Publish() const
{
	// A rename that is not yet on disk is not published: the folder flush belongs to the step.
	return IsValid() && MoveFile(Current, Staged) && IFileManager::Get().FlushDirectoryToDisk(Dir);
}

bool FKVSnapshotFolder::Promote() const
{
	if (!IsValid())
	{
		return false;
	}
	// With both newer generations there, the save's own rotation; with current alone it moves down and the
	// oldest stays; without current nothing moves down.
	const bool bCurrent = IsOccupied(Current);
	if (bCurrent && IsOccupied(Previous))
	{
		if (RotateForSave() != EKVRotation::Done)
		{
			return false;
		}
	}
	else if (bCurrent && !MoveFile(Previous, Current))
	{
		return false;
	}
	return Publish();
}
