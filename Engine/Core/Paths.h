#pragma once

// FPaths: path text helpers and the project's folders. Paths use "/"; folder results end with "/".
// The project folder is the one above the executable's "bin/" folder; its "Saved/" folder holds logs and saves.

#include "Core/CoreTypes.h"
#include "Core/String.h"

#include <initializer_list>

struct FPaths
{
	// Joins the parts with one "/" at each junction: no "/" is added when the left part already ends in a
	// separator ("/" or "\"), and a leading "/" of the right part is dropped then. Empty parts are skipped.
	static FString Combine(const FString& A, const FString& B);
	static FString Combine(std::initializer_list<FString> Parts);
	template <typename... MoreTypes>
	static FString Combine(const FString& A, const FString& B, const FString& C, const MoreTypes&... More)
	{
		return Combine({A, B, C, FString(More)...});
	}

	// The project folder, ending with "/": the parent of the executable's folder when that folder is named
	// "bin", else the executable's folder itself (read from /proc/self/exe), unless overridden.
	static FString ProjectDir();
	// ProjectDir() + "Saved/".
	static FString ProjectSavedDir();
	// The project folder that ProjectDir derives from an executable path.
	static FString ProjectDirForExecutable(const FString& ExecutablePath);
	// Makes ProjectDir return Dir (a "/" is appended when missing); empty goes back to the executable's.
	static void SetProjectDirOverride(const FString& Dir);

	// Path made absolute against the current working folder (or BasePath), with "//", "." and ".." collapsed
	// (".." above the root stays at the root). A trailing "/" is kept.
	static FString ConvertRelativePathToFull(const FString& Path);
	static FString ConvertRelativePathToFull(const FString& BasePath, const FString& Path);
	static bool IsRelative(const FString& Path);

	// The folder part without its last "/" ("a/b/c.txt" -> "a/b"; "c.txt" -> ""; "/c.txt" -> "/").
	static FString GetPath(const FString& Path);
	// The part after the last "/" ("a/b/c.txt" -> "c.txt").
	static FString GetCleanFilename(const FString& Path);
	// The clean file name without its extension ("a/b.tar.gz" -> "b.tar").
	static FString GetBaseFilename(const FString& Path);
	// The text after the clean file name's last ".", with the dot when bIncludeDot; "" when there is none.
	static FString GetExtension(const FString& Path, bool bIncludeDot = false);

	// IFileManager::Get().FileExists / DirectoryExists.
	static bool FileExists(const FString& Path);
	static bool DirectoryExists(const FString& Path);
};
