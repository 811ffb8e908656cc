/*
 * Turns object paths into loaded assets, building each on first request and answering later
 * requests from a cache. LoadAsset checks the loaded assets, then the paths known to be missing,
 * and then splits the path and creates the asset by its mount: built-in shapes and their material
 * under /Engine/, content files under /Game/. Meshes load their materials through LoadAsset again,
 * so materials are shared and creation can nest. The cache holds weak pointers, and the objects
 * are kept alive by being made in the root set.
 */
#include "Engine/AssetRegistry.h"

#include "Core/FileHelper.h"
#include "Core/Paths.h"
#include "CoreUObject/Package.h"
#include "Engine/Material.h"
#include "Engine/SoundWave.h"
#include "Engine/StaticMesh.h"

#include "BasicShapes.h"
#include "ContentFileReader.h"
#include "ContentLog.h"

#include <string_view>

namespace
{
constexpr const TCHAR* EngineMount = TEXT("/Engine/");
constexpr const TCHAR* GameMount = TEXT("/Game/");
constexpr const TCHAR* BasicShapesPackagePrefix = TEXT("/Engine/BasicShapes/");
constexpr const TCHAR* BasicShapeMaterialName = TEXT("BasicShapeMaterial");
constexpr const TCHAR* BasicShapeMaterialPath = TEXT("/Engine/BasicShapes/BasicShapeMaterial.BasicShapeMaterial");
// The basic-shape material's colour: a light neutral grey, as an untinted block shows.
constexpr FLinearColor BasicShapeTint(0.8f, 0.8f, 0.8f, 1.0f);

// Dots, slashes and spaces are refused, so a path part can never be ".." and a /Game/ path maps to
// a file below the content folder.
bool IsPlainName(const FString& Part)
{
	if (Part.IsEmpty())
	{
		return false;
	}
	for (const TCHAR Unit : Part)
	{
		const bool bLetter = (Unit >= u'a' && Unit <= u'z') || (Unit >= u'A' && Unit <= u'Z');
		if (!bLetter && !FChar::IsDigit(Unit) && Unit != u'_' && Unit != u'-')
		{
			return false;
		}
	}
	return true;
}

// Splits "/Mount/Folder/Name.Name" into "/Mount/Folder/Name" and "Name". False unless every part is a plain
// name, there are at least two folders (mount and name) and the object is named like its package.
bool SplitObjectPath(const FString& ObjectPath, FString& OutPackagePath, FString& OutAssetName)
{
	// Works on local copies, so the out parameters are left untouched when the path is refused.
	FString PackagePath;
	FString AssetName;
	if (!ObjectPath.StartsWith(TEXT("/"), ESearchCase::CaseSensitive)
		|| !ObjectPath.Split(TEXT("."), &PackagePath, &AssetName, ESearchCase::CaseSensitive)
		|| !IsPlainName(AssetName))
	{
		return false;
	}
	TArray<FString> Parts;
	// Empty parts are kept on purpose: "/Game//Crate" yields an empty part, which IsPlainName then
	// rejects. "/Game/Props/Crate.Crate" yields "", "Game", "Props" and "Crate", and the last one
	// equals the asset name.
	PackagePath.ParseIntoArray(Parts, TEXT("/"), false);
	// "/A/B" splits into "", "A", "B".
	if (Parts.Num() < 3 || !Parts[0].IsEmpty())
	{
		return false;
	}
	for (int32 Index = 1; Index < Parts.Num(); ++Index)
	{
		if (!IsPlainName(Parts[Index]))
		{
			return false;
		}
	}
	if (Parts.Last() != AssetName)
	{
		return false;
	}
	OutPackagePath = PackagePath;
	OutAssetName = AssetName;
	return true;
}

// Makes the rooted asset object T named AssetName in a new package PackagePath.
template <typename T>
T* NewAssetObject(const FString& PackagePath, const FString& AssetName)
{
	UPackage* Package = UPackage::CreatePackage(PackagePath);
	if (Package == nullptr)
	{
		return nullptr;
	}
	// RootSet keeps the object from being garbage collected; the registry's weak pointer alone
	// would not.
	return NewObject<T>(Package, nullptr, FName(AssetName), EObjectFlags::RootSet);
}

bool ReadContentBytes(const FString& FilePath, TArray<uint8>& OutBytes, FString& OutError)
{
	EFileReadResult Result = EFileReadResult::Success;
	// The size limit is applied while loading, so an oversized file is reported as such and never
	// reaches the parsers.
	if (!FFileHelper::LoadFileToArrayCapped(OutBytes, FilePath, FContentFileReader::MaxFileSizeBytes, &Result))
	{
		OutError =
			Result == EFileReadResult::TooLarge ? TEXT("the file is too large") : TEXT("the file cannot be read");
		return false;
	}
	return true;
}

std::string_view AsUtf8(const TArray<uint8>& Bytes)
{
	// The view copies nothing and has no terminating zero. It is valid only while Bytes is alive
	// and unchanged.
	return std::string_view(reinterpret_cast<const char*>(Bytes.GetData()), static_cast<size_t>(Bytes.Num()));
}
} // namespace

FAssetRegistry& FAssetRegistry::Get()
{
	static FAssetRegistry Registry;
	return Registry;
}

UObject* FAssetRegistry::LoadAsset(const FString& ObjectPath)
{
	if (UObject* Loaded = FindLoadedAsset(ObjectPath))
	{
		return Loaded;
	}
	// A path that failed once is not tried again until ForgetMissingAssets is called, which avoids
	// repeated disk lookups and repeated warnings. A file added in the meantime is therefore not
	// noticed by itself.
	if (MissingAssets.Contains(ObjectPath))
	{
		return nullptr;
	}
	FString PackagePath;
	FString AssetName;
	UObject* Asset = nullptr;
	if (SplitObjectPath(ObjectPath, PackagePath, AssetName))
	{
		Asset = CreateAsset(PackagePath, AssetName);
	}
	else
	{
		UE_LOG(LogContent, Warning, TEXT("'%s' is not an object path of the form /Mount/Folder/Name.Name"),
			*ObjectPath);
	}
	if (Asset == nullptr)
	{
		MissingAssets.Add(ObjectPath);
		return nullptr;
	}
	// Reached also when an earlier entry has gone stale, in which case the new object takes its
	// place under the same path.
	LoadedAssets.Add(ObjectPath, Asset);
	++NumAssetsLoaded;
	return Asset;
}

UObject* FAssetRegistry::FindLoadedAsset(const FString& ObjectPath) const
{
	const TWeakObjectPtr<UObject>* Entry = LoadedAssets.Find(ObjectPath);
	if (Entry == nullptr)
	{
		return nullptr;
	}
	// The object system may have been shut down and started again since (tests); a handle then has to be
	// checked against the object it finds.
	UObject* Object = Entry->Get();
	return Object != nullptr && Object->GetPathName() == ObjectPath ? Object : nullptr;
}

FString FAssetRegistry::GetContentDir() const
{
	if (!ContentDirOverride.IsEmpty())
	{
		return ContentDirOverride;
	}
	const FString ProjectContentDir = FPaths::Combine(FPaths::ProjectDir(), TEXT("Content/"));
	if (FPaths::DirectoryExists(ProjectContentDir))
	{
		return ProjectContentDir;
	}
#ifdef ENGINE_BUILD_CONTENT_DIR
	const FString BuildContentDir = FString::FromUtf8(ENGINE_BUILD_CONTENT_DIR);
	if (FPaths::DirectoryExists(BuildContentDir))
	{
		return BuildContentDir;
	}
#endif
	// Neither folder exists, so the project path is returned anyway, and the warning about a
	// missing asset then names that place.
	return ProjectContentDir;
}

void FAssetRegistry::SetContentDirOverride(const FString& Dir)
{
	ContentDirOverride = Dir;
	// CreateGameAsset appends the relative path directly to the folder, so the closing slash has
	// to be there.
	if (!ContentDirOverride.IsEmpty() && !ContentDirOverride.EndsWith(TEXT("/"), ESearchCase::CaseSensitive))
	{
		ContentDirOverride += TEXT("/");
	}
	// Paths missing in the old folder may exist in the new one. Assets already loaded stay cached
	// and are not read again.
	ForgetMissingAssets();
}

void FAssetRegistry::ForgetMissingAssets()
{
	MissingAssets.Empty();
}

UObject* FAssetRegistry::CreateAsset(const FString& PackagePath, const FString& AssetName)
{
	// The prefix includes the closing slash, so a mount that merely begins with the same letters
	// does not match.
	if (PackagePath.StartsWith(EngineMount, ESearchCase::CaseSensitive))
	{
		return CreateEngineAsset(PackagePath, AssetName);
	}
	if (PackagePath.StartsWith(GameMount, ESearchCase::CaseSensitive))
	{
		return CreateGameAsset(PackagePath, AssetName);
	}
	UE_LOG(LogContent, Warning, TEXT("No asset '%s.%s' (only /Engine/ and /Game/ hold assets)"), *PackagePath,
		*AssetName);
	return nullptr;
}

UObject* FAssetRegistry::CreateEngineAsset(const FString& PackagePath, const FString& AssetName)
{
	FStaticMeshRenderData RenderData;
	// The package must lie directly in the basic shapes folder; a path with a further subfolder
	// does not compare equal.
	const bool bBasicShapes = PackagePath == FString(BasicShapesPackagePrefix) + AssetName;
	// This condition also does work: for any name except the material's, Build fills RenderData,
	// which is moved into the mesh below. An unknown shape fails here, before a package is
	// created.
	if (!bBasicShapes || (AssetName != BasicShapeMaterialName && !FBasicShapes::Build(AssetName, RenderData)))
	{
		UE_LOG(LogContent, Warning, TEXT("No built-in asset '%s.%s'"), *PackagePath, *AssetName);
		return nullptr;
	}
	if (AssetName == BasicShapeMaterialName)
	{
		UMaterial* Material = NewAssetObject<UMaterial>(PackagePath, AssetName);
		if (Material != nullptr)
		{
			Material->SetVectorParameterDefault(FName(TEXT("Tint")), BasicShapeTint);
		}
		return Material;
	}
	// Going through LoadAsset gives every shape the same material object. The nested call ends in
	// the branch above, which loads nothing further.
	UMaterialInterface* Material = Cast<UMaterialInterface>(LoadAsset(BasicShapeMaterialPath));
	UStaticMesh* Mesh = NewAssetObject<UStaticMesh>(PackagePath, AssetName);
	if (Mesh != nullptr)
	{
		Mesh->SetRenderData(std::move(RenderData));
		Mesh->SetMaterial(0, Material);
	}
	return Mesh;
}

UObject* FAssetRegistry::CreateGameAsset(const FString& PackagePath, const FString& AssetName)
{
	// "/Game/A/B" -> <ContentDir>A/B + extension.
	const FString BasePath = GetContentDir() + PackagePath.RightChop(FString(GameMount).Len());
	const FString WavePath = BasePath + TEXT(".wav");
	const FString MeshPath = BasePath + TEXT(".kvmesh");
	const FString MaterialPath = BasePath + TEXT(".kvmat");
	FString FilePath;
	// The order decides when several files share a name: with Crate.wav and Crate.kvmesh present,
	// the sound is loaded. There is no second try with the mesh if the sound file turns out to be
	// unreadable.
	for (const FString& Candidate : {WavePath, MeshPath, MaterialPath})
	{
		if (FPaths::FileExists(Candidate))
		{
			FilePath = Candidate;
			break;
		}
	}
	if (FilePath.IsEmpty())
	{
		UE_LOG(LogContent, Warning, TEXT("No asset '%s.%s' in '%s'"), *PackagePath, *AssetName, *GetContentDir());
		return nullptr;
	}
	TArray<uint8> Bytes;
	FString Error;
	UObject* Asset = nullptr;
	if (ReadContentBytes(FilePath, Bytes, Error))
	{
		if (FilePath == WavePath)
		{
			FWaveFileData Wave;
			if (FContentFileReader::ReadWave(Bytes, Wave, Error))
			{
				USoundWave* Sound = NewAssetObject<USoundWave>(PackagePath, AssetName);
				// Asset is set only once the samples are accepted. A refusal leaves both Asset and
				// Error empty, and the warning at the end falls back to its general text.
				if (Sound != nullptr && Sound->SetPCMData(Wave.NumChannels, Wave.SampleRate, std::move(Wave.Samples)))
				{
					Sound->Priority = Wave.Priority;
					Asset = Sound;
				}
			}
		}
		else if (FilePath == MeshPath)
		{
			FMeshFileData MeshData;
			if (FContentFileReader::ReadMesh(AsUtf8(Bytes), MeshData, Error))
			{
				UStaticMesh* Mesh = NewAssetObject<UStaticMesh>(PackagePath, AssetName);
				if (Mesh != nullptr)
				{
					Mesh->SetRenderData(std::move(MeshData.RenderData));
					for (int32 Slot = 0; Slot < MeshData.MaterialPaths.Num(); ++Slot)
					{
						// A material that fails to load, or an asset of another kind, gives
						// nullptr for the slot, and the mesh itself still loads. Slot numbers
						// follow the order of the paths in the file.
						Mesh->SetMaterial(Slot, Cast<UMaterialInterface>(LoadAsset(MeshData.MaterialPaths[Slot])));
					}
					Asset = Mesh;
				}
			}
		}
		else
		{
			FMaterialFileData MaterialData;
			if (FContentFileReader::ReadMaterial(AsUtf8(Bytes), MaterialData, Error))
			{
				UMaterial* Material = NewAssetObject<UMaterial>(PackagePath, AssetName);
				if (Material != nullptr)
				{
					Material->SetShadingModel(MaterialData.ShadingModel);
					Material->SetTwoSided(MaterialData.bTwoSided);
					for (const FMaterialVectorParameter& Parameter : MaterialData.VectorParameters)
					{
						Material->SetVectorParameterDefault(Parameter.Name, Parameter.Value);
					}
					Asset = Material;
				}
			}
		}
	}
	// Read, parse and creation failures all meet here, so each failed file gives one warning with
	// the reader's reason where there is one. LoadAsset then records the path as missing.
	if (Asset == nullptr)
	{
		UE_LOG(LogContent, Warning, TEXT("Failed to load '%s.%s' from '%s': %s"), *PackagePath, *AssetName, *FilePath,
			Error.IsEmpty() ? TEXT("the object could not be made") : *Error);
	}
	return Asset;
}
