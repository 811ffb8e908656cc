/*
 * Carries one expedition through the disk and back, and is built only when KV_GAME_BINARY names
 * the real game. The first session plays in process and saves, then shuts down completely. The
 * real game runs on the same folder as a separate process, and a third session in process resumes
 * the run. After each of the first two, current.kvs is decoded independently, so the comparison
 * rests on what was written and not on objects left in memory.
 */
#include "Korvanthel/World/KVGameMode.h"

#include "Engine/InputCoreTypes.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Data/KVCatalogue.h"

#include "Game/Support/KVGameModeFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#ifdef KV_GAME_BINARY
namespace
{
constexpr int32 FixedSeed = 73129;

class FKVRunProcessTest : public FKVGameModeFixture
{
protected:
	// Takes down everything the session holds, the object system last, so that the real game and
	// the next session start from the files alone.
	void StopGame()
	{
		Engine->Shutdown();
		Engine = nullptr;
		Collision.Uninstall();
		Log.reset();
		ShutdownObjectSystem();
	}

	// The profile in current.kvs of the player folder, read by a store of its own.
	bool ReadCurrent(FKVRun& OutRun, int64& OutSequence)
	{
		UKVGameInstance* Reader = NewGameInstanceObject(nullptr);
		// Rooted so that garbage collection cannot take the reader while it decodes; the root is
		// released on both outcomes. If decoding fails, the two outputs keep their old values.
		Reader->AddToRoot();
		Reader->SaveDir = FString::FromUtf8(SaveRoot + "/Player");
		UKVProfile* Read = nullptr;
		FString Reason;
		const bool bRead = Reader->DecodeProfileFile(FString::FromUtf8(SaveRoot + "/Player/current.kvs"), Read, Reason);
		if (bRead)
		{
			OutRun = Read->Run;
			OutSequence = Read->Sequence;
		}
		Reader->RemoveFromRoot();
		return bRead;
	}
};

TEST_F(FKVRunProcessTest, ARunSavedInPlaySurvivesARestartOfTheRealGameAndResumesEqual)
{
	// 1. In process: deploy, walk, kill, save.
	StartGameInBase();
	GameMode->ContractSeed = FixedSeed;
	ASSERT_TRUE(GameMode->StartExpedition(false, -1)) << Instance->Notice.ToUtf8();
	AKVController* Controller = GetController();
	ASSERT_NE(Controller, nullptr);
	// The key counts as held until its release below, so the mech walks through all 120 frames.
	ASSERT_TRUE(Controller->InputKey(EKeys::W, IE_Pressed));
	const FVector Start = GameMode->Robot->GetActorLocation();
	RunFrames(120);
	ASSERT_TRUE(Controller->InputKey(EKeys::W, IE_Released));
	EXPECT_GT(FVector::Dist(GameMode->Robot->GetActorLocation(), Start), 100.0);
	ASSERT_TRUE(GameMode->SaveRun(true)) << Instance->SaveError.ToUtf8();
	FKVEnemyState Record;
	Record.Id = Instance->Profile->Run.NextId++;
	Record.Kind = EKVEnemyKind::RelayRifleman;
	Record.Room = 1;
	Record.Location = GameMode->Robot->GetActorLocation() + FVector(300.0, 0.0, 0.0);
	AKVEnemy* Enemy = GameMode->SpawnEnemy(Record);
	Enemy->State.Dead = true;
	Enemy->State.Health = 0.0f;
	// The kill is reported by hand, since writing the state alone does not run the game mode's
	// kill handling. The save after it must carry the result.
	GameMode->OnEnemyKilled(Enemy, false);
	ASSERT_TRUE(GameMode->SaveRun(true)) << Instance->SaveError.ToUtf8();
	StopGame();
	FKVRun Saved;
	int64 SavedSequence = 0;
	ASSERT_TRUE(ReadCurrent(Saved, SavedSequence));
	ASSERT_TRUE(Saved.Active);
	EXPECT_EQ(Saved.Seed, FixedSeed);

	// 2. The real game starts on the folder, stays in the base and saves once at the end of play.
	const std::string Command = std::string("SDL_AUDIODRIVER=dummy '") + KV_GAME_BINARY
		+ "' -NoRender -Unpaced -ExitAfterFrames=30 -KRVLSaveRoot='" + SaveRoot + "' >'" + Folder.NativePath()
		+ "/out.txt' 2>&1";
	// Blocks until the game has ended. The exit code may only be read once WIFEXITED shows that no
	// signal ended the process.
	const int Status = std::system(Command.c_str());
	ASSERT_TRUE(WIFEXITED(Status));
	EXPECT_EQ(WEXITSTATUS(Status), 0);
	FKVRun Reopened;
	int64 ReopenedSequence = 0;
	ASSERT_TRUE(ReadCurrent(Reopened, ReopenedSequence));
	// One higher means exactly one save, and the equal run below means that save changed nothing
	// in it.
	EXPECT_EQ(ReopenedSequence, SavedSequence + 1);
	EXPECT_TRUE(Reopened == Saved);

	// 3. In process again: resuming and saving at once gives the same run.
	StartGameInBase();
	ASSERT_FALSE(Instance->bSaveBlocked) << Instance->SaveError.ToUtf8();
	GameMode->ResumeExpedition();
	EXPECT_EQ(Instance->ResumedRunId, Saved.Id);
	EXPECT_EQ(GameMode->StatusText,
		FString(TEXT("Expedicion restaurada. La extraccion debe confirmarse de nuevo si estaba en marcha.")));
	EXPECT_EQ(GameMode->Enemies.Num(), Saved.Enemies.Num());
	ASSERT_TRUE(GameMode->SaveRun(false)) << Instance->SaveError.ToUtf8();
	// Compares the whole record, so a field that resuming or saving alters would fail here.
	EXPECT_TRUE(Instance->Profile->Run == Saved);
}
} // namespace
#endif
