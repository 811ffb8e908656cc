/*
 * Reads and writes whole files on POSIX descriptors and converts between their bytes and text. The
 * load functions go through ReadWholeFile, which fills a TArray or an FFileBytes by way of a small
 * target adapter, and the save functions go through WriteWholeFile, which asks IFileManager about
 * the path, opens it, checks what was opened, then writes and reports. The atomic savers chain a
 * flushed staged write, a move over the target and a folder flush, each step running only if the
 * one before succeeded. Text is decoded after its bytes are complete and encoded before a file is
 * touched.
 */
#include "Core/FileHelper.h"

#include "Core/FileManager.h"
#include "Core/Logging.h"
#include "Core/Paths.h"

#include "PosixFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

using PosixFile::ErrnoText;
using PosixFile::FScopedDescriptor;

// Fills an FFileBytes (its friend, so outside the unnamed namespace).
struct FBufferReadTarget
{
	// A reference, because ReadWholeFile takes its target by value: the copy must still fill the
	// caller's object.
	FFileBytes& Bytes;
	// Keeps the allocation, so loading again into the same buffer reuses it when it is large
	// enough; Empty gives the memory back.
	void Reset() { Bytes.NumBytes = 0; }
	void Empty() { Bytes.Empty(); }
	int64 Num() const { return Bytes.NumBytes; }
	// Grows to exactly NewNum, since ReadWholeFile chooses the growth steps, and shrinks by
	// changing the count alone. Growth moves the bytes, so a pointer from an earlier call must be
	// replaced by the returned one.
	uint8* Resize(int64 NewNum)
	{
		if (NewNum > Bytes.Capacity)
		{
			// Plain new[] leaves the bytes uninitialised; std::make_unique would zero them first,
			// a wasted pass over memory the read is about to fill.
			std::unique_ptr<uint8[]> Grown(new uint8[static_cast<size_t>(NewNum)]);
			if (Bytes.NumBytes > 0)
			{
				std::memcpy(Grown.get(), Bytes.Data.get(), static_cast<size_t>(Bytes.NumBytes));
			}
			Bytes.Data = std::move(Grown);
			Bytes.Capacity = NewNum;
		}
		// During a read this count includes bytes not yet filled; the last Resize in ReadWholeFile
		// cuts it to what was really read.
		Bytes.NumBytes = NewNum;
		return Bytes.Data.get();
	}
};

namespace
{
constexpr uint8 Utf8Bom[] = {0xEF, 0xBB, 0xBF};
constexpr uint8 Utf16LeBom[] = {0xFF, 0xFE};
constexpr uint8 Utf16BeBom[] = {0xFE, 0xFF};
constexpr TCHAR ReplacementCharacter = 0xFFFD;
constexpr TCHAR FirstNonAsciiUnit = 128;
constexpr int64 FirstReadChunkBytes = 4096; // the first read when the size gives no hint
constexpr mode_t NewFileMode = 0666;        // narrowed by the umask

// Function is the public entry point's name, handed down so the warning names the call the user of
// FFileHelper made.
void LogFailure(const TCHAR* Function, const TCHAR* Action, const FString& Path, const FString& Reason)
{
	UE_LOG(LogCore, Warning, TEXT("%s: Failed to %s '%s': %s"), Function, Action, *Path, *Reason);
}

// The length test comes first because std::equal reads PrefixBytes bytes of Data: a two-byte file
// must not be compared with a three-byte mark.
bool StartsWith(const uint8* Data, int64 NumBytes, const uint8* Prefix, int64 PrefixBytes)
{
	return NumBytes >= PrefixBytes && std::equal(Prefix, Prefix + PrefixBytes, Data);
}

// Builds each unit from its two bytes explicitly, so the result does not depend on the machine's
// byte order: 41 00 read as little-endian and 00 41 read as big-endian both give 0x0041.
// Surrogates are copied as they stand, without checking that they pair up.
FString DecodeUtf16(const uint8* Data, int64 NumBytes, bool bBigEndian)
{
	FString Text;
	// One unit per byte pair plus one for a possible odd byte: 5 bytes reserve 3 units, two
	// decoded and one replacement.
	Text.Reserve(static_cast<int32>(NumBytes / 2 + 1));
	int64 Index = 0;
	for (; Index + 1 < NumBytes; Index += 2)
	{
		const uint16 Low = bBigEndian ? Data[Index + 1] : Data[Index];
		const uint16 High = bBigEndian ? Data[Index] : Data[Index + 1];
		Text.AppendChar(static_cast<TCHAR>(Low | (High << 8)));
	}
	// The loop stops with one byte left when the count is odd; half a unit cannot be decoded, so
	// it is marked rather than dropped.
	if (Index < NumBytes)
	{
		Text.AppendChar(ReplacementCharacter);
	}
	return Text;
}

// Reads a regular file of at most MaxSizeBytes; the size is checked before reading and again while reading.
// Whether a read logs a file that is not there: the plain reads do; the capped reads report NotFound and leave
// the line to their caller, which knows whether the file is normally absent.
enum class EMissingFileLog : uint8
{
	Warn,
	Quiet,
};

// What ReadWholeFile fills: a TArray (cleared when it grows) or an FFileBytes (left uninitialised).
struct FArrayReadTarget
{
	TArray<uint8>& Bytes;
	void Reset() { Bytes.Reset(); }
	void Empty() { Bytes.Empty(); }
	int64 Num() const { return Bytes.Num(); }
	uint8* Resize(int64 NewNum)
	{
		// The cast fits: ReadWholeFile asks for at most Cap + 1 bytes, and Cap is no more than
		// MaxReadSizeBytes, so the largest request is 0x7fffffff.
		Bytes.SetNum(static_cast<int32>(NewNum));
		return Bytes.GetData();
	}
};

// Opens first and then checks type and size on the descriptor, so the checks hold for the very
// file being read even if the path is replaced meanwhile. On Success the target holds exactly the
// bytes read; on any other result it is empty.
template <typename TTarget>
EFileReadResult ReadWholeFile(const TCHAR* Function, TTarget OutBytes, const FString& Path, int64 MaxSizeBytes,
	EMissingFileLog MissingLog, EFileReadFlags Flags = EFileReadFlags::None)
{
	OutBytes.Reset();
	// A negative limit acts as 0, which admits only an empty file, and a limit above
	// MaxReadSizeBytes is lowered to it.
	const int64 Cap = std::clamp<int64>(MaxSizeBytes, 0, FFileHelper::MaxReadSizeBytes);
	if (Path.IsEmpty())
	{
		LogFailure(Function, TEXT("read"), Path, TEXT("empty path"));
		return EFileReadResult::NotFound;
	}
	// Never blocks: a FIFO opened for reading would wait for a writer; the type is checked once it is open.
	const bool bNoFollow = HasFlag(Flags, EFileReadFlags::NoFollowLinks);
	FScopedDescriptor File(
		open(Path.ToUtf8().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (bNoFollow ? O_NOFOLLOW : 0)));
	if (File.Descriptor < 0)
	{
		// Copied at once, because later calls, logging included, may overwrite errno.
		const int Errno = errno;
		// ENOENT also covers a missing parent folder and, when links are followed, a link whose
		// target is gone.
		if (Errno == ENOENT)
		{
			if (MissingLog == EMissingFileLog::Warn)
			{
				LogFailure(Function, TEXT("read"), Path, ErrnoText(Errno));
			}
			return EFileReadResult::NotFound;
		}
		LogFailure(Function, TEXT("read"), Path,
			bNoFollow && Errno == ELOOP ? FString(TEXT("it is a symbolic link")) : ErrnoText(Errno));
		return EFileReadResult::Failed;
	}
	struct stat Info = {};
	if (fstat(File.Descriptor, &Info) != 0)
	{
		LogFailure(Function, TEXT("read"), Path, ErrnoText(errno));
		return EFileReadResult::Failed;
	}
	if (!S_ISREG(Info.st_mode))
	{
		LogFailure(Function, TEXT("read"), Path,
			S_ISDIR(Info.st_mode) ? TEXT("it is a directory") : TEXT("it is not a regular file"));
		return EFileReadResult::Failed;
	}
	const int64 SizeBytes = static_cast<int64>(Info.st_size);
	// The count is logged as "or more" because reading stops at the first byte past the cap. Empty
	// rather than Reset, so a refused file does not leave a large allocation behind.
	const auto TooLarge = [&](int64 SeenBytes)
	{
		OutBytes.Empty();
		LogFailure(Function, TEXT("read"), Path,
			FString::Printf(TEXT("%lld bytes or more, above the limit of %lld"), static_cast<long long>(SeenBytes),
				static_cast<long long>(Cap)));
		return EFileReadResult::TooLarge;
	};
	if (SizeBytes > Cap)
	{
		return TooLarge(SizeBytes);
	}
	// One byte beyond the expected size shows a file that grew meanwhile.
	uint8* Data = OutBytes.Resize(std::min<int64>(Cap + 1, std::max<int64>(SizeBytes + 1, 1)));
	int64 Total = 0;
	// For a 10-byte file and a cap of 100 the buffer starts at 11 bytes; the read returns 10,
	// which is short and equals SizeBytes, so one call is enough. With a cap of 10, a file that
	// has grown to 11 bytes fills the buffer, and the next pass refuses it.
	for (;;)
	{
		if (Total == OutBytes.Num())
		{
			if (Total > Cap)
			{
				return TooLarge(Total);
			}
			// A file that reports size 0 starts with a 1-byte buffer, which then grows to 4098 and
			// 12292 bytes. As Total is at most Cap here, the new size is at least Total + 1, so a
			// read is not asked for zero bytes and a result of 0 can only mean the end.
			Data = OutBytes.Resize(std::min<int64>(Cap + 1, Total * 2 + FirstReadChunkBytes));
		}
		const size_t Requested = static_cast<size_t>(OutBytes.Num() - Total);
		const ssize_t Got = read(File.Descriptor, Data + Total, Requested);
		// A signal arrived before any byte was transferred; Total is unchanged, so the same
		// request is repeated.
		if (Got < 0 && errno == EINTR)
		{
			continue;
		}
		if (Got < 0)
		{
			const int Errno = errno;
			OutBytes.Empty();
			LogFailure(Function, TEXT("read"), Path, ErrnoText(Errno));
			return EFileReadResult::Failed;
		}
		if (Got == 0)
		{
			break;
		}
		Total += Got;
		// A regular file returns less than asked only at its end: once the size seen at opening has been read by
		// a short read, a further read would only return the end (a file that grew fills the request instead).
		if (static_cast<size_t>(Got) < Requested && Total == SizeBytes)
		{
			break;
		}
	}
	if (Total > Cap)
	{
		return TooLarge(Total);
	}
	// Trims the probe byte and spare room. An FFileBytes keeps its allocation and only lowers its
	// count.
	OutBytes.Resize(Total);
	return EFileReadResult::Success;
}

// With ReplaceEntry: removes a link, a special file or a multiply linked file at Native, so the new file is the
// writer's own. A directory or a plain file is left to the caller's checks.
bool ClearForeignEntry(const std::string& Native, const FString& Path, FString& OutReason)
{
	struct stat Info = {};
	// lstat looks at the entry itself, not at a link's target. When it fails there is usually
	// nothing to clear, and another cause shows up again when the caller opens the path.
	if (lstat(Native.c_str(), &Info) != 0 || S_ISDIR(Info.st_mode) || (S_ISREG(Info.st_mode) && Info.st_nlink <= 1))
	{
		return true;
	}
	// Only a multiply linked regular file needs this test: removing a symbolic link leaves the
	// file it points to alone.
	if (S_ISREG(Info.st_mode) && IFileManager::Get().IsHeldForReading(Path))
	{
		OutReason = TEXT("it is held open for reading");
		return false;
	}
	if (unlink(Native.c_str()) != 0)
	{
		OutReason = ErrnoText(errno);
		return false;
	}
	IFileManager::Get().ReportOperation(EFileOperation::Delete, Path);
	return true;
}

// The path checks before the open give precise reasons; the fstat after it judges the file
// actually opened. A failure once the old content is truncated leaves the file empty or partial,
// which is why the atomic savers write to a staged file instead.
bool WriteWholeFile(const TCHAR* Function, const uint8* Data, int64 NumBytes, const FString& Path,
	EFileWriteFlags Flags)
{
	const bool bAppend = HasFlag(Flags, EFileWriteFlags::Append);
	const TCHAR* Action = bAppend ? TEXT("append to") : TEXT("write");
	const auto Fail = [&](const FString& Reason)
	{
		LogFailure(Function, Action, Path, Reason);
		return false;
	};
	if (Path.IsEmpty())
	{
		return Fail(TEXT("empty path"));
	}
	// Null Data is accepted with zero bytes, so saving an empty array creates or empties the file.
	if (NumBytes < 0 || (NumBytes > 0 && Data == nullptr))
	{
		return Fail(TEXT("no data"));
	}
	IFileManager& Manager = IFileManager::Get();
	const std::string Native = Path.ToUtf8();
	const bool bReplaceEntry = HasFlag(Flags, EFileWriteFlags::ReplaceEntry);
	FString ClearReason;
	// Runs before the checks below because those follow links: a link to a folder or a read-only
	// file would otherwise be refused instead of replaced.
	if (bReplaceEntry && !ClearForeignEntry(Native, Path, ClearReason))
	{
		return Fail(ClearReason);
	}
	if (Manager.DirectoryExists(Path))
	{
		return Fail(TEXT("a directory is in the way"));
	}
	if (Manager.IsHeldForReading(Path))
	{
		return Fail(TEXT("it is held open for reading"));
	}
	// Judged by permission bits, so a process privileged enough to write anyway is refused too.
	if (Manager.IsReadOnly(Path))
	{
		return Fail(TEXT("it is read-only"));
	}
	PosixFile::MakeParentDirectories(Native);
	// Never blocks on a FIFO (it fails or opens, and is refused below); a replaced entry is never followed.
	const int OpenFlags =
		O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (bAppend ? O_APPEND : 0) | (bReplaceEntry ? O_NOFOLLOW : 0);
	FScopedDescriptor File(open(Native.c_str(), OpenFlags, NewFileMode));
	if (File.Descriptor < 0)
	{
		// ENXIO: a FIFO without a reader (or a device without its driver) refused by the non-blocking open.
		const int Errno = errno;
		return Fail(Errno == ENXIO ? FString(TEXT("it is not a regular file")) : ErrnoText(Errno));
	}
	struct stat Info = {};
	if (fstat(File.Descriptor, &Info) != 0)
	{
		return Fail(ErrnoText(errno));
	}
	if (!S_ISREG(Info.st_mode))
	{
		return Fail(TEXT("it is not a regular file"));
	}
	// Truncation waits until the descriptor is known to be a regular file, which is why the open
	// flags leave out O_TRUNC.
	if (!bAppend && Info.st_size > 0 && ftruncate(File.Descriptor, 0) != 0)
	{
		return Fail(ErrnoText(errno));
	}
	if (!PosixFile::WriteAll(File.Descriptor, Data, static_cast<size_t>(NumBytes)))
	{
		return Fail(ErrnoText(errno));
	}
	// Reported before the flush and the close, so an observer sees Write and then FlushFile. A
	// later failure returns false although the write has already been reported.
	FFileOperation Written;
	Written.Kind = EFileOperation::Write;
	Written.Path = Path;
	Written.Data = Data;
	Written.NumBytes = NumBytes;
	Written.bAppend = bAppend;
	Manager.ReportOperation(Written);
	if (HasFlag(Flags, EFileWriteFlags::FlushToDisk))
	{
		if (fsync(File.Descriptor) != 0)
		{
			return Fail(FString(TEXT("flush: ")) + ErrnoText(errno));
		}
		Manager.ReportOperation(EFileOperation::FlushFile, Path);
	}
	// Closed explicitly because some file systems report a late write error only here, and a
	// destructor could not return it.
	if (!File.Close())
	{
		return Fail(FString(TEXT("close: ")) + ErrnoText(errno));
	}
	return true;
}

// Path "a.json" is written as "a.json.writing" in the same folder, so the move is a rename. The
// data is flushed before the rename, so the name cannot reach the disk ahead of its content, and
// the folder is flushed last to make the rename itself durable. If only that last flush fails, the
// result is false although Path already has the new content.
bool ReplaceThroughStagedFile(const TCHAR* Function, const uint8* Data, int64 NumBytes, const FString& Path,
	bool bRetryMove)
{
	const FString Staged = Path + FFileHelper::StagedSuffix;
	IFileManager& Manager = IFileManager::Get();
	return WriteWholeFile(Function, Data, NumBytes, Staged,
			   EFileWriteFlags::FlushToDisk | EFileWriteFlags::ReplaceEntry)
		&& Manager.Move(Path, Staged,
			EMoveFlags::Replace | EMoveFlags::EvenIfReadOnly | (bRetryMove ? EMoveFlags::Retry : EMoveFlags::None))
		&& Manager.FlushDirectoryToDisk(FPaths::GetPath(Path));
}
} // namespace

bool FFileHelper::LoadFileToArray(TArray<uint8>& OutBytes, const FString& Path)
{
	return ReadWholeFile(TEXT("FFileHelper::LoadFileToArray"), FArrayReadTarget{OutBytes}, Path, MaxReadSizeBytes,
			   EMissingFileLog::Warn)
		== EFileReadResult::Success;
}

bool FFileHelper::LoadFileToArrayCapped(TArray<uint8>& OutBytes, const FString& Path, int64 MaxSizeBytes,
	EFileReadResult* OutResult, EFileReadFlags Flags)
{
	const EFileReadResult Result = ReadWholeFile(TEXT("FFileHelper::LoadFileToArrayCapped"), FArrayReadTarget{OutBytes},
		Path, MaxSizeBytes, EMissingFileLog::Quiet, Flags);
	// Set on success as well, so a caller may look at the result alone.
	if (OutResult != nullptr)
	{
		*OutResult = Result;
	}
	return Result == EFileReadResult::Success;
}

bool FFileHelper::LoadFileToBufferCapped(FFileBytes& OutBytes, const FString& Path, int64 MaxSizeBytes,
	EFileReadResult* OutResult, EFileReadFlags Flags)
{
	const EFileReadResult Result = ReadWholeFile(TEXT("FFileHelper::LoadFileToBufferCapped"),
		FBufferReadTarget{OutBytes}, Path, MaxSizeBytes, EMissingFileLog::Quiet, Flags);
	if (OutResult != nullptr)
	{
		*OutResult = Result;
	}
	return Result == EFileReadResult::Success;
}

bool FFileHelper::LoadFileToString(FString& OutText, const FString& Path)
{
	// The raw bytes and the decoded text exist side by side until return, so a large file briefly
	// needs memory for both.
	TArray<uint8> Bytes;
	if (ReadWholeFile(TEXT("FFileHelper::LoadFileToString"), FArrayReadTarget{Bytes}, Path, MaxReadSizeBytes,
			EMissingFileLog::Warn)
		!= EFileReadResult::Success)
	{
		OutText.Empty();
		return false;
	}
	OutText = BufferToString(Bytes.GetData(), Bytes.Num());
	return true;
}

bool FFileHelper::LoadFileToStringCapped(FString& OutText, const FString& Path, int64 MaxSizeBytes,
	EFileReadResult* OutResult, EFileReadFlags Flags)
{
	TArray<uint8> Bytes;
	const EFileReadResult Result = ReadWholeFile(TEXT("FFileHelper::LoadFileToStringCapped"), FArrayReadTarget{Bytes},
		Path, MaxSizeBytes, EMissingFileLog::Quiet, Flags);
	if (OutResult != nullptr)
	{
		*OutResult = Result;
	}
	if (Result != EFileReadResult::Success)
	{
		OutText.Empty();
		return false;
	}
	OutText = BufferToString(Bytes.GetData(), Bytes.Num());
	return true;
}

// The three marks start with different bytes, so the order of the tests does not matter. The mark
// is not part of the text: EF BB BF 41 gives "A", and a file holding only a mark gives an empty
// string.
FString FFileHelper::BufferToString(const uint8* Data, int64 NumBytes)
{
	if (Data == nullptr || NumBytes <= 0)
	{
		return FString();
	}
	if (StartsWith(Data, NumBytes, Utf8Bom, sizeof(Utf8Bom)))
	{
		return FString::FromUtf8(std::string_view(reinterpret_cast<const char*>(Data) + sizeof(Utf8Bom),
			static_cast<size_t>(NumBytes) - sizeof(Utf8Bom)));
	}
	if (StartsWith(Data, NumBytes, Utf16LeBom, sizeof(Utf16LeBom)))
	{
		return DecodeUtf16(Data + sizeof(Utf16LeBom), NumBytes - static_cast<int64>(sizeof(Utf16LeBom)), false);
	}
	if (StartsWith(Data, NumBytes, Utf16BeBom, sizeof(Utf16BeBom)))
	{
		return DecodeUtf16(Data + sizeof(Utf16BeBom), NumBytes - static_cast<int64>(sizeof(Utf16BeBom)), true);
	}
	return FString::FromUtf8(std::string_view(reinterpret_cast<const char*>(Data), static_cast<size_t>(NumBytes)));
}

TArray<uint8> FFileHelper::EncodeString(const FString& Text, EEncodingOptions Encoding)
{
	TArray<uint8> Bytes;
	if (Encoding == EEncodingOptions::ForceUTF8WithoutBOM)
	{
		const std::string Utf8 = Text.ToUtf8();
		Bytes.Append(reinterpret_cast<const uint8*>(Utf8.data()), static_cast<int32>(Utf8.size()));
		return Bytes;
	}
	// True for empty text as well, which therefore encodes to no bytes and no mark.
	const bool bAllAscii = std::all_of(Text.begin(), Text.end(), [](TCHAR Unit) { return Unit < FirstNonAsciiUnit; });
	if (bAllAscii)
	{
		Bytes.Reserve(Text.Len());
		for (const TCHAR Unit : Text)
		{
			Bytes.Add(static_cast<uint8>(Unit));
		}
		return Bytes;
	}
	// Two bytes for the mark and two per unit: a lone U+00E9 becomes FF FE E9 00. The low byte
	// goes first to agree with the mark, which is how BufferToString recognises the order.
	Bytes.Reserve(static_cast<int32>(sizeof(Utf16LeBom)) + Text.Len() * 2);
	Bytes.Append(Utf16LeBom, static_cast<int32>(sizeof(Utf16LeBom)));
	for (const TCHAR Unit : Text)
	{
		Bytes.Add(static_cast<uint8>(Unit & 0xFF));
		Bytes.Add(static_cast<uint8>(Unit >> 8));
	}
	return Bytes;
}

bool FFileHelper::SaveArrayToFile(const TArray<uint8>& Bytes, const FString& Path, EFileWriteFlags Flags)
{
	return WriteWholeFile(TEXT("FFileHelper::SaveArrayToFile"), Bytes.GetData(), Bytes.Num(), Path, Flags);
}

bool FFileHelper::SaveBytesToFile(const uint8* Data, int64 NumBytes, const FString& Path, EFileWriteFlags Flags)
{
	return WriteWholeFile(TEXT("FFileHelper::SaveBytesToFile"), Data, NumBytes, Path, Flags);
}

bool FFileHelper::SaveStringToFile(const FString& Text, const FString& Path, EEncodingOptions Encoding,
	EFileWriteFlags Flags)
{
	const TArray<uint8> Bytes = EncodeString(Text, Encoding);
	return WriteWholeFile(TEXT("FFileHelper::SaveStringToFile"), Bytes.GetData(), Bytes.Num(), Path, Flags);
}

bool FFileHelper::AppendStringToFile(const FString& Text, const FString& Path)
{
	const TArray<uint8> Bytes = EncodeString(Text, EEncodingOptions::ForceUTF8WithoutBOM);
	return WriteWholeFile(TEXT("FFileHelper::AppendStringToFile"), Bytes.GetData(), Bytes.Num(), Path,
		EFileWriteFlags::Append);
}

// The write step logs under the name given here, while a failed move or folder flush is logged by
// IFileManager under its own name.
bool FFileHelper::SaveArrayToFileAtomic(const TArray<uint8>& Bytes, const FString& Path, bool bRetryMove)
{
	return ReplaceThroughStagedFile(TEXT("FFileHelper::SaveArrayToFileAtomic"), Bytes.GetData(), Bytes.Num(), Path,
		bRetryMove);
}

bool FFileHelper::SaveStringToFileAtomic(const FString& Text, const FString& Path, EEncodingOptions Encoding,
	bool bRetryMove)
{
	const TArray<uint8> Bytes = EncodeString(Text, Encoding);
	return ReplaceThroughStagedFile(TEXT("FFileHelper::SaveStringToFileAtomic"), Bytes.GetData(), Bytes.Num(), Path,
		bRetryMove);
}
