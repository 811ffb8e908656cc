// The physical-route check over its 39 routes (13 seeds at three mech scales, the last three on the forced
// straight fallback) on the levels the game builds: every ramp's centre line is open to a mech-sized capsule,
// every flat sector reaches its four ports and its objective props from the centre, every link has walkable
// floor and open space. A finding here is a level the mech cannot cross.

#include "Core/JsonObject.h"
#include "Core/JsonValue.h"

#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/World/KVGameMode.h"
#include "Korvanthel/World/KVRoute.h"

#include "Game/Support/KVGameModeFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace
{
class FKVPhysicalRouteCheckTest : public FKVGameModeFixture
{
};

TEST_F(FKVPhysicalRouteCheckTest, EveryRouteIsPassableAtEveryScale)
{
	StartGameInBase();
	for (int32 Index = 0; Index < 39; ++Index)
	{
		EXPECT_TRUE(GameMode->RunPhysicalRouteChecks(Index)) << "route " << Index;
	}
	ASSERT_TRUE(GameMode->TestCases.IsValid());
	const std::regex Detail("seed (\\d+), NPC proxy (150 x 130|200 x 90|300 x 70), (\\d+) reachable flat-grid cells: "
							"ports, ramps, optional links and objective approach; dynamic props/NPC excluded, not a "
							"human playtest");
	int32 Index = 0;
	for (const FJsonMember& Member : GameMode->TestCases->GetValues())
	{
		const FString& Name = Member.Key;
		const TSharedPtr<FJsonValue>& Value = Member.Value;
		char Expected[32];
		std::snprintf(Expected, sizeof(Expected), "physical_route_%02d", Index);
		EXPECT_EQ(Name.ToUtf8(), Expected);
		const TSharedPtr<FJsonObject> Case = Value->AsObject();
		ASSERT_TRUE(Case.IsValid());
		std::smatch Match;
		const std::string Text = Case->GetStringField(TEXT("detail")).ToUtf8();
		ASSERT_TRUE(std::regex_match(Text, Match, Detail)) << Text;
		EXPECT_EQ(std::stoi(Match[1].str()), (Index / 3) * 7919 + 1009);
		EXPECT_GT(std::stoi(Match[3].str()), 0);
		++Index;
	}
	EXPECT_EQ(Index, 39);
	// The last routes ran on the straight fallback: the run says so.
	EXPECT_TRUE(Instance->Profile->Run.Fallback);
	EXPECT_EQ(Instance->Profile->Run.Seed, 96037);
}

// Negative controls on routes the probes must refuse, made from the real route of route index 1 (seed 1009,
// 200 x 90): a gap opened between two main sectors (no floor under the link), a sector dropped 3 H (a cliff
// on the link), and every sector's yaw turned a quarter (the links no longer meet the sectors' ends).
struct FBrokenRoute
{
	const char* Name;
	std::function<void(TArray<FKVChunk>&, float)> Break;
};

TEST_F(FKVPhysicalRouteCheckTest, BrokenRoutesAreRefused)
{
	StartGameInBase();
	const std::vector<FBrokenRoute> Rows = {
		{"gap",
			[](TArray<FKVChunk>& Chunks, float H)
			{
				const FVector Along = (Chunks[2].Center - Chunks[1].Center).GetSafeNormal2D();
				for (int32 Sector = 2; Sector < Chunks.Num(); ++Sector)
				{
					Chunks[Sector].Center += Along * (4.0 * H);
				}
			}},
		{"cliff",
			[](TArray<FKVChunk>& Chunks, float H)
			{
				for (int32 Sector = 2; Sector < Chunks.Num(); ++Sector)
				{
					Chunks[Sector].Center.Z -= 3.0 * H;
				}
			}},
		{"turned",
			[](TArray<FKVChunk>& Chunks, float)
			{
				for (FKVChunk& Chunk : Chunks)
				{
					Chunk.Yaw += 90.0f;
				}
			}},
	};
	for (const FBrokenRoute& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		GameMode->RouteGeneratorOverride = [&Row](int32 Seed, float H, bool& bOutFallback, int32 Budget)
		{
			TArray<FKVChunk> Chunks = GenerateRoute(Seed, H, bOutFallback, Budget);
			Row.Break(Chunks, H);
			return Chunks;
		};
		GameMode->TestCases.Reset();
		EXPECT_FALSE(GameMode->RunPhysicalRouteChecks(1));
		// Refused by the probes, not by deployment: the case was recorded, failed.
		ASSERT_TRUE(GameMode->TestCases.IsValid());
		const TSharedPtr<FJsonObject> Case = GameMode->TestCases->GetObjectField(TEXT("physical_route_01"));
		ASSERT_TRUE(Case.IsValid());
		EXPECT_FALSE(Case->GetBoolField(TEXT("pass")));
	}
	GameMode->RouteGeneratorOverride = nullptr;
	EXPECT_TRUE(GameMode->RunPhysicalRouteChecks(1)) << "the real route passes again";
}
} // namespace
