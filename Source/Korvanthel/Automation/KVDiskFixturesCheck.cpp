// The disk fixtures of the robustness suite: ten case folders built by three real saves and then damaged or
// staged by hand the way an interrupted save or a damaged disk leaves them, each ended by one load whose outcome
// is fixed in advance, and a schema case for the structural validator. Only "Cases/" is written; no evidence, no
// exit request (the robustness driver writes both).
// With our store's order (staged snapshot, epoch, then rotation) a fourth critical save leaves older = save 2,
// previous = save 3, current = save 4 and epoch 2; "stage_after_rotate" then moves current to the staged name,
// and "stage_before_rotate" also moves previous to current (older 2, current 3, staged 4: the folder a store that
// rotates before staging leaves at its marker).

#include "Core/Array.h"
#include "Core/FileHelper.h"
#include "Core/FileManager.h"
#include "Core/PlatformClock.h"

#include "Korvanthel/Automation/KVHarness.h"
#include "Korvanthel/Automation/KVRawSnapshot.h"
#include "Korvanthel/Automation/KVStoreCheckSupport.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Data/KVProfileValidation.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/Persistence/KVProfileStore.h"
#include "Korvanthel/World/KVGameMode.h"

namespace
{
using namespace KVStoreChecks;

constexpr const TCHAR* FixtureDetail = TEXT("Isolated on-disk fixture: valid newest state or safe refusal; never "
											"Player/QA, no historical rollback across critical epoch");
constexpr const TCHAR* SchemaDetail =
	TEXT("Reject unknown part indices and negative permanent resources even when a container CRC is valid");
constexpr const TCHAR* DamagedEpochText = TEXT("KV1 damaged 00000000");
constexpr int32 ExpectedGenerations = 3;
constexpr int32 BadStructureResourceCount = 2;
constexpr int32 ResourceCount = 6;
constexpr double ClockRollbackSeconds = 1000.0;
constexpr double MillisecondsPerSecond = 1000.0;
constexpr int32 CraftDesign = 0;
constexpr int32 UnknownDesign = 99999;

// The ten fixtures in run order.
constexpr const TCHAR* FixtureNames[] = {
	TEXT("stage_after_rotate"),
	TEXT("stage_before_rotate"),
	TEXT("partial_stage"),
	TEXT("truncated_current"),
	TEXT("bad_crc"),
	TEXT("bad_structure"),
	TEXT("missing_critical_state"),
	TEXT("missing_epoch"),
	TEXT("bad_epoch"),
	TEXT("clock_rollback"),
};

bool Move(const FString& To, const FString& From)
{
	return IFileManager::Get().Move(To, From, EMoveFlags::Replace | EMoveFlags::EvenIfReadOnly | EMoveFlags::Retry);
}

// One fixture from its three saves to its verdict.
bool RunFixture(AKVGameMode& Mode, const FString& Name)
{
	UKVGameInstance* const Store = Mode.MakeCaseInstance(Name);
	if (Store == nullptr || Store->Profile.Get() == nullptr)
	{
		return false;
	}
	bool bOk = Store->SaveProfile(true) && Store->SaveProfile(false) && Store->SaveProfile(false);
	const int64 BaseMarcas = Marcas(Store->Profile.Get());
	const FString Current = StorePath(*Store, FKVProfileStore::CurrentFile);
	const FString Staged = StorePath(*Store, FKVProfileStore::StagedFile);
	const FString Previous = StorePath(*Store, FKVProfileStore::PreviousFile);
	const FString Epoch = StorePath(*Store, FKVProfileStore::EpochFile);
	TArray<uint8> Bytes;
	bOk = ReadBytes(Current, Bytes) && bOk;
	int64 Expected = BaseMarcas;
	bool bRefuse = false;

	if (Name.StartsWith(TEXT("stage_")))
	{
		bOk = AddMarcas(Store->Profile.Get(), ProbeRaise) && Store->SaveProfile(true) && Move(Staged, Current) && bOk;
		if (Name == TEXT("stage_before_rotate"))
		{
			bOk = Move(Current, Previous) && bOk;
		}
		Expected = BaseMarcas + ProbeRaise;
	}
	else if (Name == TEXT("partial_stage"))
	{
		TArray<uint8> Half(Bytes.GetData(), Bytes.Num() / 2);
		bOk = WriteBytes(Staged, Half) && bOk;
	}
	else if (Name == TEXT("truncated_current"))
	{
		constexpr int32 TruncatedBytes = 8;
		Bytes.SetNum(TruncatedBytes);
		bOk = WriteBytes(Current, Bytes) && bOk;
	}
	else if (Name == TEXT("bad_crc"))
	{
		bOk = !Bytes.IsEmpty() && bOk;
		if (!Bytes.IsEmpty())
		{
			Bytes[Bytes.Num() - 1] = static_cast<uint8>(~Bytes[Bytes.Num() - 1]);
			bOk = WriteBytes(Current, Bytes) && bOk;
		}
	}
	else if (Name == TEXT("bad_structure"))
	{
		Store->Profile->Resources.SetNum(BadStructureResourceCount);
		bOk = WriteRawSnapshot(*Store) && bOk;
	}
	else if (Name == TEXT("missing_critical_state"))
	{
		bOk = WriteCommitMarker(*Store, Store->Profile->CriticalEpoch + 1) && bOk;
		bRefuse = true;
	}
	else if (Name == TEXT("missing_epoch"))
	{
		bOk = IFileManager::Get().Delete(Epoch, false, true) && bOk;
		bRefuse = true;
	}
	else if (Name == TEXT("bad_epoch"))
	{
		bOk = FFileHelper::SaveStringToFile(DamagedEpochText, Epoch, EEncodingOptions::AutoDetect) && bOk;
		bRefuse = true;
	}
	else if (Name == TEXT("clock_rollback"))
	{
		UKVProfile* const Profile = Store->Profile.Get();
		const double ObservedMax =
			static_cast<double>(Store->GetClock().GetUtcUnixMilliseconds()) / MillisecondsPerSecond
			+ ClockRollbackSeconds;
		Profile->MaxObservedUtc = ObservedMax;
		Profile->QaClockOffset = -ClockRollbackSeconds;
		bOk = Store->StartCraft(CraftDesign) && !Profile->Orders.IsEmpty()
			&& Profile->Orders.Last().StartUtc >= ObservedMax && bOk;
		Expected = BaseMarcas - GetPieceDesigns()[CraftDesign].Cost[MarcasIndex];
		Profile->QaClockOffset = 0.0;
		bOk = Store->SaveProfile(false) && bOk;
	}

	if (Mode.StoreCheckHook)
	{
		Mode.StoreCheckHook(Name + TEXT(":before_load"), *Store);
	}
	TArray<uint8> Before;
	(void)ReadBytes(Current, Before);
	Store->Profile = nullptr;
	const bool bLoaded = Store->LoadProfile();
	if (bRefuse)
	{
		TArray<uint8> After;
		(void)ReadBytes(Current, After);
		bOk = !bLoaded && Store->bSaveBlocked && !Store->SaveProfile(true) && After == Before && bOk;
	}
	else
	{
		bOk = bLoaded && !Store->bSaveBlocked && Store->Profile.Get() != nullptr
			&& Store->Profile->Resources.Num() == ResourceCount && Marcas(Store->Profile.Get()) == Expected && bOk;
	}
	if (Name.StartsWith(TEXT("stage_")))
	{
		TArray<FString> Snapshots;
		bOk = !IFileManager::Get().FileExists(Staged) && IFileManager::Get().FileExists(Current)
			&& IFileManager::Get().FindFiles(Snapshots, Store->SaveDir, TEXT("*.kvs"))
			&& Snapshots.Num() == ExpectedGenerations && bOk;
	}
	return bOk;
}

bool RunSchemaCase(UKVGameInstance& Running)
{
	UKVProfile* const Duplicate = DuplicateProfile(Running.Profile.Get(), &Running);
	if (Duplicate == nullptr || Duplicate->Loadout.Slots.IsEmpty() || Duplicate->Resources.IsEmpty())
	{
		return false;
	}
	FString Reason;
	Duplicate->Loadout.Slots[0].Part = UnknownDesign;
	const bool bBadIndexRejected = !ValidateProfileStructure(Duplicate, Reason);
	Duplicate->Loadout = Running.Profile->Loadout;
	Duplicate->Resources[0] = -1;
	const bool bNegativeRejected = !ValidateProfileStructure(Duplicate, Reason);
	return bBadIndexRejected && bNegativeRejected;
}
} // namespace

void AKVGameMode::RunDiskFixtureChecks()
{
	for (const TCHAR* Name : FixtureNames)
	{
		RecordCase(FString(TEXT("disk_")) + Name, RunFixture(*this, Name), FixtureDetail);
	}
	UKVGameInstance* const Running = GetRunningGameInstance();
	RecordCase(TEXT("schema_unsafe_indices_and_bank"),
		Running != nullptr && Running->Profile.Get() != nullptr && RunSchemaCase(*Running), SchemaDetail);
}
