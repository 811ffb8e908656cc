#include "Korvanthel/Persistence/KVProfileFolder.h"

#include "Core/CommandLine.h"
#include "Core/Parse.h"
#include "Core/Paths.h"
#include "Core/PlatformMisc.h"

FKVStartupEnvironment FKVStartupEnvironment::FromProcess()
{
	FKVStartupEnvironment Environment;
	Environment.CommandLine = FCommandLine::Get();
	Environment.LocalAppData = FPlatformMisc::GetEnvironmentVariable(TEXT("LOCALAPPDATA"));
	Environment.ProjectSavedDir = FPaths::ProjectSavedDir();
	return Environment;
}

FKVProfileFolder FKVProfileFolder::Choose(const FKVStartupEnvironment& Environment)
{
	const TCHAR* const CommandLine = *Environment.CommandLine;
	FKVProfileFolder Folder;
	Folder.bAutomation = FParse::Param(CommandLine, TEXT("KRVLAutoTest"));
	Folder.bQaProfile = FParse::Param(CommandLine, TEXT("QAProfile")) || Folder.bAutomation;
	if (Folder.bAutomation && FParse::Param(CommandLine, TEXT("KRVLPlayerFixture")))
	{
		Folder.bQaProfile = false;
	}

	// The value runs past commas: an argument that holds a comma is one path, and the engine quotes only values
	// with blanks when it joins the arguments into one line. An empty value would put the folder in the working
	// folder, so it counts as absent.
	FString RootOption;
	if (FParse::Value(CommandLine, TEXT("KRVLSaveRoot="), RootOption, false) && !RootOption.IsEmpty())
	{
		Folder.SaveRoot = RootOption;
	}
	else if (!Environment.LocalAppData.IsEmpty())
	{
		Folder.SaveRoot = FPaths::Combine(Environment.LocalAppData, TEXT("Korvanthel/Saved/SaveGames"));
	}
	else
	{
		Folder.SaveRoot = FPaths::Combine(Environment.ProjectSavedDir, TEXT("SaveGames"));
	}

	const TCHAR* const Leaf =
		Folder.bAutomation ? TEXT("Automation") : (Folder.bQaProfile ? TEXT("QA") : TEXT("Player"));
	const FString Joined = FPaths::Combine(Folder.SaveRoot, Leaf);
	Folder.SaveDir = Environment.WorkingDir.IsEmpty()
		? FPaths::ConvertRelativePathToFull(Joined)
		: FPaths::ConvertRelativePathToFull(Environment.WorkingDir, Joined);
	return Folder;
}
