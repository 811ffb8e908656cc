#pragma once

// FAssetRegistry: assets by object path, "/<Mount>/<Folders>/<Name>.<Name>". Two mounts:
//   /Engine/...  built in: the basic shapes "/Engine/BasicShapes/{Cube,Sphere,Cylinder,Cone,Plane}.<same>" (100
//                units across, centred on their pivot, one LOD, one section, slot 0 = the basic-shape material)
//                and "/Engine/BasicShapes/BasicShapeMaterial.BasicShapeMaterial"
//   /Game/...    files of the content folder: "/Game/A/B.B" is <ContentDir>A/B.wav (USoundWave), B.kvmesh
//                (UStaticMesh) or B.kvmat (UMaterial); formats in docs/content.md
// A loaded asset is a rooted object named <Name> in a package named by the path before the '.', so it lives for
// the process and the next load finds it at once. A path that did not load is remembered and not looked up on
// disk again until the content folder changes. Paths are case-sensitive; a path whose parts are not plain names
// (letters, digits, '_', '-') finds nothing. Game thread only.

#include "Core/CoreTypes.h"
#include "Core/Map.h"
#include "Core/String.h"
#include "CoreUObject/Object.h"
#include "CoreUObject/WeakObjectPtr.h"

class FAssetRegistry
{
public:
	// The process's registry.
	static FAssetRegistry& Get();

	// The asset at ObjectPath, loading it on first use; nullptr when there is none or it does not load (a file
	// that is there but broken logs one warning naming the file and the reason).
	UObject* LoadAsset(const FString& ObjectPath);
	// The asset when it is already loaded; never touches the disk.
	UObject* FindLoadedAsset(const FString& ObjectPath) const;

	// Where "/Game/" paths are read from, ending with "/": the override when set, else <project dir>/Content/
	// when that folder exists, else the content folder of the build that made this engine when that exists,
	// else <project dir>/Content/.
	FString GetContentDir() const;
	// Reads "/Game/" from Dir instead (tests); empty goes back to the search above. Forgets remembered misses.
	void SetContentDirOverride(const FString& Dir);
	// Forgets the paths that did not load, so the next request looks again.
	void ForgetMissingAssets();
	// Assets read from disk or built since the process started (a cached load does not count).
	int32 GetNumAssetsLoaded() const { return NumAssetsLoaded; }

private:
	UObject* CreateAsset(const FString& PackagePath, const FString& AssetName);
	UObject* CreateEngineAsset(const FString& PackagePath, const FString& AssetName);
	UObject* CreateGameAsset(const FString& PackagePath, const FString& AssetName);

	TMap<FString, TWeakObjectPtr<UObject>> LoadedAssets; // object path -> the asset made for it
	TSet<FString> MissingAssets;                         // object paths that did not load
	FString ContentDirOverride;
	int32 NumAssetsLoaded = 0;
};

// The asset at Path as a T, or nullptr when there is none or it is of another class. Outer is accepted for the
// usual call form and not used: object paths are absolute.
template <typename T>
T* LoadObject(UObject* Outer, const TCHAR* Path)
{
	return Cast<T>(FAssetRegistry::Get().LoadAsset(FString(Path)));
}

template <typename T>
T* LoadObject(UObject* Outer, const FString& Path)
{
	return Cast<T>(FAssetRegistry::Get().LoadAsset(Path));
}
