#pragma once

// Disk helpers shared by the benchmarks that measure saves: a fresh folder on the build's disk and the bare
// durable write that a save is compared with.

#include "Core/Array.h"
#include "Core/CoreTypes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// A fresh folder in the system temporary folder (the same disk as the build), removed at the end.
class FBenchFolder
{
public:
	explicit FBenchFolder(const char* Prefix)
	{
		const char* Root = std::getenv("TMPDIR");
		std::string Template = std::string(Root != nullptr && *Root != '\0' ? Root : "/tmp") + "/" + Prefix + "-XXXXXX";
		if (mkdtemp(Template.data()) != nullptr)
		{
			Path = Template;
		}
	}
	~FBenchFolder()
	{
		std::error_code Ignored;
		std::filesystem::remove_all(Path, Ignored);
	}
	FBenchFolder(const FBenchFolder&) = delete;
	FBenchFolder& operator=(const FBenchFolder&) = delete;

	std::string Path;
};

// write + fsync + rename + folder fsync of Bytes over Folder/bare.kvs: the least a durable save can cost.
inline bool BareDurableWrite(const std::string& Folder, const TArray<uint8>& Bytes)
{
	const std::string Staged = Folder + "/bare.kvs.writing";
	const int File = open(Staged.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	if (File < 0)
	{
		return false;
	}
	int64 Written = 0;
	while (Written < Bytes.Num())
	{
		const ssize_t Step = write(File, Bytes.GetData() + Written, static_cast<size_t>(Bytes.Num() - Written));
		if (Step <= 0)
		{
			close(File);
			return false;
		}
		Written += Step;
	}
	const bool bSynced = fsync(File) == 0;
	const bool bClosed = close(File) == 0;
	if (!bSynced || !bClosed || std::rename(Staged.c_str(), (Folder + "/bare.kvs").c_str()) != 0)
	{
		return false;
	}
	const int Directory = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	const bool bFolderSynced = Directory >= 0 && fsync(Directory) == 0;
	if (Directory >= 0)
	{
		close(Directory);
	}
	return bFolderSynced;
}
