/*
 * Keeps profile paths inside the save folder and claims that folder for this process. The lock's
 * own path passes the same check as the preferences files. A refused lock only records state,
 * which later saves consult.
 */
#include "Korvanthel/Persistence/KVGameInstance.h"

#include "Core/Array.h"
#include "Core/Logging.h"
#include "Core/Paths.h"

namespace
{
// A path that stays inside the folder it is joined to: not empty, not absolute, no ".." piece.
bool IsInsideFolderPath(const FString& RelativePath)
{
	if (RelativePath.IsEmpty() || RelativePath[0] == TEXT('/') || RelativePath[0] == TEXT('\\'))
	{
		return false;
	}
	const FString Normalised = RelativePath.Replace(TEXT("\\"), TEXT("/"));
	TArray<FString> Pieces;
	Normalised.ParseIntoArray(Pieces, TEXT("/"), true);
	for (const FString& Piece : Pieces)
	{
		// Whole pieces are compared, so "a/../b" fails while "a..b" passes.
		if (Piece == TEXT(".."))
		{
			return false;
		}
	}
	return !Pieces.IsEmpty();
}
} // namespace

bool UKVGameInstance::MakeProfilePath(const FString& RelativePath, FString& OutPath) const
{
	if (SaveDir.IsEmpty() || !IsInsideFolderPath(RelativePath))
	{
		return false;
	}
	OutPath = FPaths::Combine(SaveDir, RelativePath);
	return true;
}

void UKVGameInstance::AcquireProfileLock()
{
	FString LockPath;
	// An empty SaveDir yields no path, so it ends as a refusal too.
	if (MakeProfilePath(LockFileName, LockPath) && ProfileLock.Acquire(LockPath))
	{
		return;
	}
	// SavePreferences then fails, showing SaveError as its reason.
	bSaveBlocked = true;
	bProfileFolderReadOnly = true;
	SaveError = LockRefusedText;
	UE_LOG(LogTemp, Warning, TEXT("KRVL profile lock refused: %s"), *SaveDir);
}
