// KVFixture: writes the profile fixtures the checks read, made from our own code in a headless world.
//
//     KVFixture historical <out-folder>
//     KVFixture historical-report <out-folder>
//
// "historical": the laboratory profile of a -KRVLAutoTest start with the expedition of seed 73129 deployed by
// StartExpedition, then one friendly shot in flight with a hit record on the first enemy (which it hurt), the
// second enemy dead, pending loot and one found mod, and the mech below full health. Written as a snapshot of the
// older layout, version 1 ("10VK", 1, payload length, CRC-32, then the save-game blob with the orders inside),
// as "original-state.kvs", with its "commit.epoch". Nothing is written unless the validator accepts the profile
// and the migrations leave a duplicate of it unchanged (a migrating load would change what the checks compare).
// "historical-report": the same laboratory start and expedition, settled by the real ResolveRun(true, "EXTRACTED")
// on an uninitialised instance whose folder is <out-folder>/Profile; its "current.kvs" rewritten in the older
// layout (version 1), its "commit.epoch", and its report with "version" "0.3.13" and a narrative no current
// summary produces ("runId" and "outcome" kept, so the writer freezes it). Beside it, <out-folder>/Variants holds
// the report with "version" "0.3.14" and without "runId", for the negative rows.
// Exit codes: 0 written, 1 the fixture could not be made or written, 2 bad invocation.

#include "Core/FileManager.h"
#include "Core/FileHelper.h"
#include "Core/JsonSerializer.h"
#include "Core/Paths.h"

#include "Korvanthel/Automation/KVRawSnapshot.h"
#include "Korvanthel/Automation/KVStoreCheckSupport.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Data/KVProfileValidation.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/Persistence/KVProfileFingerprint.h"
#include "Korvanthel/Persistence/KVProfileStore.h"
#include "Korvanthel/Persistence/KVRunReport.h"
#include "Korvanthel/World/KVGameMode.h"

#include "KVHeadlessGame.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace
{
constexpr int32 HistoricalSeed = 73129;
constexpr float HitAmount = 4.0f;
constexpr float ShotDamage = 10.0f;
constexpr float ShotRangeH = 10.0f;
constexpr double ShotRaiseCm = 700.0;
constexpr double ShotSpeedCmPerSec = 100.0;
constexpr float MechHealth = 64.0f;
const TArray<int32> PendingLoot = {12, 5, 0, 3, 0, 1};
const TArray<int32> FoundMods = {5};
constexpr const char* SnapshotName = "original-state.kvs";

int Fail(const std::string& Text)
{
	std::fprintf(stderr, "KVFixture: %s\n", Text.c_str());
	return 1;
}

// The played state beyond the deployed run: the shot, the hurt and the dead enemy, loot, a mod, the mech's health.
bool ExtendRun(FKVRun& Run, float HeightUnit, std::string& OutError)
{
	if (Run.Enemies.Num() < 2)
	{
		OutError = "the deployed run has fewer than two enemies";
		return false;
	}
	FKVEnemyState& Hurt = Run.Enemies[0];
	Hurt.Health -= HitAmount;
	FKVEnemyState& Dead = Run.Enemies[1];
	Dead.Dead = true;
	Dead.Health = 0.0f;
	FKVShotState& Shot = Run.Shots.AddDefaulted_GetRef();
	Shot.Id = Run.NextId++;
	Shot.Location = Run.Player.Location + FVector(0.0, 0.0, ShotRaiseCm);
	Shot.Velocity = FVector(ShotSpeedCmPerSec, 0.0, 0.0);
	Shot.Damage = ShotDamage;
	Shot.Remaining = ShotRangeH * HeightUnit;
	Shot.Hits = {FKVHitRecord{Hurt.Id, HitAmount}};
	Run.Loot = PendingLoot;
	Run.Mods = FoundMods;
	Run.Player.Health = MechHealth;
	return true;
}

// A fresh work folder in the temporary folder, named by Prefix and the process id, as the save root of the
// laboratory start of an automation run with the expedition of seed 73129 deployed and saved. Finish stops the
// game and removes the folder.
struct FDeployedWork
{
	explicit FDeployedWork(const std::string& Prefix)
	{
		std::error_code Error;
		Folder = std::filesystem::temp_directory_path(Error) / (Prefix + std::to_string(getpid()));
		std::filesystem::remove_all(Folder, Error);
		std::filesystem::create_directories(Folder, Error);
	}
	[[nodiscard]] bool Deploy(std::string& OutError)
	{
		return Game.StartAndDeploy(Folder.string(), 0.0f, HistoricalSeed, OutError);
	}
	void Finish()
	{
		Game.Stop();
		std::error_code Error;
		std::filesystem::remove_all(Folder, Error);
	}

	std::filesystem::path Folder;
	FKVHeadlessGame Game;
};

int MakeHistorical(const std::string& OutFolder)
{
	FDeployedWork Work("kvfixture-");
	std::error_code Error;
	std::string Why;
	int Code = Work.Deploy(Why) ? 0 : Fail(Why);
	UKVGameInstance* const Running = Work.Game.GetInstance();
	if (Code == 0 && !ExtendRun(Running->Profile->Run, Work.Game.GetMode()->GetHeightUnit(), Why))
	{
		Code = Fail(Why);
	}
	if (Code == 0)
	{
		UKVProfile* const Profile = Running->Profile.Get();
		FString Reason;
		UKVGameInstance* const Migrator = NewGameInstanceObject(Running);
		Migrator->bQaProfile = true;
		Migrator->Profile = DuplicateProfile(Profile, Migrator);
		const uint32 Before = ObjectCrc(Migrator->Profile.Get());
		if (!ValidateProfileStructure(Profile, Reason))
		{
			Code = Fail("the validator refuses the fixture: " + Reason.ToUtf8());
		}
		else if (Migrator->MigrateProfile() || ObjectCrc(Migrator->Profile.Get()) != Before)
		{
			Code = Fail("the migrations change the fixture");
		}
		else
		{
			UKVGameInstance* const Writer = NewGameInstanceObject(Running);
			Writer->bQaProfile = true;
			Writer->SaveDir = FString::FromUtf8(OutFolder);
			Writer->Profile = Profile;
			std::filesystem::create_directories(OutFolder, Error);
			const std::string Staged = OutFolder + "/" + "current.kvs";
			if (!WriteRawSnapshot(*Writer) || !KVStoreChecks::WriteCommitMarker(*Writer, Profile->CriticalEpoch))
			{
				Code = Fail("the snapshot or its commit marker could not be written into " + OutFolder);
			}
			else
			{
				std::filesystem::rename(Staged, OutFolder + "/" + SnapshotName, Error);
				if (Error)
				{
					Code = Fail("the snapshot could not be renamed: " + Error.message());
				}
			}
			Writer->Profile = nullptr;
		}
	}
	Work.Finish();
	if (Code == 0)
	{
		std::printf("KVFixture: historical written to %s\n", OutFolder.c_str());
	}
	return Code;
}
// The report with Edit applied, written condensed in UTF-8 without byte-order mark to Path.
template <typename EditType>
bool WriteReportVariant(const FJsonObject& Report, const std::string& Path, EditType&& Edit)
{
	const TSharedPtr<FJsonObject> Copy = MakeShared<FJsonObject>(Report);
	Edit(*Copy);
	FString Text;
	std::error_code Error;
	std::filesystem::create_directories(std::filesystem::path(Path).parent_path(), Error);
	return FJsonSerializer::Serialize(*Copy, Text, EJsonPrintStyle::Condensed)
		&& FFileHelper::SaveStringToFile(Text, FString::FromUtf8(Path), EEncodingOptions::ForceUTF8WithoutBOM);
}

int MakeHistoricalReport(const std::string& OutFolder)
{
	FDeployedWork Work("kvfixture-report-");
	std::error_code Error;
	std::string Why;
	int Code = Work.Deploy(Why) ? 0 : Fail(Why);
	UKVGameInstance* const Running = Work.Game.GetInstance();
	const std::string ProfileFolder = OutFolder + "/Profile";
	if (Code == 0)
	{
		// The settlement on an instance that never started up, writing straight into the fixture's folder.
		std::filesystem::remove_all(ProfileFolder, Error);
		std::filesystem::create_directories(ProfileFolder, Error);
		UKVGameInstance* const Settler = NewGameInstanceObject(Running);
		Settler->bQaProfile = true;
		Settler->SaveDir = FString::FromUtf8(ProfileFolder);
		Settler->Profile = DuplicateProfile(Running->Profile.Get(), Settler);
		const TSharedPtr<FJsonObject> Report = Settler->ResolveRun(true, TEXT("EXTRACTED"))
			? KVReadRunReportFile(KVRunReportPath(Settler->SaveDir, Settler->Profile->Run.Id))
			: nullptr;
		const std::string ReportPath = KVRunReportPath(Settler->SaveDir, Settler->Profile->Run.Id).ToUtf8();
		const std::string Name = std::filesystem::path(ReportPath).filename().string();
		UKVGameInstance* const Migrator = NewGameInstanceObject(Running);
		Migrator->Profile = DuplicateProfile(Settler->Profile.Get(), Migrator);
		if (Report == nullptr)
		{
			Code = Fail("the extraction did not settle or wrote no report");
		}
		else if (Migrator->MigrateProfile())
		{
			Code = Fail("the migrations change the settled profile");
		}
		else if (!WriteRawSnapshot(*Settler)
			|| !WriteReportVariant(*Report, ReportPath,
				[](FJsonObject& Older)
				{
					Older.SetStringField(TEXT("version"), TEXT("0.3.13"));
					Older.SetStringField(TEXT("narrativeText"),
						TEXT("Informe de la version 0.3.13: extraccion registrada por la build anterior."));
				})
			|| !WriteReportVariant(*KVReadRunReportFile(FString::FromUtf8(ReportPath)),
				OutFolder + "/Variants/version-0.3.14/" + Name,
				[](FJsonObject& Newer) { Newer.SetStringField(TEXT("version"), TEXT("0.3.14")); })
			|| !WriteReportVariant(*KVReadRunReportFile(FString::FromUtf8(ReportPath)),
				OutFolder + "/Variants/no-run-id/" + Name,
				[](FJsonObject& Anonymous) { Anonymous.RemoveField(TEXT("runId")); }))
		{
			Code = Fail("the older snapshot or the reports could not be written into " + OutFolder);
		}
		// The settlement's event line is no part of the fixture.
		std::filesystem::remove(ProfileFolder + "/events.jsonl", Error);
	}
	Work.Finish();
	if (Code == 0)
	{
		std::printf("KVFixture: historical-report written to %s\n", OutFolder.c_str());
	}
	return Code;
}
} // namespace

int main(int ArgC, char** ArgV)
{
	const std::string Command = ArgC == 3 ? ArgV[1] : "";
	if (Command == "historical")
	{
		return MakeHistorical(ArgV[2]);
	}
	if (Command == "historical-report")
	{
		return MakeHistoricalReport(ArgV[2]);
	}
	std::fprintf(stderr, "usage: KVFixture historical|historical-report <out-folder>\n");
	return 2;
}
