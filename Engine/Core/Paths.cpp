/*
 * Joins, splits and normalises slash-separated paths as text, and works out the project directory.
 * That directory is the override when one is set; otherwise it is derived from the running
 * executable's path on each call. Relative paths are joined to a base and then collapsed without
 * looking at the disk, so symbolic links are not resolved. The override is the only state kept
 * here and has no lock, so set it while no other thread is asking for paths.
 */
#include "Core/Paths.h"

#include "Core/Array.h"
#include "Core/FileManager.h"

#include <climits>
#include <string>
#include <unistd.h>

namespace
{
constexpr TCHAR Slash = u'/';

bool IsSeparator(TCHAR Unit)
{
	return Unit == u'/' || Unit == u'\\';
}

FString WithTrailingSlash(const FString& Dir)
{
	// An empty path stays empty, since a slash would turn it into the root. This also lets
	// SetProjectDirOverride clear the override with an empty string.
	if (Dir.IsEmpty() || Dir[Dir.Len() - 1] == Slash)
	{
		return Dir;
	}
	return Dir + TEXT("/");
}

// Held by FPaths itself: the override is a process-wide setting of the path helpers, used by tests.
FString& ProjectDirOverride()
{
	static FString Override;
	return Override;
}

FString ReadExecutablePath()
{
	std::string Buffer(PATH_MAX, '\0');
	const ssize_t Length = readlink("/proc/self/exe", Buffer.data(), Buffer.size());
	// readlink cuts a long path without reporting it, so a completely filled buffer counts as a
	// failure.
	if (Length <= 0 || static_cast<size_t>(Length) >= Buffer.size())
	{
		return FString();
	}
	Buffer.resize(static_cast<size_t>(Length));
	return FString::FromUtf8(Buffer);
}

FString CurrentDirectory()
{
	std::string Buffer(PATH_MAX, '\0');
	if (getcwd(Buffer.data(), Buffer.size()) == nullptr)
	{
		return TEXT("/");
	}
	// Drops the zero padding after the path, which would otherwise become part of the string.
	Buffer.resize(std::char_traits<char>::length(Buffer.c_str()));
	return FString::FromUtf8(Buffer);
}

// Collapses an absolute path: drops empty and "." pieces, lets ".." remove the piece before it.
FString CollapseAbsolute(const FString& Path)
{
	TArray<FString> Pieces;
	int32 Start = 0;
	// Runs one step past the last character so that a final piece with no slash after it is
	// handled too.
	for (int32 Index = 0; Index <= Path.Len(); ++Index)
	{
		if (Index == Path.Len() || Path[Index] == Slash)
		{
			const FString Piece = Path.Mid(Start, Index - Start);
			Start = Index + 1;
			if (Piece.IsEmpty() || Piece == TEXT("."))
			{
				continue;
			}
			if (Piece == TEXT(".."))
			{
				// At the root there is nothing to remove, so "/../a" becomes "/a".
				if (!Pieces.IsEmpty())
				{
					Pieces.Pop();
				}
				continue;
			}
			Pieces.Add(Piece);
		}
	}
	FString Result;
	for (const FString& Piece : Pieces)
	{
		Result += TEXT("/");
		Result += Piece;
	}
	if (Result.IsEmpty())
	{
		return TEXT("/");
	}
	// A closing slash is kept: "/a/./b//../c/" becomes "/a/c/". Path cannot be empty here, because
	// Result holds at least one piece of it.
	if (Path[Path.Len() - 1] == Slash)
	{
		Result += TEXT("/");
	}
	return Result;
}
} // namespace

FString FPaths::Combine(const FString& A, const FString& B)
{
	if (A.IsEmpty())
	{
		return B;
	}
	if (B.IsEmpty())
	{
		return A;
	}
	if (IsSeparator(A[A.Len() - 1]))
	{
		int32 Skip = 0;
		// Leading slashes of B are dropped so the joint has a single one: "a/" and "//b" give
		// "a/b".
		while (Skip < B.Len() && B[Skip] == Slash)
		{
			++Skip;
		}
		return A + B.RightChop(Skip);
	}
	// A leading slash in B does not make it replace A: "a" and "/b" give "a/b".
	if (B[0] == Slash)
	{
		return A + B;
	}
	return A + TEXT("/") + B;
}

FString FPaths::Combine(std::initializer_list<FString> Parts)
{
	FString Result;
	for (const FString& Part : Parts)
	{
		// Empty parts add nothing, not even a slash, because Combine then returns the other side.
		Result = Combine(Result, Part);
	}
	return Result;
}

FString FPaths::ProjectDir()
{
	const FString& Override = ProjectDirOverride();
	if (!Override.IsEmpty())
	{
		return Override;
	}
	return ProjectDirForExecutable(ReadExecutablePath());
}

FString FPaths::ProjectSavedDir()
{
	return ProjectDir() + TEXT("Saved/");
}

FString FPaths::ProjectDirForExecutable(const FString& ExecutablePath)
{
	const FString ExeDir = GetPath(ExecutablePath);
	// Also the path taken when the executable could not be read: the project is then the current
	// directory.
	if (ExeDir.IsEmpty())
	{
		return TEXT("./");
	}
	// "/opt/app/bin/game" gives "/opt/app/", while "/opt/app/game" gives the same directory
	// directly. For "bin/game" the parent is empty and the result is "./".
	if (GetCleanFilename(ExeDir) == TEXT("bin"))
	{
		const FString Parent = GetPath(ExeDir);
		return WithTrailingSlash(Parent.IsEmpty() ? FString(TEXT(".")) : Parent);
	}
	return WithTrailingSlash(ExeDir);
}

void FPaths::SetProjectDirOverride(const FString& Dir)
{
	ProjectDirOverride() = WithTrailingSlash(Dir);
}

FString FPaths::ConvertRelativePathToFull(const FString& Path)
{
	return ConvertRelativePathToFull(CurrentDirectory(), Path);
}

FString FPaths::ConvertRelativePathToFull(const FString& BasePath, const FString& Path)
{
	if (!IsRelative(Path))
	{
		return CollapseAbsolute(Path);
	}
	// A relative base is anchored at the current directory first, because CollapseAbsolute always
	// returns a path from the root.
	const FString Base = IsRelative(BasePath) ? Combine(CurrentDirectory(), BasePath) : BasePath;
	if (Path.IsEmpty())
	{
		return CollapseAbsolute(WithTrailingSlash(Base));
	}
	return CollapseAbsolute(Combine(Base, Path));
}

bool FPaths::IsRelative(const FString& Path)
{
	return Path.IsEmpty() || Path[0] != Slash;
}

FString FPaths::GetPath(const FString& Path)
{
	const int32 LastSlash = Path.FindLastChar(Slash);
	if (LastSlash == INDEX_NONE)
	{
		return FString();
	}
	// For "/a" the directory is the root; Left(0) would give an empty string, which here means no
	// directory.
	if (LastSlash == 0)
	{
		return TEXT("/");
	}
	return Path.Left(LastSlash);
}

FString FPaths::GetCleanFilename(const FString& Path)
{
	const int32 LastSlash = Path.FindLastChar(Slash);
	return LastSlash == INDEX_NONE ? Path : Path.RightChop(LastSlash + 1);
}

FString FPaths::GetBaseFilename(const FString& Path)
{
	// Cutting the directory off first keeps its dots out of the search: "a.b/c" gives "c".
	const FString Clean = GetCleanFilename(Path);
	const int32 LastDot = Clean.FindLastChar(u'.');
	return LastDot == INDEX_NONE ? Clean : Clean.Left(LastDot);
}

FString FPaths::GetExtension(const FString& Path, bool bIncludeDot)
{
	const FString Clean = GetCleanFilename(Path);
	// Only the last dot counts: "x.tar.gz" has the extension "gz", and ".profile" has "profile".
	const int32 LastDot = Clean.FindLastChar(u'.');
	if (LastDot == INDEX_NONE)
	{
		return FString();
	}
	return Clean.RightChop(bIncludeDot ? LastDot : LastDot + 1);
}

bool FPaths::FileExists(const FString& Path)
{
	return IFileManager::Get().FileExists(Path);
}

bool FPaths::DirectoryExists(const FString& Path)
{
	return IFileManager::Get().DirectoryExists(Path);
}
