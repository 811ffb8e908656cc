/*
 * Hands the whole staged replacement to the file helper, with a single move attempt.
 */
#include "Korvanthel/Persistence/KVWriteTextAtomic.h"

#include "Core/FileHelper.h"

bool WriteTextAtomic(const FString& Path, const FString& Text)
{
	constexpr bool bRetryMove = false;
	return FFileHelper::SaveStringToFileAtomic(Text, Path, EEncodingOptions::ForceUTF8WithoutBOM, bRetryMove);
}
