/*
 * Turns a save object into a self-describing byte blob and back. Saving writes a header naming the
 * object's class, then the object's own Serialize output. Loading validates that header first,
 * uses its class path to create the object, and replays Serialize from the offset where the header
 * ended.
 */
#include "CoreUObject/SaveGameSystem.h"

#include "Core/Logging.h"
#include "CoreUObject/Class.h"
#include "CoreUObject/MemoryReader.h"
#include "CoreUObject/MemoryWriter.h"
#include "CoreUObject/NameAsStringProxyArchive.h"
#include "CoreUObject/SaveGame.h"

bool FSaveGameSystem::SaveGameToMemory(USaveGame* Object, TArray<uint8>& OutBytes)
{
	OutBytes.Reset();
	if (Object == nullptr)
	{
		return false;
	}
	FMemoryWriter Writer(OutBytes, true);
	uint32 HeaderMagic = Magic;
	int32 Version = FormatVersion;
	FString ClassPath = Object->GetClass()->GetPathName();
	Writer << HeaderMagic << Version << ClassPath;
	FNameAsStringProxyArchive Proxy(Writer);
	Object->Serialize(Proxy);
	if (Writer.IsError())
	{
		UE_LOG(LogCore, Error, TEXT("Failed to serialise save game '%s' of class '%s'"), *Object->GetName(),
			*ClassPath);
		OutBytes.Reset();
		return false;
	}
	return true;
}

bool FSaveGameSystem::ReadHeader(const TArray<uint8>& Bytes, FSaveGameHeader& OutHeader)
{
	return ReadHeaderFromBuffer(Bytes.GetData(), Bytes.Num(), OutHeader);
}

bool FSaveGameSystem::ReadHeaderFromBuffer(const uint8* Data, int64 NumBytes, FSaveGameHeader& OutHeader)
{
	FMemoryReader Reader(Data, NumBytes, true);
	uint32 HeaderMagic = 0;
	int32 Version = 0;
	Reader << HeaderMagic << Version;
	// Magic and version are checked before the path is read, so foreign data is never parsed as a
	// string.
	if (Reader.IsError() || HeaderMagic != Magic || Version != FormatVersion)
	{
		return false;
	}
	FString ClassPath;
	Reader << ClassPath;
	if (Reader.IsError() || ClassPath.IsEmpty() || ClassPath.Len() > MaxClassPathChars)
	{
		return false;
	}
	OutHeader.FormatVersion = Version;
	OutHeader.ClassPath = ClassPath;
	// Magic and version take 4 bytes each and the path varies in length, so the offset is
	// measured, not constant.
	OutHeader.HeaderSizeBytes = static_cast<int32>(Reader.Tell());
	return true;
}

USaveGame* FSaveGameSystem::LoadGameFromMemory(const TArray<uint8>& Bytes, UObject* Outer)
{
	return LoadGameFromBuffer(Bytes.GetData(), Bytes.Num(), Outer);
}

USaveGame* FSaveGameSystem::LoadGameFromBuffer(const uint8* Data, int64 NumBytes, UObject* Outer)
{
	FSaveGameHeader Header;
	if (!ReadHeaderFromBuffer(Data, NumBytes, Header))
	{
		UE_LOG(LogCore, Warning, TEXT("Failed to load save game: bad header"));
		return nullptr;
	}
	UClass* const Class = UClass::FindByPath(Header.ClassPath);
	// The path comes from the blob, so the class is checked before anything is created; abstract
	// classes have no factory.
	if (Class == nullptr || !Class->IsChildOf(USaveGame::StaticClass()) || Class->IsAbstract())
	{
		UE_LOG(LogCore, Warning, TEXT("Failed to load save game: '%s' is not a registered save game class"),
			*Header.ClassPath);
		return nullptr;
	}
	USaveGame* const Object = NewObject<USaveGame>(Outer, Class);
	if (Object == nullptr)
	{
		return nullptr;
	}
	FMemoryReader Reader(Data, NumBytes, true);
	// This second reader starts at byte 0, so it must skip the header.
	Reader.Seek(Header.HeaderSizeBytes);
	FNameAsStringProxyArchive Proxy(Reader);
	Object->Serialize(Proxy);
	// Leftover bytes fail too: data ending at byte 90 of a 100-byte blob is refused.
	if (Reader.IsError() || Reader.Tell() != Reader.TotalSize())
	{
		UE_LOG(LogCore, Warning, TEXT("Failed to load save game of class '%s': malformed data at byte %lld"),
			*Header.ClassPath, static_cast<long long>(Reader.Tell()));
		Object->MarkAsGarbage();
		return nullptr;
	}
	return Object;
}
