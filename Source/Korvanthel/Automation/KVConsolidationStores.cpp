// The consolidation check's store cases: a compact (version 2) store with a long synthetic history saved and
// reopened, and a legacy store holding a hand-written version-1 snapshot of that same saved profile with its
// commit record, reopened by a fresh store. A store blocked by a failed save fails only its own case.

#include "Core/FileManager.h"
#include "Core/Paths.h"

#include "Korvanthel/Automation/KVConsolidationCheck.h"
#include "Korvanthel/Automation/KVRawSnapshot.h"
#include "Korvanthel/Automation/KVStoreCheckSupport.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/Persistence/KVProfileFingerprint.h"
#include "Korvanthel/World/KVGameMode.h"

namespace
{
constexpr const TCHAR* CompactDetail =
	TEXT("Every order field, inventory, recipes, mods and run survive compact envelope v2, no mutable async state");
constexpr const TCHAR* LegacyDetail =
	TEXT("Real tagged envelope v1 remains readable; old IDs and complete order history conserved");

void Hook(AKVGameMode& Mode, const FString& CaseName, UKVGameInstance& Store)
{
	if (Mode.StoreCheckHook)
	{
		Mode.StoreCheckHook(CaseName + TEXT(":before_load"), Store);
	}
}

// A fresh store on Folder loads, holds a profile and that profile's fingerprint equals Expected.
bool ReopensWithFingerprint(AKVGameMode& Mode, const FString& CaseName, const FString& Folder, const FString& Expected)
{
	UKVGameInstance* const Reopened = KVConsolidationTest::NewConsolidationStore(&Mode, Folder);
	Hook(Mode, CaseName, *Reopened);
	const bool bLoaded = Reopened->LoadProfile();
	return bLoaded && Reopened->Profile.Get() != nullptr
		&& ProfileFingerprint(Reopened->Profile.Get(), &Mode).Equals(Expected, ESearchCase::IgnoreCase);
}
} // namespace

namespace KVConsolidationTest
{
FString JoinPath(const FString& Root, const TCHAR* Part, const FString& Leaf)
{
	return FPaths::Combine(Root, FString(Part), Leaf);
}

UKVGameInstance* NewConsolidationStore(UObject* Outer, const FString& Folder)
{
	UKVGameInstance* const Store = NewGameInstanceObject(Outer);
	Store->bQaProfile = true;
	Store->bAutomation = true;
	Store->SaveDir = Folder;
	(void)IFileManager::Get().MakeDirectory(Folder, true);
	return Store;
}

void RecordStoreRoundtrips(AKVGameMode& Mode, const UKVProfile& Base, int32 Size)
{
	const UKVGameInstance* const Running = Mode.GetRunningGameInstance();
	const FString Root = Running != nullptr ? Running->SaveDir : FString();
	const FString SizeText = FString::FromInt(Size);
	const FString CompactCase = FString::Printf(TEXT("compact_roundtrip_%d"), Size);
	const FString LegacyCase = FString::Printf(TEXT("legacy_tagged_orders_%d"), Size);
	if (Root.IsEmpty())
	{
		Mode.RecordCase(CompactCase, false, CompactDetail);
		Mode.RecordCase(LegacyCase, false, LegacyDetail);
		return;
	}

	const FString CompactDir = JoinPath(Root, CompactFolder, SizeText);
	UKVGameInstance* const Compact = NewConsolidationStore(&Mode, CompactDir);
	Compact->Profile = DuplicateProfile(&Base, Compact);
	Compact->Profile->AddSyntheticLargeState(Size);
	const FString Expected = ProfileFingerprint(Compact->Profile.Get(), &Mode);
	const bool bSaved = Compact->SaveProfile(true);
	Mode.RecordCase(CompactCase, bSaved && ReopensWithFingerprint(Mode, CompactCase, CompactDir, Expected),
		CompactDetail);

	// The version-1 container of the profile as it stands after its critical save: the store's own writer of
	// that layout, pointed at the legacy folder, and the commit record written straight under its final name.
	const FString LegacyDir = JoinPath(Root, LegacyFolder, SizeText);
	UKVGameInstance* const Writer = NewConsolidationStore(&Mode, LegacyDir);
	Writer->Profile = Compact->Profile;
	const bool bWritten =
		WriteRawSnapshot(*Writer) && KVStoreChecks::WriteCommitMarker(*Writer, Compact->Profile->CriticalEpoch);
	Writer->Profile = nullptr;
	Mode.RecordCase(LegacyCase, bWritten && ReopensWithFingerprint(Mode, LegacyCase, LegacyDir, Expected),
		LegacyDetail);
}
} // namespace KVConsolidationTest
