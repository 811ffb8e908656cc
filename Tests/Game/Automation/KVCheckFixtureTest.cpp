// The check modes' shared start: a run another check left active is settled "FAILED" (its id joins the resolved
// runs once) before the seeded contract deploys, so a check never plays on a stale run.

#include "Korvanthel/Automation/KVCheckFixture.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/World/KVGameMode.h"

#include "Game/Support/KVGameModeFixture.h"

#include <gtest/gtest.h>

namespace
{
class FKVCheckFixtureTest : public FKVGameModeFixture
{
};

TEST_F(FKVCheckFixtureTest, DeploysTheSeededContractOnAFreshProfile)
{
	StartGameInBase();
	ASSERT_FALSE(Instance->Profile->Run.Active);
	ASSERT_TRUE(KVCheckFixture::SettleBuildAndDeploy(*GameMode, 73129));
	EXPECT_TRUE(Instance->Profile->Run.Active);
	EXPECT_EQ(Instance->Profile->Run.Seed, 73129);
	EXPECT_FALSE(GameMode->bInBase);
	EXPECT_EQ(Instance->Profile->ResolvedRuns.Num(), 0);
}

TEST_F(FKVCheckFixtureTest, SettlesALeftoverRunAsFailedBeforeDeployingAnew)
{
	StartGameInBase();
	ASSERT_TRUE(KVCheckFixture::SettleBuildAndDeploy(*GameMode, 150));
	const FGuid Leftover = Instance->Profile->Run.Id;

	ASSERT_TRUE(KVCheckFixture::SettleBuildAndDeploy(*GameMode, 73129));
	EXPECT_TRUE(Instance->Profile->Run.Active);
	EXPECT_EQ(Instance->Profile->Run.Seed, 73129);
	EXPECT_NE(Instance->Profile->Run.Id, Leftover);
	ASSERT_EQ(Instance->Profile->ResolvedRuns.Num(), 1);
	EXPECT_EQ(Instance->Profile->ResolvedRuns[0], Leftover);
}

TEST_F(FKVCheckFixtureTest, SettleAndBuildBaseLeavesTheMechInTheBase)
{
	StartGameInBase();
	ASSERT_TRUE(KVCheckFixture::SettleBuildAndDeploy(*GameMode, 73129));
	KVCheckFixture::SettleAndBuildBase(*GameMode);
	EXPECT_FALSE(Instance->Profile->Run.Active);
	EXPECT_EQ(Instance->Profile->Run.Resolution, FString(TEXT("FAILED")));
	EXPECT_TRUE(GameMode->bInBase);
}
} // namespace
