/*
 * Gives the store checks small steps for reading, damaging and judging a store's folder. Paths
 * come from the store itself through StorePath, which returns an empty string on failure; the file
 * helpers test for that first, so a missing folder ends as a false result and not as a write to
 * some other place. The remaining helpers read or change the profile in memory and accept null.
 */
#include "Korvanthel/Automation/KVStoreCheckSupport.h"

#include "Core/FileHelper.h"
#include "Core/FileManager.h"
#include "Core/Paths.h"

#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Data/KVProfileValidation.h"
#include "Korvanthel/Persistence/KVCommitEpoch.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/Persistence/KVProfileStore.h"

namespace KVStoreChecks
{
FString StorePath(const UKVGameInstance& Store, const TCHAR* FileName)
{
	FString Path;
	return Store.MakeProfilePath(FileName, Path) ? Path : FString();
}

bool ReadBytes(const FString& Path, TArray<uint8>& OutBytes)
{
	return !Path.IsEmpty() && FFileHelper::LoadFileToArray(OutBytes, Path);
}

bool WriteBytes(const FString& Path, const TArray<uint8>& Bytes)
{
	return !Path.IsEmpty() && FFileHelper::SaveArrayToFile(Bytes, Path);
}

bool InvertLastByte(const FString& Path, TArray<uint8>* OutCorrupted)
{
	TArray<uint8> Bytes;
	if (!ReadBytes(Path, Bytes) || Bytes.IsEmpty())
	{
		return false;
	}
	// Flips every bit, for example 0x3A to 0xC5, so the file is sure to differ while its length
	// stays the same.
	Bytes[Bytes.Num() - 1] = static_cast<uint8>(~Bytes[Bytes.Num() - 1]);
	if (!WriteBytes(Path, Bytes))
	{
		return false;
	}
	// Set only after the write succeeded, so the caller can compare it with the file on disk.
	if (OutCorrupted != nullptr)
	{
		*OutCorrupted = Bytes;
	}
	return true;
}

bool Obstruct(const FString& Path)
{
	return !Path.IsEmpty() && IFileManager::Get().MakeDirectory(Path, false);
}

bool RemoveObstruction(const FString& Path)
{
	return !Path.IsEmpty() && IFileManager::Get().DeleteDirectory(Path, false, false);
}

bool WriteCommitMarker(const UKVGameInstance& Store, int64 Epoch)
{
	const FString Path = StorePath(Store, FKVProfileStore::EpochFile);
	return !Path.IsEmpty()
		&& FFileHelper::SaveStringToFile(FKVCommitEpoch::Format(Epoch), Path, EEncodingOptions::AutoDetect);
}

UKVGameInstance* NewLoader(UObject* Outer, const UKVGameInstance& Store)
{
	UKVGameInstance* const Loader = NewGameInstanceObject(Outer);
	Loader->bQaProfile = true;
	// Copied directly, so the loader sees the same folder while sharing no profile with Store.
	Loader->SaveDir = Store.SaveDir;
	return Loader;
}

int64 Marcas(const UKVProfile* Profile)
{
	return Profile != nullptr && Profile->Resources.IsValidIndex(MarcasIndex) ? Profile->Resources[MarcasIndex] : -1;
}

bool AddMarcas(UKVProfile* Profile, int32 Amount)
{
	if (Profile == nullptr || !Profile->Resources.IsValidIndex(MarcasIndex))
	{
		return false;
	}
	Profile->Resources[MarcasIndex] += Amount;
	return true;
}

bool IsStructurallySound(const UKVProfile* Profile)
{
	FString Reason;
	return Profile != nullptr && ValidateProfileStructure(Profile, Reason);
}
} // namespace KVStoreChecks
