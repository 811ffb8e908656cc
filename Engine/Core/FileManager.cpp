/*
 * Performs moves, copies, deletions, listings, permission changes and disk flushes with POSIX
 * calls, through one IFileManager for the process. That object keeps a counted registry of files
 * held open for reading, keyed by device and inode, which the operations that replace or remove a
 * file consult first. It also keeps an optional sleep function, used between move attempts, and an
 * optional observer, told about operations that succeeded. Public operations test the path, act,
 * and on failure log a warning with the reason and return false.
 */
#include "Core/FileManager.h"

#include "Core/Logging.h"

#include "PosixFile.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using PosixFile::ErrnoText;
using PosixFile::FScopedDescriptor;
using PosixFile::WriteAll;

namespace
{
constexpr mode_t AllWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t NewDirectoryMode = 0777; // narrowed by the umask
constexpr size_t CopyChunkBytes = 64 * 1024;

std::string ToNative(const FString& Path)
{
	return Path.ToUtf8();
}

void LogFailure(const TCHAR* Function, const FString& Message)
{
	UE_LOG(LogCore, Warning, TEXT("%s: %s"), Function, *Message);
}

// Read-only means that owner, group and others all lack the write bit: 0444 and 0555 qualify, 0644
// does not. The mode is tested, not this process's own access, so the answer is the same for a
// privileged user.
bool IsReadOnlyMode(mode_t Mode)
{
	return (Mode & AllWriteBits) == 0;
}

// Renames, refusing an existing target when bReplace is false (atomically where the file system allows).
int RenameFile(const std::string& From, const std::string& To, bool bReplace)
{
	if (bReplace)
	{
		return rename(From.c_str(), To.c_str());
	}
	// With RENAME_NOREPLACE the kernel tests for the target and renames in one step, so a file
	// created by another process in between is not overwritten. EINVAL is how a file system
	// without support for the flag answers.
	const int Result = renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE);
	if (Result != 0 && errno == EINVAL)
	{
		// The file system cannot refuse atomically: link fails on an existing target, then drop the old name.
		if (link(From.c_str(), To.c_str()) != 0)
		{
			return -1;
		}
		// Until this succeeds the file has both names; a failure is returned with errno set by
		// unlink.
		return unlink(From.c_str());
	}
	return Result;
}
// Swaps From with the existing To and deletes the old To, now at From (EMoveFlags::DeferWriteback). 1: done;
// 0: the file system cannot swap, rename instead; -1: failed, errno set.
int SwapAndDeleteOld(const std::string& From, const std::string& To)
{
	// RENAME_EXCHANGE needs both names to exist, so the caller uses this only after finding a
	// target. Afterwards To names the new file and From the old one.
	if (renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_EXCHANGE) != 0)
	{
		// EINVAL comes from a file system without the exchange, ENOSYS from a kernel without
		// renameat2. Nothing has changed in either case, so a plain rename can still follow.
		return errno == EINVAL || errno == ENOSYS ? 0 : -1;
	}
	if (unlink(From.c_str()) != 0)
	{
		// The move itself is done; the old file only takes space until the next staged write replaces it.
		LogFailure(TEXT("IFileManager::Move"),
			FString::Printf(TEXT("Moved, but could not delete the old file left at '%s': %s"),
				*FString::FromUtf8(From.c_str()), *ErrnoText(errno)));
	}
	return 1;
}
// stat of Path; false for an empty path or one that cannot be stat'ed (OutInfo is then unspecified).
bool StatPath(const FString& Path, struct stat& OutInfo)
{
	// Follows links, so the callers learn about a link's target, not the link itself.
	return !Path.IsEmpty() && stat(ToNative(Path).c_str(), &OutInfo) == 0;
}
} // namespace

IFileManager& IFileManager::Get()
{
	// The process's one file manager: the held-reader registry must be shared by every caller.
	static IFileManager Instance;
	return Instance;
}

// Repeats TryMove while it fails for a reason that may pass, sleeping between attempts but not
// after the last. The reason logged is that of the final attempt, along with how many were made.
bool IFileManager::Move(const FString& To, const FString& From, EMoveFlags Flags)
{
	const int32 Attempts = HasFlag(Flags, EMoveFlags::Retry) ? MoveAttempts : 1;
	FString Reason;
	int32 Attempt = 0;
	while (Attempt < Attempts)
	{
		bool bRetryable = false;
		++Attempt;
		if (TryMove(To, From, Flags, Reason, bRetryable))
		{
			// Filled in here because the short ReportOperation overload carries a single path and
			// a move has two.
			if (OperationObserver)
			{
				FFileOperation Operation;
				Operation.Kind = EFileOperation::Move;
				Operation.Path = To;
				Operation.From = From;
				OperationObserver(Operation);
			}
			return true;
		}
		if (!bRetryable)
		{
			break;
		}
		if (Attempt < Attempts)
		{
			Sleep(MoveRetryDelayMs);
		}
	}
	LogFailure(TEXT("IFileManager::Move"),
		FString::Printf(TEXT("Failed to move '%s' over '%s': %s (%d attempt%s)"), *From, *To, *Reason, Attempt,
			Attempt == 1 ? TEXT("") : TEXT("s")));
	return false;
}

// Makes one attempt without logging; OutReason explains a false result and bOutRetryable says
// whether another try could help. The checks come before the rename because rename itself would
// replace a read-only or held target.
bool IFileManager::TryMove(const FString& To, const FString& From, EMoveFlags Flags, FString& OutReason,
	bool& bOutRetryable) const
{
	const bool bReplace = HasFlag(Flags, EMoveFlags::Replace);
	const bool bEvenIfReadOnly = HasFlag(Flags, EMoveFlags::EvenIfReadOnly);
	bOutRetryable = false;
	if (To.IsEmpty() || From.IsEmpty())
	{
		OutReason = TEXT("empty path");
		return false;
	}
	const std::string NativeFrom = ToNative(From);
	const std::string NativeTo = ToNative(To);
	struct stat FromStat = {};
	if (stat(NativeFrom.c_str(), &FromStat) != 0)
	{
		const int Errno = errno;
		OutReason = ErrnoText(Errno);
		// A source that does not exist gives nothing to wait for; other stat errors may pass.
		bOutRetryable = Errno != ENOENT;
		return false;
	}
	// Holds, permissions and whatever stands at the target can change between attempts, so the
	// refusals from here on may be retried.
	bOutRetryable = true;
	if (!S_ISREG(FromStat.st_mode))
	{
		OutReason = TEXT("the source is not a regular file");
		return false;
	}
	if (IsHeld(FromStat.st_dev, FromStat.st_ino))
	{
		OutReason = TEXT("the source is held open for reading");
		return false;
	}
	struct stat ToStat = {};
	if (stat(NativeTo.c_str(), &ToStat) == 0)
	{
		// Two paths to one file, by spelling, link or hard link, count as already moved, and both
		// names stay. This is tested before bReplace, so it succeeds without Replace too.
		if (ToStat.st_dev == FromStat.st_dev && ToStat.st_ino == FromStat.st_ino)
		{
			return true;
		}
		if (S_ISDIR(ToStat.st_mode))
		{
			OutReason = TEXT("a directory is in the way");
			return false;
		}
		if (!bReplace)
		{
			OutReason = TEXT("the target exists");
			return false;
		}
		// rename needs write permission on the folder, not on the file it replaces, so the
		// read-only rule has to be enforced here.
		if (IsReadOnlyMode(ToStat.st_mode) && !bEvenIfReadOnly)
		{
			OutReason = TEXT("the target is read-only");
			return false;
		}
		if (IsHeld(ToStat.st_dev, ToStat.st_ino))
		{
			OutReason = TEXT("the target is held open for reading");
			return false;
		}
		// 0 means no swap was asked for or the file system cannot do one, and the ordinary rename
		// below takes over.
		const int Swapped = HasFlag(Flags, EMoveFlags::DeferWriteback) ? SwapAndDeleteOld(NativeFrom, NativeTo) : 0;
		if (Swapped != 0)
		{
			OutReason = Swapped < 0 ? ErrnoText(errno) : FString();
			return Swapped > 0;
		}
	}
	// bReplace matters even when no target was seen above: one that appeared since then still
	// makes the rename fail.
	if (RenameFile(NativeFrom, NativeTo, bReplace) != 0)
	{
		OutReason = ErrnoText(errno);
		return false;
	}
	return true;
}

// Writes a temporary file beside the target and renames it into place, so a reader of To sees the
// old file or the complete copy, not a partial one. A held source is allowed, since copying only
// reads it.
bool IFileManager::Copy(const FString& To, const FString& From, bool bReplace, bool bEvenIfReadOnly)
{
	const TCHAR* Function = TEXT("IFileManager::Copy");
	const auto Fail = [&](const FString& Reason)
	{
		LogFailure(Function, FString::Printf(TEXT("Failed to copy '%s' over '%s': %s"), *From, *To, *Reason));
		return false;
	};
	if (To.IsEmpty() || From.IsEmpty())
	{
		return Fail(TEXT("empty path"));
	}
	const std::string NativeFrom = ToNative(From);
	const std::string NativeTo = ToNative(To);
	struct stat FromStat = {};
	if (stat(NativeFrom.c_str(), &FromStat) != 0)
	{
		return Fail(ErrnoText(errno));
	}
	if (!S_ISREG(FromStat.st_mode))
	{
		return Fail(TEXT("the source is not a regular file"));
	}
	struct stat ToStat = {};
	if (stat(NativeTo.c_str(), &ToStat) == 0)
	{
		if (S_ISDIR(ToStat.st_mode))
		{
			return Fail(TEXT("a directory is in the way"));
		}
		if (!bReplace)
		{
			return Fail(TEXT("the target exists"));
		}
		if (IsReadOnlyMode(ToStat.st_mode) && !bEvenIfReadOnly)
		{
			return Fail(TEXT("the target is read-only"));
		}
		if (IsHeld(ToStat.st_dev, ToStat.st_ino))
		{
			return Fail(TEXT("the target is held open for reading"));
		}
		// Copying a file onto itself succeeds without work, but only after the checks above:
		// without bReplace it is refused as an existing target.
		if (ToStat.st_dev == FromStat.st_dev && ToStat.st_ino == FromStat.st_ino)
		{
			return true;
		}
	}

	FScopedDescriptor Source(open(NativeFrom.c_str(), O_RDONLY | O_CLOEXEC));
	if (Source.Descriptor < 0)
	{
		return Fail(ErrnoText(errno));
	}
	// Done after the source has opened, so a copy from an unreadable source leaves no new folders
	// behind.
	PosixFile::MakeParentDirectories(NativeTo);
	// mkostemp overwrites the six X characters in place to make a unique name, hence the mutable
	// string. Staying in the target's folder keeps the final rename within one file system.
	std::string TempPath = NativeTo + ".copy-XXXXXX";
	FScopedDescriptor Temp(mkostemp(TempPath.data(), O_CLOEXEC));
	if (Temp.Descriptor < 0)
	{
		return Fail(ErrnoText(errno));
	}
	// Callers turn errno into text before this runs, so the unlink cannot change the reason that
	// is logged.
	const auto FailAndRemoveTemp = [&](const FString& Reason)
	{
		unlink(TempPath.c_str());
		return Fail(Reason);
	};
	std::string Buffer(CopyChunkBytes, '\0');
	for (;;)
	{
		// A read may return less than a full chunk; exactly the bytes received are written on, and
		// 0 marks the end.
		const ssize_t Read = read(Source.Descriptor, Buffer.data(), Buffer.size());
		if (Read < 0 && errno == EINTR)
		{
			continue;
		}
		if (Read < 0)
		{
			return FailAndRemoveTemp(ErrnoText(errno));
		}
		if (Read == 0)
		{
			break;
		}
		if (!WriteAll(Temp.Descriptor, reinterpret_cast<const uint8*>(Buffer.data()), static_cast<size_t>(Read)))
		{
			return FailAndRemoveTemp(ErrnoText(errno));
		}
	}
	// mkostemp creates the file with mode 0600, so the source's mode is applied here; the mask
	// drops the file type, turning 0100644 into 0644. Closing before the rename lets a late write
	// error stop the copy while the old target is intact.
	if (fchmod(Temp.Descriptor, FromStat.st_mode & 07777) != 0 || !Temp.Close())
	{
		return FailAndRemoveTemp(ErrnoText(errno));
	}
	// Passing bReplace again protects a target that was created while the bytes were being copied.
	if (RenameFile(TempPath, NativeTo, bReplace) != 0)
	{
		return FailAndRemoveTemp(ErrnoText(errno));
	}
	return true;
}

bool IFileManager::Delete(const FString& Path, bool bRequireExists, bool bEvenReadOnly)
{
	const auto Fail = [&](const FString& Reason)
	{
		LogFailure(TEXT("IFileManager::Delete"), FString::Printf(TEXT("Failed to delete '%s': %s"), *Path, *Reason));
		return false;
	};
	const std::string Native = ToNative(Path);
	struct stat Info = {};
	// lstat, so a symbolic link is judged and removed as itself and its target stays. An empty
	// path short-circuits the call, which is why errno is consulted only for a non-empty one.
	if (Path.IsEmpty() || lstat(Native.c_str(), &Info) != 0)
	{
		if (!Path.IsEmpty() && errno == ENOENT && !bRequireExists)
		{
			return true;
		}
		return Fail(Path.IsEmpty() ? FString(TEXT("empty path")) : ErrnoText(errno));
	}
	if (S_ISDIR(Info.st_mode))
	{
		return Fail(TEXT("it is a directory"));
	}
	if (IsHeld(Info.st_dev, Info.st_ino))
	{
		return Fail(TEXT("it is held open for reading"));
	}
	// unlink would remove a read-only file, because it needs permission on the folder only. A
	// link's own mode says nothing about its target, so links are exempt.
	if (IsReadOnlyMode(Info.st_mode) && !S_ISLNK(Info.st_mode) && !bEvenReadOnly)
	{
		return Fail(TEXT("it is read-only"));
	}
	if (unlink(Native.c_str()) != 0)
	{
		return Fail(ErrnoText(errno));
	}
	// A file that was already absent returns earlier and is not reported, since nothing was
	// deleted.
	ReportOperation(EFileOperation::Delete, Path);
	return true;
}

// Collects the missing folders, creates them from the outside in, then flushes the parent of each
// one it created. A folder that already exists returns at once without a flush.
bool IFileManager::MakeDirectoryDurable(const FString& Path)
{
	const auto Fail = [&](const FString& Reason)
	{
		LogFailure(TEXT("IFileManager::MakeDirectoryDurable"),
			FString::Printf(TEXT("Failed to make directory '%s': %s"), *Path, *Reason));
		return false;
	};
	if (Path.IsEmpty())
	{
		return Fail(TEXT("empty path"));
	}
	if (DirectoryExists(Path))
	{
		return true;
	}
	// The missing folders, outermost first; the nearest existing ancestor ends the walk.
	std::string Native = ToNative(Path);
	// "a/b//" becomes "a/b", so that the last slash separates a parent from a name; a lone "/" is
	// kept.
	while (Native.size() > 1 && Native.back() == '/')
	{
		Native.pop_back();
	}
	std::vector<std::string> Missing;
	// For "/data/x/y" where only "/data" exists, this collects "/data/x/y" and then "/data/x" and
	// stops at "/data".
	for (std::string Walk = Native;;)
	{
		struct stat Info = {};
		if (stat(Walk.c_str(), &Info) == 0)
		{
			if (!S_ISDIR(Info.st_mode))
			{
				return Fail(FString::FromUtf8(Walk) + TEXT(": a file is in the way"));
			}
			break;
		}
		Missing.push_back(Walk);
		const size_t Slash = Walk.find_last_of('/');
		// A relative path with no slash left has the current folder as its parent, which needs no
		// creating.
		if (Slash == std::string::npos)
		{
			break;
		}
		Walk = Slash == 0 ? std::string("/") : Walk.substr(0, Slash);
		// A doubled slash leaves one at the end of the parent: "a//b" is cut to "a/" and then to
		// "a".
		while (Walk.size() > 1 && Walk.back() == '/')
		{
			Walk.pop_back();
		}
	}
	std::vector<std::string> Created;
	// Walked backwards because the deepest folder was collected first and mkdir needs its parent
	// to exist. EEXIST is accepted, as another process may have made the same folder since the
	// walk.
	for (auto It = Missing.rbegin(); It != Missing.rend(); ++It)
	{
		if (mkdir(It->c_str(), NewDirectoryMode) == 0)
		{
			Created.push_back(*It);
			ReportOperation(EFileOperation::MakeDirectory, FString::FromUtf8(*It));
		}
		else if (errno != EEXIST)
		{
			const int Errno = errno;
			return Fail(FString::FromUtf8(*It) + TEXT(": ") + ErrnoText(Errno));
		}
	}
	// Each created folder's entry lives in its parent: flush every such parent once, outermost first, so the
	// whole chain is on disk when this returns.
	for (auto It = Created.begin(); It != Created.end(); ++It)
	{
		// "x" has the parent ".", "/x" has "/" and "/a/b" has "/a".
		const size_t Slash = It->find_last_of('/');
		const std::string Parent = Slash == std::string::npos ? std::string(".")
			: Slash == 0                                      ? std::string("/")
															  : It->substr(0, Slash);
		// FlushDirectoryToDisk has already logged the reason, so a second warning is not added
		// here.
		if (!FlushDirectoryToDisk(FString::FromUtf8(Parent)))
		{
			return false;
		}
	}
	return true;
}

// Makes the folder and, with bTree, its missing parents first; without bTree a missing parent is a
// failure. Unlike MakeDirectoryDurable it flushes nothing, so a crash may lose the new folders.
bool IFileManager::MakeDirectory(const FString& Path, bool bTree)
{
	const auto Fail = [&](const FString& Reason)
	{
		LogFailure(TEXT("IFileManager::MakeDirectory"),
			FString::Printf(TEXT("Failed to make directory '%s': %s"), *Path, *Reason));
		return false;
	};
	if (Path.IsEmpty())
	{
		return Fail(TEXT("empty path"));
	}
	// An existing folder costs one stat, not a mkdir per parent (the report's folder is made before every write).
	if (DirectoryExists(Path))
	{
		return true;
	}
	const std::string Native = ToNative(Path);
	if (bTree)
	{
		// Every prefix that ends before a "/" is a parent; the root and existing folders are kept.
		for (size_t Index = 1; Index < Native.size(); ++Index)
		{
			// For "/a//b/c" the parents made are "/a" and "/a//b": the second of two slashes is
			// skipped, and starting at index 1 leaves out the root. A parent that is really a file
			// also answers EEXIST, and the next mkdir beneath it then fails.
			if (Native[Index] == '/' && Native[Index - 1] != '/')
			{
				const std::string Parent = Native.substr(0, Index);
				if (mkdir(Parent.c_str(), NewDirectoryMode) == 0)
				{
					ReportOperation(EFileOperation::MakeDirectory, FString::FromUtf8(Parent));
				}
				else if (errno != EEXIST)
				{
					const int Errno = errno;
					return Fail(FString::FromUtf8(Parent) + TEXT(": ") + ErrnoText(Errno));
				}
			}
		}
	}
	if (mkdir(Native.c_str(), NewDirectoryMode) != 0)
	{
		const int Errno = errno;
		// Reached when another process made the folder after the first check, and also by a path
		// ending in a slash: for "a/" the loop above has already made "a".
		if (Errno == EEXIST && DirectoryExists(Path))
		{
			return true;
		}
		return Fail(Errno == EEXIST ? FString(TEXT("a file is in the way")) : ErrnoText(Errno));
	}
	ReportOperation(EFileOperation::MakeDirectory, Path);
	return true;
}

bool IFileManager::DeleteDirectory(const FString& Path, bool bRequireExists, bool bTree)
{
	const auto Fail = [&](const FString& Reason)
	{
		LogFailure(TEXT("IFileManager::DeleteDirectory"),
			FString::Printf(TEXT("Failed to delete directory '%s': %s"), *Path, *Reason));
		return false;
	};
	const std::string Native = ToNative(Path);
	struct stat Info = {};
	if (Path.IsEmpty() || lstat(Native.c_str(), &Info) != 0)
	{
		if (!Path.IsEmpty() && errno == ENOENT && !bRequireExists)
		{
			return true;
		}
		return Fail(Path.IsEmpty() ? FString(TEXT("empty path")) : ErrnoText(errno));
	}
	// lstat describes the entry itself, so a symbolic link found there is refused instead of
	// having its target's contents deleted.
	if (!S_ISDIR(Info.st_mode))
	{
		return Fail(TEXT("it is not a directory"));
	}
	FString Reason;
	// Without bTree, rmdir succeeds only on an empty folder. errno is still rmdir's own when the
	// reason is built on the next line.
	if (bTree ? !DeleteTree(Native, Reason) : rmdir(Native.c_str()) != 0)
	{
		return Fail(bTree ? Reason : ErrnoText(errno));
	}
	return true;
}

// Deletes depth first and carries on past entries it cannot remove, so a false result can leave a
// partly emptied tree. OutReason then describes the last failure met. Held and read-only files are
// kept, and so are the folders that contain them.
bool IFileManager::DeleteTree(const std::string& Path, FString& OutReason)
{
	DIR* Directory = opendir(Path.c_str());
	if (Directory == nullptr)
	{
		const int Errno = errno;
		OutReason = FString::FromUtf8(Path) + TEXT(": ") + ErrnoText(Errno);
		return false;
	}
	bool bAllRemoved = true;
	while (const dirent* Entry = readdir(Directory))
	{
		if (std::strcmp(Entry->d_name, ".") == 0 || std::strcmp(Entry->d_name, "..") == 0)
		{
			continue;
		}
		const std::string Child = Path + "/" + Entry->d_name;
		struct stat Info = {};
		// lstat keeps the deletion inside the tree: a link to a folder is unlinked below, not
		// descended into.
		if (lstat(Child.c_str(), &Info) != 0)
		{
			const int Errno = errno;
			OutReason = FString::FromUtf8(Child) + TEXT(": ") + ErrnoText(Errno);
			bAllRemoved = false;
			continue;
		}
		if (S_ISDIR(Info.st_mode))
		{
			// The recursive call stands on the left of && so that it runs even after an earlier
			// failure; the other way round, the remaining folders would be skipped.
			bAllRemoved = DeleteTree(Child, OutReason) && bAllRemoved;
			continue;
		}
		if (IsHeld(Info.st_dev, Info.st_ino))
		{
			OutReason = FString::FromUtf8(Child) + TEXT(" is held open for reading");
			bAllRemoved = false;
			continue;
		}
		if (IsReadOnlyMode(Info.st_mode) && !S_ISLNK(Info.st_mode))
		{
			OutReason = FString::FromUtf8(Child) + TEXT(" is read-only");
			bAllRemoved = false;
			continue;
		}
		if (unlink(Child.c_str()) != 0)
		{
			const int Errno = errno;
			OutReason = FString::FromUtf8(Child) + TEXT(": ") + ErrnoText(Errno);
			bAllRemoved = false;
		}
	}
	closedir(Directory);
	// Tried only when everything inside is gone; otherwise rmdir would fail as not empty and
	// overwrite the more useful reason.
	if (bAllRemoved && rmdir(Path.c_str()) != 0)
	{
		const int Errno = errno;
		OutReason = FString::FromUtf8(Path) + TEXT(": ") + ErrnoText(Errno);
		bAllRemoved = false;
	}
	return bAllRemoved;
}

// Uses lstat, so a link whose target is missing counts as an entry here, while FileExists and
// DirectoryExists return false for it.
bool IFileManager::EntryExists(const FString& Path) const
{
	struct stat Info = {};
	return !Path.IsEmpty() && lstat(ToNative(Path).c_str(), &Info) == 0;
}

bool IFileManager::FileExists(const FString& Path) const
{
	struct stat Info = {};
	return StatPath(Path, Info) && S_ISREG(Info.st_mode);
}

bool IFileManager::DirectoryExists(const FString& Path) const
{
	struct stat Info = {};
	return StatPath(Path, Info) && S_ISDIR(Info.st_mode);
}

int64 IFileManager::FileSize(const FString& Path) const
{
	struct stat Info = {};
	if (!StatPath(Path, Info) || !S_ISREG(Info.st_mode))
	{
		// -1 tells a missing path or a non-regular file apart from an empty file, whose size is 0.
		return -1;
	}
	return static_cast<int64>(Info.st_size);
}

// Lists one folder without descending and returns bare names, not paths. OutFileNames is cleared
// first, so it is empty when the folder cannot be opened.
bool IFileManager::FindFiles(TArray<FString>& OutFileNames, const FString& Directory, const FString& Wildcard) const
{
	OutFileNames.Reset();
	const std::string Native = ToNative(Directory);
	DIR* Listing = Directory.IsEmpty() ? nullptr : opendir(Native.c_str());
	if (Listing == nullptr)
	{
		const int Errno = errno;
		LogFailure(TEXT("IFileManager::FindFiles"),
			FString::Printf(TEXT("Failed to list '%s': %s"), *Directory,
				Directory.IsEmpty() ? TEXT("empty path") : *ErrnoText(Errno)));
		return false;
	}
	while (const dirent* Entry = readdir(Listing))
	{
		const std::string Child = Native + "/" + Entry->d_name;
		struct stat Info = {};
		// stat follows links, so a link to a regular file is listed. Folders, including "." and
		// "..", drop out here, as does an entry that vanished since it was read.
		if (stat(Child.c_str(), &Info) != 0 || !S_ISREG(Info.st_mode))
		{
			continue;
		}
		const FString Name = FString::FromUtf8(Entry->d_name);
		if (MatchesWildcard(Name, Wildcard))
		{
			OutFileNames.Add(Name);
		}
	}
	closedir(Listing);
	// readdir gives no particular order; sorting makes the result repeatable.
	OutFileNames.Sort();
	return true;
}

// Compares without regard to case; '*' stands for any run of units, even an empty one, and '?' for
// exactly one. For "aab" against "*ab", the star first takes nothing, 'a' matches, then 'b' meets
// 'a' and fails; the star takes the first 'a' and the rest matches.
bool IFileManager::MatchesWildcard(const FString& Name, const FString& Wildcard)
{
	// Greedy match that backtracks to the last '*' on a mismatch; linear in practice, quadratic at worst.
	int32 NameIndex = 0;
	int32 WildIndex = 0;
	int32 StarIndex = INDEX_NONE;
	int32 StarNameIndex = 0;
	while (NameIndex < Name.Len())
	{
		// Tested before the literal comparison, so a '*' in the pattern acts as a wildcard even
		// where the name has a '*' too.
		if (WildIndex < Wildcard.Len() && Wildcard[WildIndex] == u'*')
		{
			StarIndex = WildIndex++;
			StarNameIndex = NameIndex;
		}
		else if (WildIndex < Wildcard.Len()
			&& (Wildcard[WildIndex] == u'?' || FChar::ToLower(Wildcard[WildIndex]) == FChar::ToLower(Name[NameIndex])))
		{
			++WildIndex;
			++NameIndex;
		}
		else if (StarIndex != INDEX_NONE)
		{
			// Gives the last star one more unit and retries the pattern just after it. Earlier
			// stars need no revisiting, because the last one can absorb whatever they could.
			WildIndex = StarIndex + 1;
			NameIndex = ++StarNameIndex;
		}
		else
		{
			return false;
		}
	}
	// The name is used up, so only stars, which can match nothing, may remain: "ab" matches "ab*"
	// but not "ab?".
	while (WildIndex < Wildcard.Len() && Wildcard[WildIndex] == u'*')
	{
		++WildIndex;
	}
	return WildIndex == Wildcard.Len();
}

// Setting removes the write bit of owner, group and others, while clearing gives it back to the
// owner only. Mode 0664 thus becomes 0444 and then 0644, so the two calls do not restore a group's
// write access.
bool IFileManager::SetReadOnly(const FString& Path, bool bReadOnly)
{
	const std::string Native = ToNative(Path);
	struct stat Info = {};
	if (Path.IsEmpty() || stat(Native.c_str(), &Info) != 0
		|| chmod(Native.c_str(), bReadOnly ? (Info.st_mode & ~AllWriteBits) : (Info.st_mode | S_IWUSR)) != 0)
	{
		LogFailure(TEXT("IFileManager::SetReadOnly"),
			FString::Printf(TEXT("Failed to change the write permission of '%s': %s"), *Path,
				Path.IsEmpty() ? TEXT("empty path") : *ErrnoText(errno)));
		return false;
	}
	return true;
}

// False for a path that cannot be examined, so a caller about to create the file is not refused.
bool IFileManager::IsReadOnly(const FString& Path) const
{
	struct stat Info = {};
	return StatPath(Path, Info) && IsReadOnlyMode(Info.st_mode);
}

// With no file held the answer needs no stat, which keeps the check cheap before each write.
// Matching by device and inode finds a held file through any of its hard links or a symbolic link.
bool IFileManager::IsHeldForReading(const FString& Path) const
{
	struct stat Info = {};
	return !HeldFiles.IsEmpty() && StatPath(Path, Info) && IsHeld(Info.st_dev, Info.st_ino);
}

// fsync acts on the file, not on one descriptor's writes, so opening it for reading is enough to
// flush data written earlier through another descriptor.
bool IFileManager::FlushFileToDisk(const FString& Path)
{
	FScopedDescriptor File(Path.IsEmpty() ? -1 : open(ToNative(Path).c_str(), O_RDONLY | O_CLOEXEC));
	if (File.Descriptor < 0 || fsync(File.Descriptor) != 0 || !File.Close())
	{
		LogFailure(TEXT("IFileManager::FlushFileToDisk"),
			FString::Printf(TEXT("Failed to flush '%s': %s"), *Path,
				Path.IsEmpty() ? TEXT("empty path") : *ErrnoText(errno)));
		return false;
	}
	ReportOperation(EFileOperation::FlushFile, Path);
	return true;
}

// Makes created, renamed and removed names durable, since they are stored in the folder and not in
// the files. An empty path means the current folder, so the parent of a bare file name can be
// passed as it is.
bool IFileManager::FlushDirectoryToDisk(const FString& Path)
{
	const FString Folder = Path.IsEmpty() ? FString(TEXT(".")) : Path;
	FScopedDescriptor Directory(open(ToNative(Folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
	if (Directory.Descriptor < 0 || fsync(Directory.Descriptor) != 0 || !Directory.Close())
	{
		LogFailure(TEXT("IFileManager::FlushDirectoryToDisk"),
			FString::Printf(TEXT("Failed to flush directory '%s': %s"), *Folder, *ErrnoText(errno)));
		return false;
	}
	ReportOperation(EFileOperation::FlushDirectory, Folder);
	return true;
}

void IFileManager::SetSleepFunction(FSleepFunction InSleep)
{
	SleepFunction = std::move(InSleep);
}

void IFileManager::SetOperationObserver(FOperationObserver InObserver)
{
	OperationObserver = std::move(InObserver);
}

void IFileManager::ReportOperation(const FFileOperation& Operation) const
{
	if (OperationObserver)
	{
		OperationObserver(Operation);
	}
}

void IFileManager::ReportOperation(EFileOperation Kind, const FString& Path) const
{
	// Tested before the operation is built, so the path is not copied when nobody is listening.
	if (OperationObserver)
	{
		FFileOperation Operation;
		Operation.Kind = Kind;
		Operation.Path = Path;
		OperationObserver(Operation);
	}
}

// Counts holders per file: two readers of one file share an entry with Count 2, and it stays held
// until both have let go.
void IFileManager::AddHeldFile(uint64 Device, uint64 Inode)
{
	for (FHeldFile& Held : HeldFiles)
	{
		if (Held.Device == Device && Held.Inode == Inode)
		{
			++Held.Count;
			return;
		}
	}
	HeldFiles.Add(FHeldFile{Device, Inode, 1});
}

// Must be called once for each AddHeldFile; a pair that is not registered is ignored.
void IFileManager::RemoveHeldFile(uint64 Device, uint64 Inode)
{
	for (int32 Index = 0; Index < HeldFiles.Num(); ++Index)
	{
		FHeldFile& Held = HeldFiles[Index];
		if (Held.Device == Device && Held.Inode == Inode)
		{
			if (--Held.Count <= 0)
			{
				// Reorders the array, which does no harm: lookups scan all of it, and this loop
				// returns straight after.
				HeldFiles.RemoveAtSwap(Index);
			}
			return;
		}
	}
}

bool IFileManager::IsHeld(uint64 Device, uint64 Inode) const
{
	for (const FHeldFile& Held : HeldFiles)
	{
		if (Held.Device == Device && Held.Inode == Inode)
		{
			return true;
		}
	}
	return false;
}

// An installed function replaces the real wait completely, so retries need not take any time when
// it returns at once.
void IFileManager::Sleep(int32 Milliseconds) const
{
	if (SleepFunction)
	{
		SleepFunction(Milliseconds);
		return;
	}
	std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
}
