/*
 * Wraps the POSIX calls for closing descriptors, writing whole buffers and creating parent
 * folders.
 */
#include "PosixFile.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace PosixFile
{
namespace
{
constexpr mode_t NewDirectoryMode = 0777; // narrowed by the umask
} // namespace

FScopedDescriptor::~FScopedDescriptor()
{
	if (Descriptor >= 0)
	{
		close(Descriptor);
	}
}

bool FScopedDescriptor::Close()
{
	const int Result = close(Descriptor);
	// Reset even when close failed, so the destructor does not close a number the system may have
	// reused.
	Descriptor = -1;
	return Result == 0;
}

FString ErrnoText(int Errno)
{
	return FString::FromUtf8(std::strerror(Errno));
}

bool WriteAll(int Descriptor, const uint8* Data, size_t NumBytes)
{
	size_t Done = 0;
	while (Done < NumBytes)
	{
		const ssize_t Written = write(Descriptor, Data + Done, NumBytes - Done);
		if (Written < 0 && errno == EINTR)
		{
			continue;
		}
		if (Written <= 0)
		{
			if (Written == 0)
			{
				// A write of 0 bytes sets no errno, so the caller would otherwise see a stale one.
				errno = EIO;
			}
			return false;
		}
		Done += static_cast<size_t>(Written);
	}
	return true;
}

void MakeParentDirectories(const std::string& NativePath)
{
	const size_t LastSlash = NativePath.rfind('/');
	if (LastSlash == std::string::npos || LastSlash == 0)
	{
		return;
	}
	struct stat Info = {};
	if (stat(NativePath.substr(0, LastSlash).c_str(), &Info) == 0)
	{
		return;
	}
	// Walks from the top down, since mkdir needs the parent: "a//b/c" makes "a", then "a//b".
	// Folders that exist just make mkdir fail.
	for (size_t Index = 1; Index <= LastSlash; ++Index)
	{
		if (NativePath[Index] == '/' && NativePath[Index - 1] != '/')
		{
			mkdir(NativePath.substr(0, Index).c_str(), NewDirectoryMode);
		}
	}
}
} // namespace PosixFile
