#pragma once

// UGameInstance: the one object that outlives the world and owns what persists. The engine makes it first,
// calls Init before any world exists, gives it the world once the world is made, and calls Shutdown after the
// end of play of every actor, just before the process exits. Subclasses override Init and Shutdown (calling the
// base versions).

#include "CoreUObject/Object.h"

class APlayerController;
class UGameEngine;
class UWorld;

class UGameInstance : public UObject
{
	DECLARE_CLASS(UGameInstance, UObject)

public:
	virtual void Init();
	virtual void Shutdown();

	// The running world, or nullptr before the engine made it (during Init) and after it ended.
	UWorld* GetWorld() const { return World; }
	// The engine that made this instance, or nullptr for one made by hand (tests, the game's case stores).
	UGameEngine* GetEngine() const;
	// The world's first player controller, or nullptr.
	APlayerController* GetFirstLocalPlayerController() const;

	// Internal: the engine attaches and detaches the world.
	void SetWorld(UWorld* InWorld) { World = InWorld; }
	bool IsInitialized() const { return bInitialized; }
	bool IsShutDown() const { return bShutDown; }

private:
	UWorld* World = nullptr;
	bool bInitialized = false;
	bool bShutDown = false;
};
