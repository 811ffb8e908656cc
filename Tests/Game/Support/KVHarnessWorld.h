#pragma once

// A world for the harness suites without an engine: a running game instance (QA and automation flags) on a fresh
// "Automation" folder holding the active-run fixture profile, and a game mode spawned in the world. Tearing it
// down shuts the object system down.

#include "Core/FileManager.h"
#include "Core/Rotator.h"
#include "Core/Vector.h"
#include "CoreUObject/GarbageCollection.h"
#include "Engine/World.h"

#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/World/KVGameMode.h"

#include "Game/Support/KVActiveRunFixture.h"
#include "Game/Support/KVTestFolder.h"

#include <string>

class FKVHarnessWorld
{
public:
	FKVHarnessWorld()
	{
		World = NewObject<UWorld>();
		World->AddToRoot();
		Running = NewGameInstanceObject(World);
		Running->AddToRoot();
		Running->bQaProfile = true;
		Running->bAutomation = true;
		Running->SaveDir = Folder.Path() + TEXT("/Automation");
		(void)IFileManager::Get().MakeDirectory(Running->SaveDir, true);
		Running->Profile = KVActiveRunFixture::NewActiveRunProfile();
		World->SetGameInstance(Running);
		Mode = World->SpawnActor<AKVGameMode>(FVector(0.0), FRotator(0.0, 0.0, 0.0));
	}
	~FKVHarnessWorld()
	{
		Running->RemoveFromRoot();
		World->RemoveFromRoot();
		ShutdownObjectSystem();
	}
	FKVHarnessWorld(const FKVHarnessWorld&) = delete;
	FKVHarnessWorld& operator=(const FKVHarnessWorld&) = delete;

	// The running profile folder as a native path, with a trailing "/".
	std::string Dir() const { return Folder.NativePath() + "/Automation/"; }

	FKVTestFolder Folder;
	UWorld* World = nullptr;
	UKVGameInstance* Running = nullptr;
	AKVGameMode* Mode = nullptr;
};
