#include "Korvanthel/Persistence/KVRunReport.h"

#include "Core/CommandLine.h"
#include "Core/FileHelper.h"
#include "Core/ManualClock.h"
#include "Core/ScopedClockOverride.h"

#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Persistence/KVGameInstance.h"

#include "Game/Support/KVTestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>

namespace
{
constexpr int64 FixedUtcMs = 1765000000123; // 2025-12-06T05:46:40.123Z

FGuid MakeId(uint32 Seed)
{
	return FGuid(0xA0000000u + Seed, 0x11111111u, 0x22222222u, 0x33333333u);
}

// A small settled-or-active run: 25 slots showing their own design, two sectors, two enemies, one order.
void FillProfile(UKVProfile& Profile)
{
	Profile.Sequence = 7;
	FKVModCopy Mod;
	Mod.Id = MakeId(100);
	Mod.Kind = 3;
	Profile.Mods = {Mod};
	FKVOrder Order;
	Order.Id = MakeId(200);
	Order.Design = 34;
	Order.StartUtc = 1765000000.5;
	Order.EndUtc = 1765001200.5;
	Profile.Orders = {Order};
	FKVRun& Run = Profile.Run;
	Run = FKVRun();
	Run.Id = MakeId(1);
	Run.Active = true;
	Run.Seed = 4242;
	Run.GeneratorRevision = 2;
	Run.RouteVariant = 1;
	Run.Elapsed = 130.0f;
	Run.ShotsFired = 12;
	Run.MeleeKills = 1;
	Run.HeatLocks = 2;
	Run.DamageTaken = 15.5f;
	Run.Player.Reactivations = 0;
	Run.Loadout.BalanceRevision = 3;
	Run.Loadout.Slots.SetNum(25);
	for (int32 Slot = 0; Slot < 25; ++Slot)
	{
		Run.Loadout.Slots[Slot].Part = Slot;
		Run.Loadout.Slots[Slot].PieceId = MakeId(300 + Slot);
	}
	Run.Loadout.Slots[0].Mods = {MakeId(100), MakeId(999)};
	FKVChunk First;
	First.Style = 1;
	First.Slope = 5.5f;
	First.Center = FVector(0.0, 0.0, 12.5);
	FKVChunk Second;
	Second.Style = 2;
	Second.Center = FVector(1000.0, 0.0, -40.0);
	Run.Chunks = {First, Second};
	FKVEnemyState Scout;
	Scout.Kind = 1;
	Scout.Room = 1;
	Scout.Wave = -1;
	FKVEnemyState Guardian;
	Guardian.Kind = 5;
	Guardian.Room = 1;
	Guardian.Wave = 2;
	Guardian.Dead = true;
	Run.Enemies = {Scout, Guardian};
	FKVObjective Done;
	Done.Family = 0;
	Done.Complete = true;
	Done.FinishedAt = 40.0f;
	FKVObjective Later;
	Later.Family = 3;
	Later.Complete = true;
	Later.FinishedAt = 95.0f;
	FKVObjective Open;
	Open.Family = 5;
	Run.Objectives = {Done, Later, Open};
	Run.Loot = {10, 0, 5, 0, 0, 0};
	Run.Mods = {2};
}

class KVRunReportTest : public testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(Folder.IsValid());
		FCommandLine::Set(TEXT(""));
		Instance = NewGameInstanceObject(nullptr);
		Instance->SaveDir = Folder.Path();
		Instance->Profile = NewObject<UKVProfile>(Instance);
		FillProfile(*Instance->Profile);
	}

	FString ReportPath() const
	{
		return CombinePath3(Instance->SaveDir, TEXT("Reports"), Instance->Profile->Run.Id.ToString() + TEXT(".json"));
	}

	std::string ReadReport() const
	{
		TArray<uint8> Bytes;
		if (!FFileHelper::LoadFileToArray(Bytes, ReportPath()))
		{
			return std::string();
		}
		return std::string(reinterpret_cast<const char*>(Bytes.GetData()), static_cast<size_t>(Bytes.Num()));
	}

	FKVTestFolder Folder;
	FManualClock Clock{FixedUtcMs};
	FScopedClockOverride ClockOverride{Clock};
	UKVGameInstance* Instance = nullptr;
};

const char* const ExpectedActiveReport =
	"{\"schema\":1,\"version\":\"0.3.14\",\"origin\":\"HUMAN_UNREVIEWED\",\"laboratory\":false,"
	"\"humanAcceptance\":\"PENDING\",\"runId\":\"A0000001111111112222222233333333\",\"seed\":4242,"
	"\"durableSequence\":7,\"utc\":\"2025-12-06T05:46:40.123Z\",\"generatorRevision\":2,\"routeVariant\":1,"
	"\"technicalSamples\":false,\"elapsedSeconds\":130,\"shots\":12,\"meleeFinishes\":1,\"heatLocks\":2,"
	"\"damageTaken\":15.5,\"outcome\":\"IN_PROGRESS\",\"defeats\":0,\"reactivationsUsed\":1,\"geometry\":0,"
	"\"behavior\":0,\"objectives\":["
	"{\"family\":0,\"complete\":true,\"finishedAtSeconds\":40,\"segmentSeconds\":40,"
	"\"timingScope\":\"SINCE_PREVIOUS_OBJECTIVE_INCLUDES_TRAVEL\"},"
	"{\"family\":3,\"complete\":true,\"finishedAtSeconds\":95,\"segmentSeconds\":55,"
	"\"timingScope\":\"SINCE_PREVIOUS_OBJECTIVE_INCLUDES_TRAVEL\"},"
	"{\"family\":5,\"complete\":false,\"finishedAtSeconds\":0,\"segmentSeconds\":35,"
	"\"timingScope\":\"SINCE_PREVIOUS_OBJECTIVE_INCLUDES_TRAVEL\"}],"
	"\"acquiredResources\":[10,0,5,0,0,0],\"resourcesDelivered\":false,"
	"\"narrativeRevision\":\"cuenca-2026.11.25-r1\",\"narrativeResult\":\"INCOMPLETE\","
	"\"narrativeText\":\"MISI\xc3\x93N INCOMPLETA. El bot\xc3\xadn sigue pendiente; no se ha depositado en el "
	"almac\xc3\xa9n.\",\"resumedThisProcess\":false,\"ordersSnapshotSequence\":7,"
	"\"ordersScope\":\"PROFILE_SNAPSHOT_NOT_CAUSAL_ATTRIBUTION\",\"loadout\":[";

TEST_F(KVRunReportTest, WritesTheActiveReportByteForByte)
{
	ASSERT_TRUE(Instance->WriteRunReport());
	const std::string Report = ReadReport();
	ASSERT_GE(Report.size(), std::string(ExpectedActiveReport).size());
	EXPECT_EQ(Report.substr(0, std::string(ExpectedActiveReport).size()), ExpectedActiveReport);
	// The cached sections follow, spliced raw: first slot with its one known mod (the unknown id is left out).
	const TArray<FKVPieceDesign>& Designs = GetPieceDesigns();
	const std::string FirstSlot = "{\"slot\":0,\"name\":\"" + GetSlotNames()[0].ToUtf8() + "\",\"part\":\""
		+ Designs[0].Id.ToUtf8() + "\",\"modKinds\":[3]}";
	EXPECT_NE(Report.find("\"loadout\":[" + FirstSlot + ",{\"slot\":1,"), std::string::npos);
	const std::string Tail = "],\"route\":[{\"style\":1,\"slope\":5.5,\"z\":12.5},{\"style\":2,\"slope\":0,\"z\":-40}],"
		"\"encounters\":[{\"kind\":1,\"room\":1,\"wave\":-1,\"dead\":false},{\"kind\":5,\"room\":1,\"wave\":2,"
		"\"dead\":true}],\"profileOrdersAtSnapshot\":[{\"id\":\"A00000C8111111112222222233333333\",\"design\":34,"
		"\"startUtc\":1765000000.5,\"endUtc\":1765001200.5,\"delivered\":false,\"cancelled\":false}]}";
	ASSERT_GE(Report.size(), Tail.size());
	EXPECT_EQ(Report.substr(Report.size() - Tail.size()), Tail);
	EXPECT_EQ(Report.find('\n'), std::string::npos);
	EXPECT_NE(static_cast<unsigned char>(Report[0]), 0xEF);
}

TEST_F(KVRunReportTest, RebuildsOnlyTheSectionsWhoseDataChanged)
{
	struct FStep
	{
		const char* Name;
		void (*Change)(UKVProfile&);
		int32 Loadout;
		int32 Route;
		int32 Encounters;
		int32 Orders;
	};
	const FStep Steps[] = {
		{"First", [](UKVProfile&) {}, 1, 1, 1, 1},
		{"Unchanged", [](UKVProfile& Profile) { Profile.Run.Elapsed += 5.0f; ++Profile.Sequence; }, 1, 1, 1, 1},
		{"ModCopyAdded", [](UKVProfile& Profile) { FKVModCopy Copy; Copy.Id = MakeId(101); Profile.Mods.Add(Copy); }, 2, 1, 1, 1},
		{"EnemyDead", [](UKVProfile& Profile) { Profile.Run.Enemies[0].Dead = true; }, 2, 1, 2, 1},
		{"EnemyHealthOnly", [](UKVProfile& Profile) { Profile.Run.Enemies[0].Health = 1.0f; }, 2, 1, 2, 1},
		{"OrderAdded", [](UKVProfile& Profile) { FKVOrder Order; Order.Id = MakeId(201); Profile.Orders.Add(Order); }, 2, 1, 2, 2},
		{"ChunkHeight", [](UKVProfile& Profile) { Profile.Run.Chunks[1].Center.Z = 5.0; }, 2, 2, 2, 2},
		{"ChunkYawOnly", [](UKVProfile& Profile) { Profile.Run.Chunks[1].Yaw = 90.0f; }, 2, 2, 2, 2},
	};
	for (const FStep& Step : Steps)
	{
		SCOPED_TRACE(Step.Name);
		Step.Change(*Instance->Profile);
		ASSERT_TRUE(Instance->WriteRunReport());
		EXPECT_EQ(Instance->LoadoutReportRebuilds(), Step.Loadout);
		EXPECT_EQ(Instance->RouteReportRebuilds(), Step.Route);
		EXPECT_EQ(Instance->EncounterReportRebuilds(), Step.Encounters);
		EXPECT_EQ(Instance->OrdersReportRebuilds(), Step.Orders);
	}
}

TEST_F(KVRunReportTest, SettledReportFreezesExceptTheOrdersSnapshot)
{
	ASSERT_TRUE(Instance->WriteRunReport());
	FKVRun& Run = Instance->Profile->Run;
	Run.Active = false;
	Run.Resolution = TEXT("FAILED");
	// The last report said IN_PROGRESS: the settled run gets a fresh report with its outcome.
	ASSERT_TRUE(Instance->WriteRunReport());
	const std::string Settled = ReadReport();
	EXPECT_NE(Settled.find("\"outcome\":\"FAILED\",\"defeats\":1"), std::string::npos);
	EXPECT_NE(Settled.find("\"resourcesDelivered\":false"), std::string::npos);
	EXPECT_NE(Settled.find("\"narrativeResult\":\"FAILED\""), std::string::npos);

	// Later saves change only the orders members, even with a later clock and changed run data.
	Clock.AdvanceMilliseconds(60000);
	Instance->Profile->Sequence = 9;
	Run.Elapsed = 999.0f;
	FKVOrder Order;
	Order.Id = MakeId(202);
	Instance->Profile->Orders.Add(Order);
	ASSERT_TRUE(Instance->WriteRunReport());
	const std::string Frozen = ReadReport();
	const size_t OrdersAt = Settled.find("\"ordersSnapshotSequence\"");
	ASSERT_NE(OrdersAt, std::string::npos);
	EXPECT_EQ(Frozen.substr(0, OrdersAt), Settled.substr(0, OrdersAt));
	EXPECT_NE(Frozen.find("\"ordersSnapshotSequence\":9,\"ordersScope\""), std::string::npos);
	EXPECT_NE(Frozen.find("A00000CA111111112222222233333333"), std::string::npos);
	EXPECT_EQ(Frozen.rfind("\"profileOrdersAtSnapshot\":["), Frozen.find("\"profileOrdersAtSnapshot\":["));

	// A report holding another outcome is replaced.
	Run.Resolution = TEXT("ABANDONED");
	ASSERT_TRUE(Instance->WriteRunReport());
	const std::string Replaced = ReadReport();
	EXPECT_NE(Replaced.find("\"outcome\":\"ABANDONED\""), std::string::npos);
	EXPECT_NE(Replaced.find("\"elapsedSeconds\":999"), std::string::npos);
}

TEST_F(KVRunReportTest, OlderReportWithoutRunIdGetsNoDuplicateSections)
{
	Instance->Profile->Run.Active = false;
	Instance->Profile->Run.Resolution = TEXT("EXTRACTED");
	const std::string Path = ReportPath().ToUtf8();
	FKVTestFolder::WriteFile(Path, "{\"outcome\":\"extracted\",\"note\":\"kept\",\"loadout\":[],\"route\":[1]}");
	ASSERT_TRUE(Instance->WriteRunReport());
	const std::string Report = ReadReport();
	EXPECT_EQ(Report.rfind("\"loadout\":"), Report.find("\"loadout\":"));
	EXPECT_EQ(Report.rfind("\"route\":"), Report.find("\"route\":"));
	EXPECT_NE(Report.find("{\"outcome\":\"EXTRACTED\",\"note\":\"kept\",\"schema\":1"), std::string::npos);
	EXPECT_NE(Report.find("\"resourcesDelivered\":true"), std::string::npos);
}

TEST_F(KVRunReportTest, ObstructedStagingFailsAndKeepsThePreviousReport)
{
	ASSERT_TRUE(Instance->WriteRunReport());
	const std::string Before = ReadReport();
	std::filesystem::create_directories((ReportPath() + TEXT(".writing")).ToUtf8());
	Instance->Profile->Run.ShotsFired = 99;
	FKVLogCapture Capture;
	EXPECT_FALSE(Instance->WriteRunReport());
	EXPECT_EQ(ReadReport(), Before);
}

TEST_F(KVRunReportTest, NothingIsWrittenWithoutARunOrWhileBlocked)
{
	Instance->Profile->Run.Id = FGuid();
	EXPECT_TRUE(Instance->WriteRunReport());
	EXPECT_FALSE(std::filesystem::exists(Folder.NativePath() + "/Reports"));
	FillProfile(*Instance->Profile);
	Instance->bSaveBlocked = true;
	EXPECT_FALSE(Instance->WriteRunReport());
	EXPECT_FALSE(std::filesystem::exists(Folder.NativePath() + "/Reports"));
	Instance->Profile = nullptr;
	EXPECT_TRUE(Instance->WriteRunReport());
	EXPECT_EQ(Instance->GetExpeditionStatusCode(), FString(TEXT("NO_EXPEDITION")));
}

TEST(CombinePath3, JoinsWithOneSlash)
{
	EXPECT_EQ(CombinePath3(TEXT("/a"), TEXT("Reports"), TEXT("x.json")), FString(TEXT("/a/Reports/x.json")));
	EXPECT_EQ(CombinePath3(TEXT("/a/"), TEXT("Reports"), TEXT("/x.json")), FString(TEXT("/a/Reports/x.json")));
	EXPECT_EQ(CombinePath3(TEXT("C:\\a\\"), TEXT("Reports"), TEXT("x.json")), FString(TEXT("C:\\a\\Reports/x.json")));
}
} // namespace

namespace
{
TEST_F(KVRunReportTest, NonFiniteNumbersBecomeNullWithAWarning)
{
	Instance->Profile->Run.DamageTaken = std::numeric_limits<float>::infinity();
	FKVLogCapture Capture;
	ASSERT_TRUE(Instance->WriteRunReport());
	EXPECT_NE(ReadReport().find("\"damageTaken\":null"), std::string::npos);
	bool bWarned = false;
	for (const std::string& Line : Capture.Lines())
	{
		bWarned = bWarned || Line.find("not finite") != std::string::npos;
	}
	EXPECT_TRUE(bWarned);
}
} // namespace
