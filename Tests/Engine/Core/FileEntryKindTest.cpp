#include "Core/ExclusiveFileLock.h"
#include "Core/FileHelper.h"
#include "Core/FileManager.h"

#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

// What the file layer does when the entry at a path is not a plain file of its own: a FIFO (which would block an
// ordinary open), a symbolic link or a second hard link to a file elsewhere, or a directory. Nothing may block,
// nothing may be written or emptied through the entry, and every refusal is a false with one warning.

namespace
{
enum class EEntry
{
	Fifo,
	SymbolicLink,
	HardLink,
	Directory,
};

enum class EAccess
{
	Read,           // LoadFileToArrayCapped, links followed
	ReadNoFollow,   // LoadFileToArrayCapped with NoFollowLinks
	ReadBuffer,     // LoadFileToBufferCapped with NoFollowLinks, as the snapshots are read
	WriteInPlace,   // SaveBytesToFile without flags
	WriteReplacing, // SaveBytesToFile with ReplaceEntry
	WriteAtomic,    // SaveArrayToFileAtomic, whose staged file is the obstructed entry
	Lock,           // FExclusiveFileLock::Acquire
};

struct FEntryCase
{
	const char* Name;
	EEntry Entry;
	EAccess Access;
	bool bSucceeds;
	bool bEntryReplacedByAPlainFile; // afterwards a regular file of one link stands at the path
};

const FEntryCase EntryCases[] = {
	{"FifoRead", EEntry::Fifo, EAccess::Read, false, false},
	{"FifoReadNoFollow", EEntry::Fifo, EAccess::ReadNoFollow, false, false},
	{"FifoReadBuffer", EEntry::Fifo, EAccess::ReadBuffer, false, false},
	{"FifoWriteInPlace", EEntry::Fifo, EAccess::WriteInPlace, false, false},
	{"FifoWriteReplacing", EEntry::Fifo, EAccess::WriteReplacing, true, true},
	{"FifoLock", EEntry::Fifo, EAccess::Lock, false, false},
	{"LinkReadFollows", EEntry::SymbolicLink, EAccess::Read, true, false},
	{"LinkReadNoFollow", EEntry::SymbolicLink, EAccess::ReadNoFollow, false, false},
	{"LinkReadBuffer", EEntry::SymbolicLink, EAccess::ReadBuffer, false, false},
	{"DirectoryReadBuffer", EEntry::Directory, EAccess::ReadBuffer, false, false},
	{"LinkWriteReplacing", EEntry::SymbolicLink, EAccess::WriteReplacing, true, true},
	{"LinkAtTheStagedPathOfAnAtomicWrite", EEntry::SymbolicLink, EAccess::WriteAtomic, true, false},
	{"LinkLock", EEntry::SymbolicLink, EAccess::Lock, false, false},
	{"HardLinkWriteReplacing", EEntry::HardLink, EAccess::WriteReplacing, true, true},
	{"HardLinkLock", EEntry::HardLink, EAccess::Lock, false, false},
	{"DirectoryWriteReplacing", EEntry::Directory, EAccess::WriteReplacing, false, false},
	{"DirectoryAtTheStagedPathOfAnAtomicWrite", EEntry::Directory, EAccess::WriteAtomic, false, false},
	{"DirectoryLock", EEntry::Directory, EAccess::Lock, false, false},
};

std::string ReadNative(const std::string& Path)
{
	std::ifstream In(Path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

class FFileEntryKindTest : public testing::TestWithParam<FEntryCase>
{
protected:
	void SetUp() override { ASSERT_TRUE(Temp.IsValid()); }

	FTempDirectory Temp;
};

TEST_P(FFileEntryKindTest, NeverBlocksAndNeverWritesThroughTheEntry)
{
	const FEntryCase& Case = GetParam();
	const std::string Root = Temp.Path().ToUtf8();
	const std::string Victim = Root + "/outside.bin";
	const std::string VictimBytes = "the player's other file";
	{
		std::ofstream Out(Victim, std::ios::binary);
		Out << VictimBytes;
	}
	// The atomic writer's obstructed entry is its staged file; every other access meets it at the path itself.
	const std::string Target = Root + "/entry";
	const std::string Entry = Case.Access == EAccess::WriteAtomic ? Target + ".writing" : Target;
	switch (Case.Entry)
	{
		case EEntry::Fifo:
			ASSERT_EQ(mkfifo(Entry.c_str(), 0644), 0);
			break;
		case EEntry::SymbolicLink:
			ASSERT_EQ(symlink(Victim.c_str(), Entry.c_str()), 0);
			break;
		case EEntry::HardLink:
			ASSERT_EQ(link(Victim.c_str(), Entry.c_str()), 0);
			break;
		case EEntry::Directory:
			ASSERT_EQ(mkdir(Entry.c_str(), 0755), 0);
			break;
	}

	const FString Path = FString::FromUtf8(Target);
	const TArray<uint8> NewBytes = {'n', 'e', 'w'};
	FLogCapture Log;
	bool bSucceeded = false;
	TArray<uint8> Read;
	FFileBytes ReadBuffer;
	FExclusiveFileLock Lock;
	switch (Case.Access)
	{
		case EAccess::Read:
			bSucceeded = FFileHelper::LoadFileToArrayCapped(Read, Path, 1024);
			break;
		case EAccess::ReadNoFollow:
			bSucceeded = FFileHelper::LoadFileToArrayCapped(Read, Path, 1024, nullptr, EFileReadFlags::NoFollowLinks);
			break;
		case EAccess::ReadBuffer:
			bSucceeded =
				FFileHelper::LoadFileToBufferCapped(ReadBuffer, Path, 1024, nullptr, EFileReadFlags::NoFollowLinks);
			break;
		case EAccess::WriteInPlace:
			bSucceeded = FFileHelper::SaveBytesToFile(NewBytes.GetData(), NewBytes.Num(), Path);
			break;
		case EAccess::WriteReplacing:
			bSucceeded =
				FFileHelper::SaveBytesToFile(NewBytes.GetData(), NewBytes.Num(), Path, EFileWriteFlags::ReplaceEntry);
			break;
		case EAccess::WriteAtomic:
			bSucceeded = FFileHelper::SaveArrayToFileAtomic(NewBytes, Path);
			break;
		case EAccess::Lock:
			bSucceeded = Lock.Acquire(Path);
			break;
	}
	EXPECT_EQ(bSucceeded, Case.bSucceeds);
	EXPECT_EQ(Log.Warnings().Num(), Case.bSucceeds ? 0 : 1);
	EXPECT_EQ(ReadNative(Victim), VictimBytes);

	struct stat Info = {};
	ASSERT_EQ(lstat(Entry.c_str(), &Info), Case.bSucceeds && Case.Access == EAccess::WriteAtomic ? -1 : 0);
	if (Case.bEntryReplacedByAPlainFile)
	{
		EXPECT_TRUE(S_ISREG(Info.st_mode));
		EXPECT_EQ(Info.st_nlink, 1u);
	}
	if (Case.bSucceeds && Case.Access != EAccess::Read && Case.Access != EAccess::ReadBuffer)
	{
		EXPECT_EQ(ReadNative(Target), "new");
	}
	if (Case.Access == EAccess::Read && Case.bSucceeds)
	{
		EXPECT_EQ(Read.Num(), static_cast<int32>(VictimBytes.size()));
	}
}

INSTANTIATE_TEST_SUITE_P(Table, FFileEntryKindTest, testing::ValuesIn(EntryCases),
	[](const testing::TestParamInfo<FEntryCase>& Info) { return std::string(Info.param.Name); });

// Every folder the durable make creates has its parent flushed, once, and an existing folder costs nothing.
TEST(FFileManagerDurableFolder, FlushesTheParentOfEveryCreatedFolderOnce)
{
	FTempDirectory Temp;
	ASSERT_TRUE(Temp.IsValid());
	IFileManager& Files = IFileManager::Get();
	std::vector<std::string> Made;
	std::vector<std::string> Flushed;
	Files.SetOperationObserver(
		[&](const FFileOperation& Operation)
		{
			if (Operation.Kind == EFileOperation::MakeDirectory)
			{
				Made.push_back(Operation.Path.ToUtf8());
			}
			else if (Operation.Kind == EFileOperation::FlushDirectory)
			{
				Flushed.push_back(Operation.Path.ToUtf8());
			}
		});
	const std::string Root = Temp.Path().ToUtf8();
	EXPECT_TRUE(Files.MakeDirectoryDurable(FString::FromUtf8(Root + "/Saves/Cases/first/")));
	const bool bAgain = Files.MakeDirectoryDurable(FString::FromUtf8(Root + "/Saves/Cases/first"));
	EXPECT_TRUE(Files.MakeDirectoryDurable(FString::FromUtf8(Root + "/Saves/Cases/second")));
	Files.SetOperationObserver({});

	EXPECT_TRUE(bAgain);
	EXPECT_EQ(Made,
		(std::vector<std::string>{Root + "/Saves", Root + "/Saves/Cases", Root + "/Saves/Cases/first",
			Root + "/Saves/Cases/second"}));
	EXPECT_EQ(Flushed, (std::vector<std::string>{Root, Root + "/Saves", Root + "/Saves/Cases", Root + "/Saves/Cases"}));
	EXPECT_TRUE(Files.DirectoryExists(FString::FromUtf8(Root + "/Saves/Cases/second")));

	// A file in the way is refused, not replaced.
	std::ofstream(Root + "/plain") << "x";
	FLogCapture Log;
	EXPECT_FALSE(Files.MakeDirectoryDurable(FString::FromUtf8(Root + "/plain/below")));
	EXPECT_EQ(Log.Warnings().Num(), 1);
	EXPECT_EQ(ReadNative(Root + "/plain"), "x");
}
} // namespace
