#pragma once

// The choice of the profile folder from what the process was started with: the switches that make it a
// laboratory or automation profile, the save root (option, LOCALAPPDATA or the project's saved folder) and the
// folder under it. Pure: the inputs are passed in, so every combination can be checked without a process.

#include "Core/String.h"

// What the start-up reads from the process.
struct FKVStartupEnvironment
{
	FString CommandLine;     // the engine's command line (switches are whole words, any case, "-" or "/")
	FString LocalAppData;    // the LOCALAPPDATA variable; empty when unset
	FString ProjectSavedDir; // the engine's project saved folder
	FString WorkingDir;      // base of relative save roots; empty means the process's working folder

	// The running process's command line, environment and folders.
	static FKVStartupEnvironment FromProcess();
};

struct FKVProfileFolder
{
	FString SaveRoot;         // the chosen save root as given, before it is made absolute
	FString SaveDir;          // absolute: the save root joined with "Automation", "QA" or "Player"
	bool bQaProfile = false;  // "-QAProfile" or "-KRVLAutoTest", unless "-KRVLPlayerFixture" with "-KRVLAutoTest"
	bool bAutomation = false; // "-KRVLAutoTest"

	// The save root is the value of "-KRVLSaveRoot=" (quotes allow blanks; commas are kept), else LOCALAPPDATA
	// joined with "Korvanthel/Saved/SaveGames" when not empty, else the project saved folder joined with
	// "SaveGames". An empty "-KRVLSaveRoot=" counts as absent, so the folder never lands in the working folder.
	static FKVProfileFolder Choose(const FKVStartupEnvironment& Environment);
};
