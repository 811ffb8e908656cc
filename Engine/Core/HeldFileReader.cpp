/*
 * Opens one regular file, registers its device and inode numbers with a file manager, and reads it
 * forward until closed. Descriptor decides the state: below zero nothing is held, and the other
 * fields count only while it is zero or more. Open fills them after its checks pass; Close undoes
 * the registration.
 */
#include "Core/HeldFileReader.h"

#include "Core/FileManager.h"
#include "Core/Logging.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FHeldFileReader::FHeldFileReader()
	: Manager(&IFileManager::Get())
{
}

FHeldFileReader::FHeldFileReader(IFileManager& InManager)
	: Manager(&InManager)
{
}

FHeldFileReader::~FHeldFileReader()
{
	Close();
}

bool FHeldFileReader::Open(const FString& Path)
{
	Close();
	const int NewDescriptor = Path.IsEmpty() ? -1 : open(Path.ToUtf8().c_str(), O_RDONLY | O_CLOEXEC);
	// Saved at once, since fstat and later calls can overwrite errno before Reason is built.
	const int OpenErrno = errno;
	struct stat Info = {};
	if (NewDescriptor < 0 || fstat(NewDescriptor, &Info) != 0 || !S_ISREG(Info.st_mode))
	{
		const FString Reason = Path.IsEmpty() ? FString(TEXT("empty path"))
			: NewDescriptor < 0               ? FString::FromUtf8(std::strerror(OpenErrno))
											  : FString(TEXT("not a regular file"));
		if (NewDescriptor >= 0)
		{
			close(NewDescriptor);
		}
		UE_LOG(LogCore, Warning, TEXT("FHeldFileReader::Open: Failed to open '%s' for reading: %s"), *Path, *Reason);
		return false;
	}
	Descriptor = NewDescriptor;
	Device = static_cast<uint64>(Info.st_dev);
	Inode = static_cast<uint64>(Info.st_ino);
	SizeBytes = static_cast<int64>(Info.st_size);
	HeldPath = Path;
	Manager->AddHeldFile(Device, Inode);
	return true;
}

void FHeldFileReader::Close()
{
	if (Descriptor < 0)
	{
		return;
	}
	// Unregistered while the descriptor still pins the inode, so its number cannot pass to another
	// file in between.
	Manager->RemoveHeldFile(Device, Inode);
	close(Descriptor);
	Descriptor = -1;
	HeldPath.Reset();
}

bool FHeldFileReader::Read(uint8* OutData, int64 NumBytes)
{
	if (!IsOpen() || NumBytes < 0 || (NumBytes > 0 && OutData == nullptr))
	{
		return false;
	}
	int64 Done = 0;
	// One read may return fewer bytes than asked: for 100 bytes, a first read of 60 leaves 40 to
	// fetch at offset 60. A request for 0 bytes succeeds without reading.
	while (Done < NumBytes)
	{
		const ssize_t Got = read(Descriptor, OutData + Done, static_cast<size_t>(NumBytes - Done));
		if (Got < 0 && errno == EINTR)
		{
			continue;
		}
		if (Got <= 0)
		{
			const FString Reason = Got == 0 ? FString(TEXT("end of file")) : FString::FromUtf8(std::strerror(errno));
			UE_LOG(LogCore, Warning, TEXT("FHeldFileReader::Read: Failed to read %lld bytes of '%s': %s"),
				static_cast<long long>(NumBytes), *HeldPath, *Reason);
			return false;
		}
		Done += Got;
	}
	return true;
}
