#pragma once

// FKVHeadlessGame: the real game (engine, game instance, game mode, the world's collision) started in the calling
// process without rendering, for the test-only tools. One per process: stopping it shuts the object system down.

#include "Collision/WorldCollision.h"
#include "Core/CoreTypes.h"

#include <string>

class AKVGameMode;
class UGameEngine;
class UKVGameInstance;

class FKVHeadlessGame
{
public:
	FKVHeadlessGame() = default;
	// Stops the game when it still runs.
	~FKVHeadlessGame();
	FKVHeadlessGame(const FKVHeadlessGame&) = delete;
	FKVHeadlessGame& operator=(const FKVHeadlessGame&) = delete;

	// The laboratory start of an automation run on SaveRoot ("-KRVLAutoTest -KRVLSaveRoot=<SaveRoot>"): the module
	// registered, the engine started unpaced with the game's classes, then its first frame with no check selected
	// (the deferred start builds the base). FixedFramesPerSecond > 0 makes every frame's delta 1 / that rate; 0
	// keeps the platform clock's deltas. False with OutError when the engine did not start or has no game mode or
	// game instance of the game.
	[[nodiscard]] bool Start(const std::string& SaveRoot, float FixedFramesPerSecond, std::string& OutError);
	// StartAndDeploy's start, then the checks' settle-build-deploy fixture with Seed and a critical SaveRun.
	[[nodiscard]] bool StartAndDeploy(const std::string& SaveRoot, float FixedFramesPerSecond, int32 Seed,
		std::string& OutError);
	// Runs Frames frames of the world.
	void Tick(int32 Frames);
	// The engine's shutdown (end of play, the game instance's shutdown), the collision removed, the command line
	// reset and the object system shut down. Once; later calls do nothing.
	void Stop();

	AKVGameMode* GetMode() const { return Mode; }
	UKVGameInstance* GetInstance() const { return Instance; }

private:
	FWorldCollision Collision;
	UGameEngine* Engine = nullptr;
	AKVGameMode* Mode = nullptr;
	UKVGameInstance* Instance = nullptr;
	bool bStarted = false; // the engine started and Stop has not run
};
