#pragma once

// Small POSIX helpers shared by the file manager, the file helper and the readers of Core.

#include "Core/CoreTypes.h"
#include "Core/String.h"

#include <cstddef>
#include <string>

namespace PosixFile
{
// Closes a descriptor on every path out of a function.
struct FScopedDescriptor
{
	int Descriptor = -1;

	explicit FScopedDescriptor(int InDescriptor)
		: Descriptor(InDescriptor)
	{
	}
	~FScopedDescriptor();
	FScopedDescriptor(const FScopedDescriptor&) = delete;
	FScopedDescriptor& operator=(const FScopedDescriptor&) = delete;

	// Closes now; false when close reports an error (it can carry a deferred write error).
	bool Close();
};

// The system's text for an errno value.
FString ErrnoText(int Errno);

// Writes every byte, resuming after interruptions and partial writes. False with errno set otherwise
// (EIO when the system accepted no byte).
bool WriteAll(int Descriptor, const uint8* Data, size_t NumBytes);

// Creates the missing folders above NativePath, quietly: a failure shows when the caller opens the file.
void MakeParentDirectories(const std::string& NativePath);
} // namespace PosixFile
