#pragma once

// FFileHelper: whole-file reads and writes of bytes and text through IFileManager::Get().
// Text reads detect a UTF-8, UTF-16LE or UTF-16BE byte-order mark and otherwise decode UTF-8 (invalid
// sequences become U+FFFD). Text writes use one of two encodings (EEncodingOptions). Writers create missing
// parent folders, write in place and refuse a directory, a read-only file or a held file at the path.
// Only regular files are read or written: a FIFO, socket or device at the path is refused after opening it
// without blocking, so a hostile folder can never stall the caller.
// Every failure returns false and logs one LogCore warning naming the path and the cause; a short write fails.
// One exception: the capped reads do not log a missing file. They report it as NotFound, and the caller, which
// knows whether the file is normally absent (a first start has no preferences yet), decides what to log.

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/String.h"

#include <memory>

enum class EEncodingOptions : uint8
{
	AutoDetect,          // one byte per unit when every unit is below 128, else UTF-16LE with a byte-order mark
	ForceUTF8WithoutBOM, // UTF-8, no byte-order mark; unpaired surrogates become U+FFFD
};

enum class EFileWriteFlags : uint8
{
	None = 0,
	Append = 1 << 0,      // add to the end of the file (created when missing) instead of replacing it
	FlushToDisk = 1 << 1, // fsync the file before returning
	// The entry at the path is the writer's own: a symbolic link, a special file or a file with other hard links
	// there is removed and a new file created, so the write never lands outside the folder. A directory still
	// refuses (it is never removed). Staged files are written this way.
	ReplaceEntry = 1 << 2,
};

constexpr EFileWriteFlags operator|(EFileWriteFlags A, EFileWriteFlags B)
{
	return static_cast<EFileWriteFlags>(static_cast<uint8>(A) | static_cast<uint8>(B));
}
constexpr bool HasFlag(EFileWriteFlags Flags, EFileWriteFlags Flag)
{
	return (static_cast<uint8>(Flags) & static_cast<uint8>(Flag)) != 0;
}

enum class EFileReadFlags : uint8
{
	None = 0,
	NoFollowLinks = 1 << 0, // a symbolic link at the path is refused instead of read through
};

constexpr bool HasFlag(EFileReadFlags Flags, EFileReadFlags Flag)
{
	return (static_cast<uint8>(Flags) & static_cast<uint8>(Flag)) != 0;
}

// Why a capped read refused (the plain reads only say false).
enum class EFileReadResult : uint8
{
	Success,
	NotFound, // nothing at the path
	TooLarge, // larger than the cap; nothing was read
	Failed,   // a directory at the path, or the open or a read failed
};

// A whole file's bytes read by FFileHelper::LoadFileToBufferCapped, in one allocation that is never cleared
// first: the read fills it. Empty until a read succeeds.
class FFileBytes
{
public:
	const uint8* GetData() const { return Data.get(); }
	int64 Num() const { return NumBytes; }
	bool IsEmpty() const { return NumBytes == 0; }
	void Empty()
	{
		Data.reset();
		NumBytes = 0;
		Capacity = 0;
	}

private:
	friend struct FBufferReadTarget;
	std::unique_ptr<uint8[]> Data;
	int64 NumBytes = 0;
	int64 Capacity = 0;
};

struct FFileHelper
{
	// The largest file any read accepts (TArray counts in int32).
	static constexpr int64 MaxReadSizeBytes = 0x7ffffffe; // one below the int32 limit, so the growth check fits
	// Suffix of the staged file the atomic writers write before moving it over the target.
	static constexpr const TCHAR* StagedSuffix = TEXT(".writing");

	// Whole file into OutBytes; OutBytes is emptied on failure.
	[[nodiscard]] static bool LoadFileToArray(TArray<uint8>& OutBytes, const FString& Path);
	// Same, but a file larger than MaxSizeBytes is refused from its size, before any byte is read (and a file
	// that grows past the cap while being read is refused too). OutResult, when given, says why. A missing file
	// logs nothing (NotFound); every other refusal logs as the plain reads do.
	[[nodiscard]] static bool LoadFileToArrayCapped(TArray<uint8>& OutBytes, const FString& Path, int64 MaxSizeBytes,
		EFileReadResult* OutResult = nullptr, EFileReadFlags Flags = EFileReadFlags::None);

	// LoadFileToArrayCapped into an FFileBytes: the same checks, results and log lines, without clearing the
	// memory first (whole snapshots are read this way).
	[[nodiscard]] static bool LoadFileToBufferCapped(FFileBytes& OutBytes, const FString& Path, int64 MaxSizeBytes,
		EFileReadResult* OutResult = nullptr, EFileReadFlags Flags = EFileReadFlags::None);

	// Whole file decoded as text (see the conventions above); OutText is emptied on failure.
	[[nodiscard]] static bool LoadFileToString(FString& OutText, const FString& Path);
	[[nodiscard]] static bool LoadFileToStringCapped(FString& OutText, const FString& Path, int64 MaxSizeBytes,
		EFileReadResult* OutResult = nullptr, EFileReadFlags Flags = EFileReadFlags::None);
	// Decodes bytes as text the way LoadFileToString does. An odd last byte of UTF-16 becomes U+FFFD.
	static FString BufferToString(const uint8* Data, int64 NumBytes);

	// The bytes SaveStringToFile writes for Text.
	static TArray<uint8> EncodeString(const FString& Text, EEncodingOptions Encoding);

	// Writes Bytes to Path. Without Append the file is replaced in place (a failure part-way leaves a partial file;
	// stage through the atomic writers when that matters).
	[[nodiscard]] static bool SaveArrayToFile(const TArray<uint8>& Bytes, const FString& Path,
		EFileWriteFlags Flags = EFileWriteFlags::None);
	[[nodiscard]] static bool SaveBytesToFile(const uint8* Data, int64 NumBytes, const FString& Path,
		EFileWriteFlags Flags = EFileWriteFlags::None);
	// Writes EncodeString(Text, Encoding). With Append the encoding looks at Text alone, so AutoDetect would put a
	// byte-order mark mid-file for non-ASCII text: appenders use ForceUTF8WithoutBOM (AppendStringToFile).
	[[nodiscard]] static bool SaveStringToFile(const FString& Text, const FString& Path,
		EEncodingOptions Encoding = EEncodingOptions::AutoDetect, EFileWriteFlags Flags = EFileWriteFlags::None);
	// Appends Text as UTF-8 without byte-order mark.
	[[nodiscard]] static bool AppendStringToFile(const FString& Text, const FString& Path);

	// Staged replacement: writes Path + StagedSuffix (as ReplaceEntry) and flushes it to disk, moves it over Path (replacing it,
	// also when read-only; retrying only with bRetryMove), then flushes Path's folder. A failed write or move
	// leaves Path as it was (the staged file may remain and is overwritten next time).
	[[nodiscard]] static bool SaveArrayToFileAtomic(const TArray<uint8>& Bytes, const FString& Path,
		bool bRetryMove = false);
	[[nodiscard]] static bool SaveStringToFileAtomic(const FString& Text, const FString& Path,
		EEncodingOptions Encoding = EEncodingOptions::ForceUTF8WithoutBOM, bool bRetryMove = false);
};
