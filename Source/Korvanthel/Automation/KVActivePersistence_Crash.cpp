// The active-persistence check's crash: the first process edits the saved run, saves, settles a copy of the
// profile in the "Expectation" store to learn what the settlement must leave, writes the receipt, arms the save
// fault hook and settles the running run, whose critical save stops at the named phase until the outside driver
// kills the process. The next process ("crash-verify") checks what its start-up load made of the folder.
// Our store stages the new snapshot, commits the epoch, then rotates the generations: a kill from "staged" on
// leaves a complete settled snapshot that the load adopts, so "after" holds from there on; before it, "before".

#include "Korvanthel/Automation/KVActivePersistenceCheck.h"

#include "Core/Paths.h"

#include "Korvanthel/Automation/KVHarness.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVArsenal.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/Persistence/KVProfileFingerprint.h"
#include "Korvanthel/World/KVGameMode.h"

namespace
{
using namespace KVActivePersistence;

constexpr float ShotRemaining = 20.0f;

FString ReceiptPath(const AKVGameMode& GameMode)
{
	return FPaths::Combine(GameMode.GetEvidenceFolder(), ReceiptFileName);
}

// The saved run's edits; false (nothing changed) when the run has no enemy 0.
bool EditSavedRun(FKVRun& Run, float HeightUnit)
{
	if (Run.Enemies.Num() == 0)
	{
		return false;
	}
	Run.Enemies[0].Health = CrashEnemyHealth;
	FKVShotState Shot;
	Shot.Id = Run.NextId++;
	Shot.Location = Run.Player.Location + FVector(0.0, 0.0, HeightUnit);
	Shot.Damage = ShotDamage;
	Shot.Remaining = ShotRemaining;
	Shot.Hits.Add(FKVHitRecord{Run.Enemies[0].Id, ShotDamage});
	Run.Shots.Empty();
	Run.Shots.Add(Shot);
	Run.Loot = {1, 2, 3, 4, 5, 6};
	Run.Mods = {0, 5, 8};
	return true;
}

TSharedPtr<FJsonObject> MakeReceipt(AKVGameMode& GameMode, const UKVProfile& Running)
{
	const TSharedPtr<FJsonObject> Receipt = MakeShared<FJsonObject>();
	Receipt->SetStringField(TEXT("before"), ProfileFingerprint(&Running, &GameMode));
	UKVGameInstance* const Expectation = MakeCheckStore(GameMode, ExpectationFolder, &Running);
	const bool bResolved = Expectation != nullptr && Expectation->ResolveRun(true, FKVArsenal::FailedResolution);
	const UKVProfile* const Settled = Expectation != nullptr ? Expectation->Profile.Get() : nullptr;
	Receipt->SetBoolField(TEXT("expectedResolved"), bResolved);
	Receipt->SetStringField(TEXT("after"), SettlementFingerprint(Settled, &GameMode));
	FJsonValueArray Bank;
	if (Settled != nullptr)
	{
		for (const int32 Amount : Settled->Resources)
		{
			Bank.Add(FJsonValue::MakeNumber(Amount));
		}
	}
	Receipt->SetArrayField(TEXT("bank"), std::move(Bank));
	return Receipt;
}

// The receipt's six bank amounts; false when it has fewer than six numbers.
bool ReadBank(const TSharedPtr<FJsonObject>& Receipt, TArray<int64>& OutBank)
{
	const FJsonValueArray* Items = nullptr;
	if (!Receipt.IsValid() || !Receipt->TryGetArrayField(TEXT("bank"), Items) || Items->Num() < ExpectedBankEntries)
	{
		return false;
	}
	for (int32 Index = 0; Index < ExpectedBankEntries; ++Index)
	{
		int64 Amount = 0;
		if (!(*Items)[Index].IsValid() || !(*Items)[Index]->TryGetInt64(Amount))
		{
			return false;
		}
		OutBank.Add(Amount);
	}
	return true;
}

bool ResourcesEqual(const TArray<int32>& Resources, const TArray<int64>& Bank)
{
	if (Resources.Num() != Bank.Num())
	{
		return false;
	}
	for (int32 Index = 0; Index < Bank.Num(); ++Index)
	{
		if (Resources[Index] != Bank[Index])
		{
			return false;
		}
	}
	return true;
}

bool ReceiptResolved(const TSharedPtr<FJsonObject>& Receipt)
{
	bool bResolved = false;
	return Receipt.IsValid() && Receipt->TryGetBoolField(TEXT("expectedResolved"), bResolved) && bResolved;
}
} // namespace

namespace KVActivePersistence
{
void RunCrash(AKVGameMode& GameMode, const FParameters& Parameters)
{
	UKVGameInstance* const Running = GameMode.GetRunningGameInstance();
	UKVProfile* const Profile = Running != nullptr ? Running->Profile.Get() : nullptr;
	FString Missing;
	if (Profile == nullptr || !EditSavedRun(Profile->Run, GameMode.GetHeightUnit()))
	{
		Missing = TEXT("Missing record: the run has no enemy 0; nothing settled. ");
	}
	else if (Running->SaveProfile(true))
	{
		WriteJsonFile(ReceiptPath(GameMode), MakeReceipt(GameMode, *Profile));
		Running->FaultPhase = Parameters.CrashPoint;
		(void)Running->ResolveRun(true, FKVArsenal::FailedResolution);
	}
	GameMode.RecordCase(TEXT("fault_was_not_reached"), false,
		Missing + TEXT("Requested interruption did not suspend in the real save path"));
}

void RunCrashVerify(AKVGameMode& GameMode, const FParameters& Parameters)
{
	UKVGameInstance* const Running = GameMode.GetRunningGameInstance();
	UKVProfile* const Profile = Running != nullptr ? Running->Profile.Get() : nullptr;
	const TSharedPtr<FJsonObject> Receipt = ReadJsonFile(ReceiptPath(GameMode));
	const FString Fingerprint = SettlementFingerprint(Profile, &GameMode);
	FString Expected;
	const bool bHasExpected =
		Receipt.IsValid() && Receipt->TryGetStringField(ExpectedFingerprintKey(Parameters.CrashPoint), Expected);
	GameMode.RecordCase(TEXT("fault_complete_payload"),
		bHasExpected && ReceiptResolved(Receipt) && Running != nullptr && !Running->bSaveBlocked
			&& Fingerprint.Equals(Expected, ESearchCase::IgnoreCase),
		TEXT("Only a complete expected generation is adopted; interrupted report is secondary"));

	const FGuid RunId = Profile != nullptr ? Profile->Run.Id : FGuid();
	const int32 ResolvedBefore = Profile != nullptr ? Profile->ResolvedRuns.Num() : 0;
	const bool bWasActive = Profile != nullptr && Profile->Run.Active;
	const bool bSettled = Running != nullptr && Running->ResolveRun(true, FKVArsenal::FailedResolution);
	const TArray<int32> Settled = Profile != nullptr ? Profile->Resources : TArray<int32>();
	const bool bRepeatRefused = Running == nullptr || !Running->ResolveRun(true, FKVArsenal::FailedResolution);
	TArray<int64> Bank;
	const bool bBank = ReadBank(Receipt, Bank);
	GameMode.RecordCase(TEXT("fault_reward_once"),
		ReceiptResolved(Receipt) && bBank && Profile != nullptr && ResourcesEqual(Profile->Resources, Bank)
			&& bSettled == bWasActive && bRepeatRefused && Profile->Resources == Settled,
		TEXT("Pending extraction finishes once or completed extraction refuses replay"));

	FString Missing;
	bool bHistory = Profile != nullptr && Profile->ResolvedRuns.Contains(RunId)
		&& Profile->ResolvedRuns.Num() == ResolvedBefore + (bWasActive ? 1 : 0);
	if (Profile == nullptr || Profile->Run.Enemies.Num() == 0)
	{
		Missing = TEXT("Missing record: the run has no enemy 0. ");
		bHistory = false;
	}
	else
	{
		bHistory = bHistory && Profile->Run.Shots.Num() > 0 && Profile->Run.Shots[0].Hits.Num() == 1
			&& Profile->Run.Enemies[0].Health == CrashEnemyHealth;
	}
	GameMode.RecordCase(TEXT("fault_history_and_damage"), bHistory,
		Missing + TEXT("Committed projectile hit and health are retained, with one resolution ID"));

	// Without a profile (a refused load) nothing can be delivered and no resource can move: the case holds.
	bool bNoDeliveries = Running != nullptr;
	for (int32 Index = 0; bNoDeliveries && Index < CollectedOrderIndices; ++Index)
	{
		bNoDeliveries = !Running->CollectOrder(Index);
	}
	const UKVProfile* const After = Running != nullptr ? Running->Profile.Get() : nullptr;
	GameMode.RecordCase(TEXT("fault_no_old_deliveries"),
		bNoDeliveries && (After != nullptr ? After->Resources : TArray<int32>()) == Settled,
		TEXT("Thousands of historical completed/cancelled orders cannot deposit again"));
}
} // namespace KVActivePersistence
