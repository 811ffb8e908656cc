/*
 * Brings the game to a known start for a check by settling a leftover active run without
 * extraction and building the base; the second function then deploys a seeded expedition on top.
 */
#include "Korvanthel/Automation/KVCheckFixture.h"

#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/World/KVGameMode.h"

namespace KVCheckFixture
{
void SettleAndBuildBase(AKVGameMode& GameMode)
{
	UKVGameInstance* const Running = GameMode.GetRunningGameInstance();
	if (Running != nullptr && Running->Profile.Get() != nullptr && Running->Profile->Run.Active)
	{
		(void)Running->ResolveRun(false, LeftoverResolution);
	}
	GameMode.BuildBase();
}

bool SettleBuildAndDeploy(AKVGameMode& GameMode, int32 Seed)
{
	SettleAndBuildBase(GameMode);
	UKVGameInstance* const Running = GameMode.GetRunningGameInstance();
	if (Running == nullptr || Running->Profile.Get() == nullptr)
	{
		return false;
	}
	// Set beforehand because StartExpedition takes no seed argument.
	GameMode.ContractSeed = Seed;
	return GameMode.StartExpedition(false, -1);
}
} // namespace KVCheckFixture
