#include "Core/ExclusiveFileLock.h"

#include "Core/Logging.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace
{
constexpr mode_t LockFileMode = 0666; // narrowed by the umask
} // namespace

FExclusiveFileLock::~FExclusiveFileLock()
{
	Release();
}

FExclusiveFileLock::FExclusiveFileLock(FExclusiveFileLock&& Other) noexcept
	: LockedPath(std::move(Other.LockedPath))
	, Descriptor(std::exchange(Other.Descriptor, -1))
{
}

FExclusiveFileLock& FExclusiveFileLock::operator=(FExclusiveFileLock&& Other) noexcept
{
	if (this != &Other)
	{
		Release();
		LockedPath = std::move(Other.LockedPath);
		Descriptor = std::exchange(Other.Descriptor, -1);
	}
	return *this;
}

bool FExclusiveFileLock::Acquire(const FString& Path)
{
	Release();
	const auto Fail = [&Path](const FString& Reason)
	{
		UE_LOG(LogCore, Warning, TEXT("FExclusiveFileLock::Acquire: Failed to lock '%s': %s"), *Path, *Reason);
		return false;
	};
	if (Path.IsEmpty())
	{
		return Fail(TEXT("empty path"));
	}
	// No O_TRUNC: emptying the file before the lock is ours would wipe another holder's file. No link is
	// followed and nothing blocks (a FIFO would wait for a reader): only a plain file of its own is a lock.
	const int NewDescriptor =
		open(Path.ToUtf8().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, LockFileMode);
	if (NewDescriptor < 0)
	{
		const int Errno = errno;
		// ENXIO: a FIFO without a reader or a device without its driver, which a non-blocking open refuses.
		return Fail(Errno == ELOOP ? FString(TEXT("it is a symbolic link"))
				: Errno == ENXIO   ? FString(TEXT("it is not a regular file"))
								   : FString::FromUtf8(std::strerror(Errno)));
	}
	struct stat Info = {};
	const bool bExamined = fstat(NewDescriptor, &Info) == 0;
	if (!bExamined || !S_ISREG(Info.st_mode) || Info.st_nlink != 1)
	{
		const FString Reason = !bExamined ? FString::FromUtf8(std::strerror(errno))
			: !S_ISREG(Info.st_mode)      ? FString(TEXT("it is not a regular file"))
										  : FString(TEXT("it has other hard links"));
		close(NewDescriptor);
		return Fail(Reason);
	}
	int LockResult = -1;
	do
	{
		LockResult = flock(NewDescriptor, LOCK_EX | LOCK_NB);
	} while (LockResult != 0 && errno == EINTR);
	if (LockResult != 0)
	{
		const int Errno = errno;
		close(NewDescriptor);
		return Fail(Errno == EWOULDBLOCK ? FString(TEXT("another handle holds the lock"))
										 : FString::FromUtf8(std::strerror(Errno)));
	}
	if (ftruncate(NewDescriptor, 0) != 0)
	{
		const int Errno = errno;
		close(NewDescriptor);
		return Fail(FString::FromUtf8(std::strerror(Errno)));
	}
	Descriptor = NewDescriptor;
	LockedPath = Path;
	return true;
}

void FExclusiveFileLock::Release()
{
	if (Descriptor >= 0)
	{
		// Closing the only descriptor of the open file drops the flock.
		close(Descriptor);
		Descriptor = -1;
	}
	LockedPath.Reset();
}
