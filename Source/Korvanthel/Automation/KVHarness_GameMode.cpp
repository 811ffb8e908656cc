// The harness members of AKVGameMode: the case recorder and case stores.

#include "Core/FileManager.h"
#include "Core/JsonValue.h"
#include "Core/Logging.h"
#include "Core/Paths.h"
#include "Engine/GameInstance.h"

#include "Korvanthel/Automation/KVHarness.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/World/KVGameMode.h"

// Cases are keyed by Name, so each check needs distinct names to keep all its results. The log
// line is written at Display for a failure too; only the word FAIL sets it apart.
void AKVGameMode::RecordCase(const FString& Name, bool bPass, const FString& Detail)
{
	if (!TestCases.IsValid())
	{
		TestCases = MakeShared<FJsonObject>();
	}
	const TSharedPtr<FJsonObject> Case = MakeShared<FJsonObject>();
	Case->SetBoolField(TEXT("pass"), bPass);
	Case->SetStringField(TEXT("detail"), Detail);
	TestCases->SetObjectField(Name, Case);
	UE_LOG(LogTemp, Display, TEXT("KRVL_TEST %s %s: %s"), bPass ? TEXT("PASS") : TEXT("FAIL"), *Name, *Detail);
}

// Builds a separate store under the Cases folder from a duplicate of the running profile, so a
// case can save and corrupt data without touching the running one. Null means that there was no
// running profile, no name or no path.
UKVGameInstance* AKVGameMode::MakeCaseInstance(const FString& Name)
{
	UKVGameInstance* const Running = GetRunningGameInstance();
	FString Folder;
	if (Running == nullptr || Running->Profile.Get() == nullptr || Name.IsEmpty()
		|| !Running->MakeProfilePath(FPaths::Combine(KVCasesFolderPart, Name), Folder))
	{
		return nullptr;
	}
	UKVGameInstance* const Store = NewGameInstanceObject(Running);
	Store->bQaProfile = true;
	Store->SaveDir = Folder;
	// A failed folder only warns; the store is still returned, and its later saves show the
	// problem.
	if (!IFileManager::Get().MakeDirectory(Folder, true))
	{
		UE_LOG(LogTemp, Warning, TEXT("Case folder '%s' could not be made"), *Folder);
	}
	// MaxObservedUtc is left as duplicated, unlike in the fingerprint payload. If duplication
	// fails, the store is returned with a null profile.
	UKVProfile* const Duplicate = DuplicateProfile(Running->Profile.Get(), Store);
	if (Duplicate != nullptr)
	{
		Duplicate->Run = FKVRun();
		Duplicate->Sequence = 0;
		Duplicate->CriticalEpoch = 0;
	}
	Store->Profile = Duplicate;
	return Store;
}

UKVGameInstance* AKVGameMode::GetRunningGameInstance() const
{
	// GI wins when it is set; otherwise the engine's instance is used, and the cast gives null for
	// another class.
	return GI != nullptr ? GI : Cast<UKVGameInstance>(GetGameInstance());
}

FString AKVGameMode::GetEvidenceFolder() const
{
	const UKVGameInstance* const Running = GetRunningGameInstance();
	FString Folder;
	if (Running == nullptr || !Running->MakeProfilePath(KVEvidenceFolderPart, Folder))
	{
		return FString();
	}
	return Folder;
}
