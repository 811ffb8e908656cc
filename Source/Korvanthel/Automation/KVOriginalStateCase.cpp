// The historical case of the repair check (-KRVLRepairCase=historical): the running profile, loaded at start-up
// from a folder holding a snapshot of an earlier generation, equals that snapshot's payload (named by
// -KRVLOriginalState=) in every member but the sequence and clock metadata; its active expedition resumes with
// health, loot, found mods, enemies and the shot's hit history; and the state survives a save and a reopen from
// disk. Cases in "Evidence/runtime-phase2.json", then the exit request.

#include "Core/CommandLine.h"
#include "Core/FileHelper.h"
#include "Core/FileManager.h"
#include "Core/Parse.h"
#include "Core/Paths.h"
#include "CoreUObject/SaveGameSystem.h"
#include "Engine/GameEngine.h"
#include "Engine/World.h"
#include "Movement/CharacterMovementComponent.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProjectile.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/Automation/KVHarness.h"
#include "Korvanthel/Automation/KVStoreCheckSupport.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Data/KVProfileValidation.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/World/KVGameMode.h"

namespace
{
constexpr const TCHAR* OriginalStateOption = TEXT("KRVLOriginalState=");
constexpr const TCHAR* EvidenceFile = TEXT("runtime-phase2.json");
constexpr int64 SnapshotHeaderBytes = 16;
// A profile snapshot is tens of kilobytes; a file above this is refused before it is read.
constexpr int64 MaxOriginalStateBytes = 32ll * 1024 * 1024;

// The payload of the snapshot at Path as a profile inside Outer; nullptr for a missing, oversized, header-only
// file or a payload that is not a profile save game. OutWhy says which.
UKVProfile* LoadOriginalState(const FString& Path, UObject* Outer, FString& OutWhy)
{
	TArray<uint8> Bytes;
	if (Path.IsEmpty())
	{
		OutWhy = TEXT("No -KRVLOriginalState= file was named");
		return nullptr;
	}
	if (IFileManager::Get().FileSize(Path) > MaxOriginalStateBytes)
	{
		OutWhy = TEXT("The original state is larger than 32 MiB and was not read");
		return nullptr;
	}
	if (!FFileHelper::LoadFileToArrayCapped(Bytes, Path, MaxOriginalStateBytes))
	{
		OutWhy = TEXT("The original state could not be read");
		return nullptr;
	}
	if (Bytes.Num() <= SnapshotHeaderBytes)
	{
		OutWhy = FString::Printf(TEXT("The original state holds %d bytes, no payload after the 16-byte header"),
			Bytes.Num());
		return nullptr;
	}
	UKVProfile* const Profile = Cast<UKVProfile>(FSaveGameSystem::LoadGameFromBuffer(
		Bytes.GetData() + SnapshotHeaderBytes, Bytes.Num() - SnapshotHeaderBytes, Outer));
	if (Profile == nullptr)
	{
		OutWhy = TEXT("The original state's payload is not a profile save game");
	}
	return Profile;
}

void SwitchOffTicks(AKVGameMode& Mode)
{
	const auto CharacterOff = [](ACharacter* Character)
	{
		Character->SetActorTickEnabled(false);
		if (UCharacterMovementComponent* const Movement = Character->GetCharacterMovement())
		{
			Movement->SetComponentTickEnabled(false);
		}
	};
	if (Mode.Robot != nullptr)
	{
		CharacterOff(Mode.Robot);
	}
	for (AKVEnemy* const Enemy : Mode.Enemies)
	{
		if (IsValid(Enemy))
		{
			CharacterOff(Enemy);
		}
	}
	for (AKVProjectile* const Shot : Mode.Shots)
	{
		if (IsValid(Shot))
		{
			Shot->SetActorTickEnabled(false);
		}
	}
	for (AKVProp* const Prop : Mode.Props)
	{
		if (IsValid(Prop))
		{
			Prop->SetActorTickEnabled(false);
		}
	}
}

bool WorldPreserved(const FKVRun& Historical, const FKVRun& Saved, const AKVGameMode& Mode)
{
	bool bEnemies = true;
	for (const FKVEnemyState& Old : Historical.Enemies)
	{
		const FKVEnemyState* const Now =
			Saved.Enemies.FindByPredicate([&Old](const FKVEnemyState& Record) { return Record.Id == Old.Id; });
		bEnemies = bEnemies && Now != nullptr && Now->Health == Old.Health && Now->Dead == Old.Dead;
	}
	return Saved.Id == Historical.Id && Mode.Robot != nullptr && Historical.Player.Health == Mode.Robot->State.Health
		&& Saved.Loot == Historical.Loot && Saved.Mods == Historical.Mods && bEnemies && Saved.Shots.Num() == 1
		&& Historical.Shots.Num() == 1 && Saved.Shots[0].Hits.Num() == Historical.Shots[0].Hits.Num();
}
} // namespace

void AKVGameMode::RunOriginalStateCase()
{
	UKVGameInstance* const Running = GetRunningGameInstance();
	FString Path;
	(void)FParse::Value(FCommandLine::Get(), OriginalStateOption, Path);
	FString Why;
	UKVProfile* const Historical = Running != nullptr ? LoadOriginalState(Path, Running, Why) : nullptr;
	const UKVProfile* const Current = Running != nullptr ? Running->Profile.Get() : nullptr;
	if (Running == nullptr)
	{
		Why = TEXT("No running game instance");
	}
	const bool bExact = Historical != nullptr && Current != nullptr
		&& ProfilePayloadCrc(Current, false, Running) == ProfilePayloadCrc(Historical, false, Running);
	RecordCase(TEXT("historical_loaded_exact_profile"), bExact,
		Historical != nullptr ? FString(TEXT("Current loader matches the entire actual historical tagged profile, "
											 "excluding sequence/clock metadata only"))
							  : Why);
	if (Historical != nullptr && Current != nullptr)
	{
		const uint32 Inventory = ProfilePayloadCrc(Historical, true, Running);
		const FKVRun HistoricalRun = Historical->Run;
		FString Reason;
		RecordCase(TEXT("historical_references_valid"),
			ValidateProfileStructure(Current, Reason) && HistoricalRun.Active && HistoricalRun.Shots.Num() == 1
				&& !HistoricalRun.Shots[0].Hits.IsEmpty(),
			TEXT("Authentic previous-generation active mission includes loot payload and a projectile hit record"));

		ResumeExpedition();
		SwitchOffTicks(*this);
		(void)SaveRun(true);
		RecordCase(TEXT("historical_world_and_hit_record_preserved"),
			WorldPreserved(HistoricalRun, Running->Profile->Run, *this),
			TEXT("World reconstruction retains enemy/player health, run identity, pending loot and prior hit history"));
		RecordCase(TEXT("historical_inventory_unchanged"),
			ProfilePayloadCrc(Running->Profile.Get(), true, Running) == Inventory,
			TEXT("No piece, mod GUID, recipe, resource, order or base loadout is lost or fabricated"));

		// The folder's last save completed (staged snapshot, epoch, rotation), so a fresh loader reads it as is.
		UKVGameInstance* const Loader = KVStoreChecks::NewLoader(Running, *Running);
		const bool bLoaded = Loader->LoadProfile();
		const UKVProfile* const Reloaded = Loader->Profile.Get();
		RecordCase(TEXT("historical_current_disk_roundtrip"),
			bLoaded && !Loader->bSaveBlocked && !Running->bSaveBlocked && Reloaded != nullptr
				&& Reloaded->Run.Id == HistoricalRun.Id && ProfilePayloadCrc(Reloaded, true, Running) == Inventory,
			TEXT("Final executable writes and reopens the migrated historical state without fallback or inventory "
				 "change"));
	}
	WriteJsonFile(FPaths::Combine(GetEvidenceFolder(), EvidenceFile), TestCases);
	const UWorld* const World = GetWorld();
	RequestAutomationExit(World != nullptr ? World->GetEngine() : nullptr);
}
