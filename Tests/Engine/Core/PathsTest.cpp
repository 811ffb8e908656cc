/*
 * Pins the path helpers: joining parts, splitting a path into folder, name and extension, making a
 * path absolute, and finding the project folder. Most tests run a table of literal paths and
 * compare the exact text, including whether a trailing slash stays. The last test also uses the
 * running executable and a project folder override that is held between calls, so it has to
 * restore the default before it ends.
 */
#include "Core/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
TEST(FPathsCombine, JoinsWithOneSeparator)
{
	struct FCombineCase
	{
		const TCHAR* A;
		const TCHAR* B;
		const TCHAR* Expected;
	};
	const FCombineCase Cases[] = {
		{TEXT("Saved"), TEXT("SaveGames"), TEXT("Saved/SaveGames")},
		{TEXT("Saved/"), TEXT("SaveGames"), TEXT("Saved/SaveGames")},
		{TEXT("Saved/"), TEXT("/SaveGames"), TEXT("Saved/SaveGames")},
		{TEXT("Saved"), TEXT("/SaveGames"), TEXT("Saved/SaveGames")},
		{TEXT("C:\\Local\\"), TEXT("Korvanthel"), TEXT("C:\\Local\\Korvanthel")},
		{TEXT("/"), TEXT("tmp"), TEXT("/tmp")},
		{TEXT(""), TEXT("Player"), TEXT("Player")},
		{TEXT("Player"), TEXT(""), TEXT("Player")},
		{TEXT("/root/Saved/"), TEXT("Reports/"), TEXT("/root/Saved/Reports/")},
	};
	for (const FCombineCase& Case : Cases)
	{
		SCOPED_TRACE(FString(Case.A).ToUtf8() + " + " + FString(Case.B).ToUtf8());
		EXPECT_EQ(FPaths::Combine(Case.A, Case.B).GetStdString(), std::u16string(Case.Expected));
	}
	const FString Joined = FPaths::Combine(TEXT("/save"), TEXT("Korvanthel/Saved/"), TEXT("SaveGames"), TEXT("Player"));
	EXPECT_EQ(Joined.GetStdString(), u"/save/Korvanthel/Saved/SaveGames/Player");
}

TEST(FPathsParts, SplitsFolderNameAndExtension)
{
	struct FPartsCase
	{
		const TCHAR* Path;
		const TCHAR* Folder;
		const TCHAR* Clean;
		const TCHAR* Base;
		const TCHAR* Extension;
	};
	// Only the last dot of the file name splits off an extension, so current.kvs.writing has the
	// base current.kvs. A dot in a folder name does not count, as a.d/profile shows. A path that
	// ends in a slash has an empty file name, and a file directly under the root keeps / as its
	// folder.
	const FPartsCase Cases[] = {
		{TEXT("/save/Reports/run.json"), TEXT("/save/Reports"), TEXT("run.json"), TEXT("run"), TEXT("json")},
		{TEXT("current.kvs.writing"), TEXT(""), TEXT("current.kvs.writing"), TEXT("current.kvs"), TEXT("writing")},
		{TEXT("/commit.epoch"), TEXT("/"), TEXT("commit.epoch"), TEXT("commit"), TEXT("epoch")},
		{TEXT("a/b/"), TEXT("a/b"), TEXT(""), TEXT(""), TEXT("")},
		{TEXT("a.d/profile"), TEXT("a.d"), TEXT("profile"), TEXT("profile"), TEXT("")},
		{TEXT(""), TEXT(""), TEXT(""), TEXT(""), TEXT("")},
	};
	for (const FPartsCase& Case : Cases)
	{
		SCOPED_TRACE(FString(Case.Path).ToUtf8());
		EXPECT_EQ(FPaths::GetPath(Case.Path).GetStdString(), std::u16string(Case.Folder));
		EXPECT_EQ(FPaths::GetCleanFilename(Case.Path).GetStdString(), std::u16string(Case.Clean));
		EXPECT_EQ(FPaths::GetBaseFilename(Case.Path).GetStdString(), std::u16string(Case.Base));
		EXPECT_EQ(FPaths::GetExtension(Case.Path).GetStdString(), std::u16string(Case.Extension));
	}
	// The second argument keeps the dot in front of the extension.
	EXPECT_EQ(FPaths::GetExtension(TEXT("run.json"), true).GetStdString(), u".json");
}

TEST(FPathsFull, MakesAbsoluteAndCollapsesDots)
{
	struct FFullCase
	{
		const TCHAR* Base;
		const TCHAR* Path;
		const TCHAR* Expected;
	};
	// An absolute path ignores the base. Steps above the root stop there, so /work with ../../..
	// gives /. A trailing slash survives, and an empty path gives the base with a slash added.
	const FFullCase Cases[] = {
		{TEXT("/work/game"), TEXT("Saved"), TEXT("/work/game/Saved")},
		{TEXT("/work/game/"), TEXT("./Saved//SaveGames/"), TEXT("/work/game/Saved/SaveGames/")},
		{TEXT("/work/game"), TEXT("../other/./x"), TEXT("/work/other/x")},
		{TEXT("/work"), TEXT("../../.."), TEXT("/")},
		{TEXT("/work"), TEXT("/abs/./path/../file"), TEXT("/abs/file")},
		{TEXT("/work"), TEXT(""), TEXT("/work/")},
	};
	for (const FFullCase& Case : Cases)
	{
		SCOPED_TRACE(FString(Case.Path).ToUtf8());
		const FString Full = FPaths::ConvertRelativePathToFull(Case.Base, Case.Path);
		EXPECT_EQ(Full.GetStdString(), std::u16string(Case.Expected));
	}
	// Without a base the process's working folder is used. The expected value is normalised as
	// text only, so the folder a need not exist.
	const FString FromWorkingFolder = FPaths::ConvertRelativePathToFull(TEXT("a/../b"));
	EXPECT_EQ(FromWorkingFolder.ToUtf8(), (std::filesystem::current_path() / "b").lexically_normal().string());
	EXPECT_TRUE(FPaths::IsRelative(TEXT("Saved")));
	EXPECT_FALSE(FPaths::IsRelative(TEXT("/Saved")));
}

TEST(FPathsProject, ProjectFolderIsAboveTheExecutablesBinFolder)
{
	struct FExeCase
	{
		const TCHAR* Executable;
		const TCHAR* Expected;
	};
	// The last folder is dropped only when its whole name is bin; /opt/binary stays, and a program
	// elsewhere uses its own folder. Every result ends in a slash, which lets callers append a
	// name directly.
	const FExeCase Cases[] = {
		{TEXT("/opt/korvanthel/build/bin/Korvanthel"), TEXT("/opt/korvanthel/build/")},
		{TEXT("/bin/Korvanthel"), TEXT("/")},
		{TEXT("/opt/tools/KVDriver"), TEXT("/opt/tools/")},
		{TEXT("/opt/binary/Korvanthel"), TEXT("/opt/binary/")},
	};
	for (const FExeCase& Case : Cases)
	{
		SCOPED_TRACE(FString(Case.Executable).ToUtf8());
		EXPECT_EQ(FPaths::ProjectDirForExecutable(Case.Executable).GetStdString(), std::u16string(Case.Expected));
	}

	// This test program lives in the build's bin/ folder too.
	const std::filesystem::path Executable = std::filesystem::read_symlink("/proc/self/exe");
	// This goes through the same helper as the table above, so it shows only that ProjectDir
	// starts from the running executable. The link read for it exists on Linux.
	const FString Expected = FPaths::ProjectDirForExecutable(FString::FromUtf8(Executable.string()));
	EXPECT_EQ(FPaths::ProjectDir(), Expected);
	EXPECT_EQ(FPaths::ProjectSavedDir(), Expected + TEXT("Saved/"));

	// The override is given without a trailing slash and must come back with one.
	FPaths::SetProjectDirOverride(TEXT("/tmp/project"));
	EXPECT_EQ(FPaths::ProjectDir().GetStdString(), u"/tmp/project/");
	EXPECT_EQ(FPaths::ProjectSavedDir().GetStdString(), u"/tmp/project/Saved/");
	// An empty override brings back the default. Without this call, later tests in the same
	// process would still see /tmp/project.
	FPaths::SetProjectDirOverride(FString());
	EXPECT_EQ(FPaths::ProjectDir(), Expected);
}
} // namespace
