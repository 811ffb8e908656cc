/*
 * Checks the JSON report of a run, written to Reports/<run id>.json below the save folder. The
 * fixture fills a profile with known values and fixes the clock, so whole reports can be compared
 * byte for byte with texts written by hand. Further tests follow the cached sections and their
 * rebuild counters, the freezing of a settled run's report, and failures that must leave the old
 * file alone. The last tests go through SaveProfile, where a report that cannot be written must
 * not fail the save.
 */
#include "Korvanthel/Persistence/KVRunReport.h"

#include "Core/CommandLine.h"
#include "Core/FileHelper.h"
#include "Core/JsonSerializer.h"
#include "Core/ManualClock.h"
#include "Core/ScopedClockOverride.h"

#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Persistence/KVGameInstance.h"

#include "Game/Support/KVStoreTestSupport.h"
#include "Game/Support/KVTestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr int64 FixedUtcMs = 1765000000123;                       // 2025-12-06T05:46:40.123Z
constexpr int32 FanHandDesign = EKVPieceDesign::HandLeftFan;      // "P1-HAND-L-FAN": geometry 1, left hand
constexpr int32 BrakeHandDesign = EKVPieceDesign::HandRightBrake; // "P1-HAND-R-BRAKE": behaviour 2, right hand

// The seed goes into the first word only, so ids can be recognised in the report: MakeId(200)
// prints as A00000C8 followed by the three fixed words.
FGuid MakeId(uint32 Seed)
{
	return FGuid(0xA0000000u + Seed, 0x11111111u, 0x22222222u, 0x33333333u);
}

// An active run: 25 slots (base designs, a fan left hand, a braking right hand, mods on two slots), two sectors,
// two enemies (one dead), three objectives (two complete), one order in the profile.
void FillProfile(UKVProfile& Profile)
{
	Profile.Sequence = 7;
	FKVModCopy Mod;
	Mod.Id = MakeId(100);
	Mod.Kind = 3;
	FKVModCopy HandMod;
	HandMod.Id = MakeId(101);
	HandMod.Kind = 5;
	// Slots refer to these copies by id and the report prints their kinds, so id 100 appears as 3
	// and id 101 as 5.
	Profile.Mods = {Mod, HandMod};
	FKVOrder Order;
	Order.Id = MakeId(200);
	Order.Design = EKVPieceDesign::HandLeftLineUpgrade;
	Order.StartUtc = 1765000000.5;
	Order.EndUtc = 1765001200.5;
	Order.Cost = {1, 2, 3, 4, 5, 6};
	Profile.Orders = {Order};
	FKVRun& Run = Profile.Run;
	// Starts from a default run, so nothing set earlier can leak into the expected text.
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
	// The report prints the reactivations used, not those left: none left here becomes
	// "reactivationsUsed":1.
	Run.Player.Reactivations = 0;
	Run.Loadout.BalanceRevision = 3;
	Run.Loadout.Slots.SetNum(25);
	for (int32 Slot = 0; Slot < 25; ++Slot)
	{
		// Designs 0 to 24 match the slot numbers, which gives parts P1-T0-SL01 to P1-T0-SL25 until
		// the two hands are replaced below.
		Run.Loadout.Slots[Slot].Part = Slot;
		Run.Loadout.Slots[Slot].PieceId = MakeId(300 + Slot);
	}
	Run.Loadout.Slots[19].Part = FanHandDesign;
	Run.Loadout.Slots[20].Part = BrakeHandDesign;
	// The unknown id is left out of "modKinds"; the order of the others is the slot's.
	Run.Loadout.Slots[0].Mods = {MakeId(100), MakeId(999)};
	Run.Loadout.Slots[19].Mods = {MakeId(101), MakeId(100)};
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
	Scout.Health = 90.0f;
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
	// The open objective has no finish time, so its segment runs from the last finish to the
	// elapsed time. The three segments are 40, 95 - 40 = 55 and 130 - 95 = 35.
	Open.Family = 5;
	Run.Objectives = {Done, Later, Open};
	// The amounts add up to 15 and one mod follows, which is where the "15 unidades" and "1 mods"
	// of the extraction text come from.
	Run.Loot = {10, 0, 5, 0, 0, 0};
	Run.Mods = {2};
}

// An unreadable file gives an empty string, the same as an empty file. Tests that care whether the
// file exists ask the file system instead.
std::string ReadBytes(const FString& Path)
{
	TArray<uint8> Bytes;
	if (!FFileHelper::LoadFileToArray(Bytes, Path))
	{
		return std::string();
	}
	return std::string(reinterpret_cast<const char*>(Bytes.GetData()), static_cast<size_t>(Bytes.Num()));
}

// Position of Needle in Text; a missing needle fails the test.
size_t FindOrFail(const std::string& Text, const std::string& Needle)
{
	const size_t At = Text.find(Needle);
	// EXPECT does not stop the test, so a missing needle is returned as npos. Code that goes on to
	// calculate with a position uses find and ASSERT_NE instead.
	EXPECT_NE(At, std::string::npos) << Needle;
	return At;
}

class KVRunReportTest : public testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(Folder.IsValid());
		// Switches on the command line can change the "origin" member, so each test starts with an
		// empty line, and TearDown restores that for the tests that follow.
		FCommandLine::Set(TEXT(""));
		Instance = MakeInstance("main");
	}
	void TearDown() override { FCommandLine::Set(TEXT("")); }

	// A fresh game instance with the fixture profile and its own profile folder under the test folder.
	UKVGameInstance* MakeInstance(const char* SubFolder)
	{
		// The profile is created with the instance as its outer object, and the separate folder
		// lets one test run many cases without one finding another's report.
		UKVGameInstance* const Made = NewGameInstanceObject(nullptr);
		Made->SaveDir = Folder.Path() + TEXT("/") + FString::FromUtf8(SubFolder);
		Made->Profile = NewObject<UKVProfile>(Made);
		FillProfile(*Made->Profile);
		return Made;
	}

	// The path depends on the run id in the profile, so it can only be asked for while the
	// instance has a profile.
	static FString ReportPathOf(const UKVGameInstance& Of)
	{
		return CombinePath3(Of.SaveDir, TEXT("Reports"), Of.Profile->Run.Id.ToString() + TEXT(".json"));
	}
	FString ReportPath() const { return ReportPathOf(*Instance); }
	std::string ReadReport() const { return ReadBytes(ReportPath()); }
	// Returns null when the file is missing or is not a JSON object, so callers must test the
	// pointer before reading members.
	static TSharedPtr<FJsonObject> ParseReport(const UKVGameInstance& Of)
	{
		TSharedPtr<FJsonObject> Report;
		if (!FJsonSerializer::DeserializeObjectUtf8(ReadBytes(ReportPathOf(Of)), Report))
		{
			return nullptr;
		}
		return Report;
	}

	FKVTestFolder Folder;
	FManualClock Clock{FixedUtcMs};
	// The override refers to Clock and is declared after it, so it is destroyed first and never
	// points at a dead clock.
	FScopedClockOverride ClockOverride{Clock};
	UKVGameInstance* Instance = nullptr;
};

// The whole report of the fixture, byte for byte.
const char* const ExpectedActiveReport =
	"{\"schema\":1,\"version\":\"0.3.14\",\"origin\":\"HUMAN_UNREVIEWED\",\"laboratory\":false,"
	"\"humanAcceptance\":\"PENDING\",\"runId\":\"A0000001111111112222222233333333\",\"seed\":4242,"
	"\"durableSequence\":7,\"utc\":\"2025-12-06T05:46:40.123Z\",\"generatorRevision\":2,\"routeVariant\":1,"
	"\"technicalSamples\":false,\"elapsedSeconds\":130,\"shots\":12,\"meleeFinishes\":1,\"heatLocks\":2,"
	"\"damageTaken\":15.5,\"outcome\":\"IN_PROGRESS\",\"defeats\":0,\"reactivationsUsed\":1,\"geometry\":1,"
	"\"behavior\":2,\"objectives\":["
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
	"\"ordersScope\":\"PROFILE_SNAPSHOT_NOT_CAUSAL_ATTRIBUTION\",\"loadout\":["
	"{\"slot\":0,\"name\":\"Planta izquierda\",\"part\":\"P1-T0-SL01\",\"modKinds\":[3]},"
	"{\"slot\":1,\"name\":\"Planta derecha\",\"part\":\"P1-T0-SL02\",\"modKinds\":[]},"
	"{\"slot\":2,\"name\":\"Pie izquierdo\",\"part\":\"P1-T0-SL03\",\"modKinds\":[]},"
	"{\"slot\":3,\"name\":\"Pie derecho\",\"part\":\"P1-T0-SL04\",\"modKinds\":[]},"
	"{\"slot\":4,\"name\":\"Rodilla izquierda\",\"part\":\"P1-T0-SL05\",\"modKinds\":[]},"
	"{\"slot\":5,\"name\":\"Rodilla derecha\",\"part\":\"P1-T0-SL06\",\"modKinds\":[]},"
	"{\"slot\":6,\"name\":\"Muslo izquierdo\",\"part\":\"P1-T0-SL07\",\"modKinds\":[]},"
	"{\"slot\":7,\"name\":\"Muslo derecho\",\"part\":\"P1-T0-SL08\",\"modKinds\":[]},"
	"{\"slot\":8,\"name\":\"Pelvis\",\"part\":\"P1-T0-SL09\",\"modKinds\":[]},"
	"{\"slot\":9,\"name\":\"Abdomen\",\"part\":\"P1-T0-SL10\",\"modKinds\":[]},"
	"{\"slot\":10,\"name\":\"Torso\",\"part\":\"P1-T0-SL11\",\"modKinds\":[]},"
	"{\"slot\":11,\"name\":\"Hombro izquierdo\",\"part\":\"P1-T0-SL12\",\"modKinds\":[]},"
	"{\"slot\":12,\"name\":\"Hombro derecho\",\"part\":\"P1-T0-SL13\",\"modKinds\":[]},"
	"{\"slot\":13,\"name\":\"Antebrazo izquierdo\",\"part\":\"P1-T0-SL14\",\"modKinds\":[]},"
	"{\"slot\":14,\"name\":\"Antebrazo derecho\",\"part\":\"P1-T0-SL15\",\"modKinds\":[]},"
	"{\"slot\":15,\"name\":\"Codo izquierdo\",\"part\":\"P1-T0-SL16\",\"modKinds\":[]},"
	"{\"slot\":16,\"name\":\"Codo derecho\",\"part\":\"P1-T0-SL17\",\"modKinds\":[]},"
	"{\"slot\":17,\"name\":\"Brazo izquierdo\",\"part\":\"P1-T0-SL18\",\"modKinds\":[]},"
	"{\"slot\":18,\"name\":\"Brazo derecho\",\"part\":\"P1-T0-SL19\",\"modKinds\":[]},"
	"{\"slot\":19,\"name\":\"Mano izquierda\",\"part\":\"P1-HAND-L-FAN\",\"modKinds\":[5,3]},"
	"{\"slot\":20,\"name\":\"Mano derecha\",\"part\":\"P1-HAND-R-BRAKE\",\"modKinds\":[]},"
	"{\"slot\":21,\"name\":\"Cuello\",\"part\":\"P1-T0-SL22\",\"modKinds\":[]},"
	"{\"slot\":22,\"name\":\"Cabeza\",\"part\":\"P1-T0-SL23\",\"modKinds\":[]},"
	"{\"slot\":23,\"name\":\"Espalda estructural\",\"part\":\"P1-T0-SL24\",\"modKinds\":[]},"
	"{\"slot\":24,\"name\":\"Modulo dorsal\",\"part\":\"P1-T0-SL25\",\"modKinds\":[]}],"
	"\"route\":[{\"style\":1,\"slope\":5.5,\"z\":12.5},{\"style\":2,\"slope\":0,\"z\":-40}],"
	"\"encounters\":[{\"kind\":1,\"room\":1,\"wave\":-1,\"dead\":false},"
	"{\"kind\":5,\"room\":1,\"wave\":2,\"dead\":true}],"
	"\"profileOrdersAtSnapshot\":[{\"id\":\"A00000C8111111112222222233333333\",\"design\":34,"
	"\"startUtc\":1765000000.5,\"endUtc\":1765001200.5,\"delivered\":false,\"cancelled\":false}]}";

TEST_F(KVRunReportTest, WritesTheActiveReportByteForByte)
{
	ASSERT_TRUE(Instance->WriteRunReport());
	EXPECT_EQ(ReadReport(), ExpectedActiveReport);
	// The text is first written under the staged name; after a good write that name must be gone.
	EXPECT_FALSE(std::filesystem::exists((ReportPath() + FFileHelper::StagedSuffix).ToUtf8()));
	// The writer's buffer keeps the text it published.
	EXPECT_EQ(Instance->ReportText.ToUtf8(), ExpectedActiveReport);
}

// Pieces of the fixture's report as its members print them, for the whole texts below.
const std::string GoldenRunHead =
	"\"schema\":1,\"version\":\"0.3.14\",\"origin\":\"HUMAN_UNREVIEWED\",\"laboratory\":false,"
	"\"humanAcceptance\":\"PENDING\",\"runId\":\"A0000001111111112222222233333333\",\"seed\":4242,"
	"\"durableSequence\":7,\"utc\":\"2025-12-06T05:46:40.123Z\",\"generatorRevision\":2,\"routeVariant\":1,"
	"\"technicalSamples\":false,";
// Kept apart from GoldenStats because "outcome" and "defeats", which differ between cases, are
// printed between the two.
const std::string GoldenCounts = "\"elapsedSeconds\":130,\"shots\":12,\"meleeFinishes\":1,\"heatLocks\":2,"
								 "\"damageTaken\":15.5,";
const std::string GoldenStats = "\"reactivationsUsed\":1,\"geometry\":1,\"behavior\":2,";
const std::string GoldenObjectivesOpenAt35 =
	"\"objectives\":[{\"family\":0,\"complete\":true,\"finishedAtSeconds\":40,\"segmentSeconds\":40,"
	"\"timingScope\":\"SINCE_PREVIOUS_OBJECTIVE_INCLUDES_TRAVEL\"},"
	"{\"family\":3,\"complete\":true,\"finishedAtSeconds\":95,\"segmentSeconds\":55,"
	"\"timingScope\":\"SINCE_PREVIOUS_OBJECTIVE_INCLUDES_TRAVEL\"},"
	"{\"family\":5,\"complete\":false,\"finishedAtSeconds\":0,\"segmentSeconds\":35,"
	"\"timingScope\":\"SINCE_PREVIOUS_OBJECTIVE_INCLUDES_TRAVEL\"}],";
const std::string GoldenLoot = "\"acquiredResources\":[10,0,5,0,0,0],";
const std::string GoldenRevision = "\"narrativeRevision\":\"cuenca-2026.11.25-r1\",";
// The accented letters stand directly in the source here, while the full report above spells them
// as escapes. Both give the same bytes only when the source is compiled as UTF-8.
const std::string GoldenIncomplete = "\"narrativeResult\":\"INCOMPLETE\",\"narrativeText\":\"MISIÓN INCOMPLETA. El "
									 "botín sigue pendiente; no se ha depositado en el almacén.\",";
const std::string GoldenFailed = "\"narrativeResult\":\"FAILED\",\"narrativeText\":\"EXPEDICIÓN FALLIDA. El botín de "
								 "la salida no se depositó; la caída no acredita muerte humana ni Retorno.\",";
// Fixed to sequence 7. A case that changes the sequence has to write these two members out itself.
const std::string GoldenOrdersMembers7 =
	"\"ordersSnapshotSequence\":7,\"ordersScope\":\"PROFILE_SNAPSHOT_NOT_CAUSAL_ATTRIBUTION\",";
const std::string GoldenRoute =
	"\"route\":[{\"style\":1,\"slope\":5.5,\"z\":12.5},{\"style\":2,\"slope\":0,\"z\":-40}],";
const std::string GoldenEncounters = "\"encounters\":[{\"kind\":1,\"room\":1,\"wave\":-1,\"dead\":false},{\"kind\":5,"
									 "\"room\":1,\"wave\":2,\"dead\":true}],";
const std::string GoldenOrder =
	"{\"id\":\"A00000C8111111112222222233333333\",\"design\":34,\"startUtc\":1765000000.5,\"endUtc\":1765001200.5,"
	"\"delivered\":false,\"cancelled\":false}";

// The 25-slot loadout member of the hand-written report above, with its trailing comma.
std::string GoldenLoadout()
{
	// Cuts from the "loadout" key up to the "route" key, so the two must stay neighbours in the
	// report above.
	const std::string Whole = ExpectedActiveReport;
	const size_t From = Whole.find("\"loadout\":[");
	const size_t To = Whole.find("\"route\":[");
	return Whole.substr(From, To - From);
}

// Whole reports written from hand for representative runs: a fresh report streamed from nothing (active,
// resumed, settled, with numbers that are not finite, without orders, objectives or enemies), a frozen one
// refreshed from its file, and an older report of the same outcome completed from its file.
TEST_F(KVRunReportTest, WritesRepresentativeReportsByteForByte)
{
	struct FGoldenCase
	{
		const char* Name;
		std::function<void(UKVGameInstance&)> Prepare;
		// Written to disk before the first write, which lets a case start from a report that
		// another program run left behind.
		std::string ExistingReport;                    // the file before the first write, or empty
		std::function<void(UKVGameInstance&)> Between; // when set: a first write, this, then the write checked
		std::string Expected;
		bool bWarnsNonFinite;
	};
	// The returned function keeps only the pointer, so the text passed in must outlive the table
	// of cases; the callers pass literals.
	const auto Settle = [](const TCHAR* Resolution)
	{
		return [Resolution](UKVGameInstance& Of)
		{
			Of.Profile->Run.Active = false;
			Of.Profile->Run.Resolution = Resolution;
		};
	};
	const std::string Loadout = GoldenLoadout();
	// An older report of the same outcome without "runId", and what the writer completes it to.
	const auto OlderReport = [](const std::string& Note)
	{
		// The outcome is in lower case and the sections have useless contents, "encounters" even
		// the wrong JSON type. The writer has to match the first and drop the others.
		return "{\"outcome\":\"extracted\",\"note\":\"" + Note
			+ "\",\"loadout\":[],\"route\":[1],\"encounters\":{},\"profileOrdersAtSnapshot\":[],\"ordersScope\":\"x\"}";
	};
	const auto CompletedOlderReport = [&](const std::string& Note)
	{
		// Members found in the old report keep their place but take the run's values, so "outcome"
		// stays first and changes to upper case. Missing members follow in their usual order, and
		// the unknown "note" survives.
		return "{\"outcome\":\"EXTRACTED\",\"note\":\"" + Note
			+ "\",\"ordersScope\":\"PROFILE_SNAPSHOT_NOT_CAUSAL_ATTRIBUTION\"," + GoldenRunHead + GoldenCounts
			+ "\"defeats\":0," + GoldenStats + GoldenObjectivesOpenAt35 + GoldenLoot + "\"resourcesDelivered\":true,"
			+ GoldenRevision
			+ "\"narrativeResult\":\"EXTRACTED\",\"narrativeText\":\"EXTRACCIÓN CONFIRMADA. Se depositaron 15 "
			  "unidades de recursos y 1 mods de esta expedición. Lo depositado corresponde solo a esta salida; no "
			  "acredita control territorial ni el destino de Tesmari.\",\"resumedThisProcess\":false,"
			  "\"ordersSnapshotSequence\":7,"
			+ Loadout + GoldenRoute + GoldenEncounters + "\"profileOrdersAtSnapshot\":[" + GoldenOrder + "]}";
	};
	// Long enough to make the part before the sections far larger than that of any report written
	// by the fixture.
	const std::string LongNote(40000, 'n');
	// The same report written a minute after the fixture's time, as the second write of a case is.
	const auto LaterByAMinute = [](std::string Report)
	{
		const std::string Utc = "\"utc\":\"2025-12-06T05:46:40.123Z\"";
		// Only the timestamp may differ between a first write and one made 60,000 ms later, so
		// 05:46:40 becomes 05:47:40 and nothing else moves.
		return Report.replace(Report.find(Utc), Utc.size(), "\"utc\":\"2025-12-06T05:47:40.123Z\"");
	};
	// Stops just before the orders members, because the fresh and the frozen case share everything
	// up to there and then differ in sequence and orders.
	const std::string FailedReport = "{" + GoldenRunHead + GoldenCounts + "\"outcome\":\"FAILED\",\"defeats\":1,"
		+ GoldenStats + GoldenObjectivesOpenAt35 + GoldenLoot + "\"resourcesDelivered\":false," + GoldenRevision
		+ GoldenFailed + "\"resumedThisProcess\":false,";
	const FGoldenCase Cases[] = {
		{"Resumed", [](UKVGameInstance& Of) { Of.ResumedRunId = Of.Profile->Run.Id; }, "", nullptr,
			"{" + GoldenRunHead + GoldenCounts + "\"outcome\":\"IN_PROGRESS\",\"defeats\":0," + GoldenStats
				+ GoldenObjectivesOpenAt35 + GoldenLoot + "\"resourcesDelivered\":false," + GoldenRevision
				+ "\"narrativeResult\":\"INCOMPLETE\",\"narrativeText\":\"EXPEDICIÓN REANUDADA. Conserva su "
				  "semilla y estado; la extracción debe confirmarse de nuevo.\\nMISIÓN INCOMPLETA. El botín sigue "
				  "pendiente; no se ha depositado en el almacén.\",\"resumedThisProcess\":true,"
				+ GoldenOrdersMembers7 + Loadout + GoldenRoute + GoldenEncounters + "\"profileOrdersAtSnapshot\":["
				+ GoldenOrder + "]}",
			false},
		{"SettledFresh", Settle(TEXT("FAILED")), "", nullptr,
			FailedReport + GoldenOrdersMembers7 + Loadout + GoldenRoute + GoldenEncounters
				+ "\"profileOrdersAtSnapshot\":[" + GoldenOrder + "]}",
			false},
		{"SettledFrozen", Settle(TEXT("FAILED")), "",
			[](UKVGameInstance& Of)
			{
				// Sequence, shots and route style all change before the second write, but the
				// expected text shows only the new sequence and the added order. Even "utc" keeps
				// the time of the first write.
				Of.Profile->Sequence = 9;
				++Of.Profile->Run.ShotsFired;
				Of.Profile->Run.Chunks[0].Style = 0;
				FKVOrder Order;
				Order.Id = MakeId(202);
				Order.Design = 3;
				Order.Cancelled = true;
				Of.Profile->Orders.Add(Order);
			},
			FailedReport + "\"ordersSnapshotSequence\":9,\"ordersScope\":\"PROFILE_SNAPSHOT_NOT_CAUSAL_ATTRIBUTION\","
				+ Loadout + GoldenRoute + GoldenEncounters + "\"profileOrdersAtSnapshot\":[" + GoldenOrder
				+ ",{\"id\":\"A00000CA111111112222222233333333\",\"design\":3,\"startUtc\":0,\"endUtc\":0,"
				  "\"delivered\":false,\"cancelled\":true}]}",
			false},
		{"NotFinite",
			[](UKVGameInstance& Of)
			{
				// The four bad values lie in different parts of the report: the counts, the
				// elapsed time, the route section and the orders section.
				Of.Profile->Run.DamageTaken = std::numeric_limits<float>::infinity();
				// This value spoils two numbers, because the open objective's segment is derived
				// from the elapsed time as well.
				Of.Profile->Run.Elapsed = std::numeric_limits<float>::quiet_NaN();
				Of.Profile->Run.Chunks[1].Slope = -std::numeric_limits<float>::infinity();
				Of.Profile->Orders[0].StartUtc = std::numeric_limits<double>::quiet_NaN();
			},
			"", nullptr,
			"{" + GoldenRunHead
				+ "\"elapsedSeconds\":null,\"shots\":12,\"meleeFinishes\":1,\"heatLocks\":2,\"damageTaken\":null,"
				  "\"outcome\":\"IN_PROGRESS\",\"defeats\":0,"
				+ GoldenStats
				+ "\"objectives\":[{\"family\":0,\"complete\":true,\"finishedAtSeconds\":40,\"segmentSeconds\":40,"
				  "\"timingScope\":\"SINCE_PREVIOUS_OBJECTIVE_INCLUDES_TRAVEL\"},"
				  "{\"family\":3,\"complete\":true,\"finishedAtSeconds\":95,\"segmentSeconds\":55,"
				  "\"timingScope\":\"SINCE_PREVIOUS_OBJECTIVE_INCLUDES_TRAVEL\"},"
				  "{\"family\":5,\"complete\":false,\"finishedAtSeconds\":0,\"segmentSeconds\":null,"
				  "\"timingScope\":\"SINCE_PREVIOUS_OBJECTIVE_INCLUDES_TRAVEL\"}],"
				+ GoldenLoot + "\"resourcesDelivered\":false," + GoldenRevision + GoldenIncomplete
				+ "\"resumedThisProcess\":false," + GoldenOrdersMembers7 + Loadout
				+ "\"route\":[{\"style\":1,\"slope\":5.5,\"z\":12.5},{\"style\":2,\"slope\":null,\"z\":-40}],"
				+ GoldenEncounters
				+ "\"profileOrdersAtSnapshot\":[{\"id\":\"A00000C8111111112222222233333333\",\"design\":34,"
				  "\"startUtc\":null,\"endUtc\":1765001200.5,\"delivered\":false,\"cancelled\":false}]}",
			true},
		{"NothingListed",
			[](UKVGameInstance& Of)
			{
				// Empty lists must be printed as [] and not left out, so a reader finds the same
				// keys in every report.
				Of.Profile->Orders.Empty();
				Of.Profile->Run.Objectives.Empty();
				Of.Profile->Run.Enemies.Empty();
				Of.Profile->Run.Loot.Empty();
			},
			"", nullptr,
			"{" + GoldenRunHead + GoldenCounts + "\"outcome\":\"IN_PROGRESS\",\"defeats\":0," + GoldenStats
				+ "\"objectives\":[],\"acquiredResources\":[],\"resourcesDelivered\":false," + GoldenRevision
				+ GoldenIncomplete + "\"resumedThisProcess\":false," + GoldenOrdersMembers7 + Loadout + GoldenRoute
				+ "\"encounters\":[],\"profileOrdersAtSnapshot\":[]}",
			false},
		{"OlderReportCompleted", Settle(TEXT("EXTRACTED")), OlderReport("kept"), nullptr, CompletedOlderReport("kept"),
			false},
		// The older report's head outgrows the room the writer keeps in front of the sections it wrote before.
		{"LargerOlderReportAfterAnActiveOne", [](UKVGameInstance&) {}, "",
			[&](UKVGameInstance& Of)
			{
				// The first write was for an active run and left its sections in the writer's
				// buffer. Now the head in front of them suddenly has to hold 40,000 characters
				// more.
				Settle(TEXT("EXTRACTED"))(Of);
				FKVTestFolder::WriteFile(ReportPathOf(Of).ToUtf8(), OlderReport(LongNote));
			},
			LaterByAMinute(CompletedOlderReport(LongNote)), false},
	};
	for (const FGoldenCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// An earlier case with a second write has moved the clock on by a minute, so each case
		// sets it back.
		Clock.SetUtcUnixMilliseconds(FixedUtcMs);
		UKVGameInstance* const Writer = MakeInstance(Case.Name);
		Case.Prepare(*Writer);
		if (!Case.ExistingReport.empty())
		{
			FKVTestFolder::WriteFile(ReportPathOf(*Writer).ToUtf8(), Case.ExistingReport);
		}
		if (Case.Between)
		{
			ASSERT_TRUE(Writer->WriteRunReport());
			Clock.AdvanceMilliseconds(60000);
			Case.Between(*Writer);
		}
		// Created after the optional first write, so only warnings from the write under test are
		// counted.
		FKVLogCapture Capture;
		ASSERT_TRUE(Writer->WriteRunReport());
		EXPECT_EQ(ReadBytes(ReportPathOf(*Writer)), Case.Expected);
		EXPECT_EQ(Writer->ReportText.ToUtf8(), Case.Expected);
		EXPECT_EQ(Capture.Lines().size(), Case.bWarnsNonFinite ? 1u : 0u);
	}
}

// Each step changes the profile and writes again: only the sections whose keyed data changed are rebuilt, and
// a report made from the caches equals one made by a game instance whose caches are empty.
TEST_F(KVRunReportTest, RebuildsOnlyTheSectionsWhoseDataChanged)
{
	struct FStep
	{
		const char* Name;
		std::function<void(UKVProfile&)> Change;
		// This and the next three fields are running totals since the instance was created, not
		// rebuilds made by the step itself.
		int32 Loadout;
		int32 Route;
		int32 Encounters;
		int32 Orders;
	};
	// The steps build on one another because they all change the same profile: ModCopyKind, for
	// example, needs the third copy added by the step before it. A new step in the middle shifts
	// the totals of all later rows.
	const FStep Steps[] = {
		{"First", [](UKVProfile&) {}, 1, 1, 1, 1},
		{"Unchanged", [](UKVProfile&) {}, 1, 1, 1, 1},
		{"UnkeyedFactsOnly",
			[](UKVProfile& Profile)
			{
				// None of these values is printed in the four cached sections, so they may change
				// the report but must not cause a rebuild.
				Profile.Run.Elapsed += 5.0f;
				++Profile.Run.ShotsFired;
				++Profile.Sequence;
				Profile.Run.Objectives[2].Complete = true;
				Profile.Run.Objectives[2].FinishedAt = 135.0f;
				Profile.Run.BossDead = true;
				Profile.Run.Stage = 4;
			},
			1, 1, 1, 1},
		{"ModCopyAdded",
			[](UKVProfile& Profile)
			{
				// No slot refers to this copy, yet the loadout is rebuilt: its key covers the
				// whole list of mod copies, not only those in use.
				FKVModCopy Copy;
				Copy.Id = MakeId(102);
				Profile.Mods.Add(Copy);
			},
			2, 1, 1, 1},
		{"ModCopyKind", [](UKVProfile& Profile) { Profile.Mods[2].Kind = 7; }, 3, 1, 1, 1},
		{"ModCopyRemoved", [](UKVProfile& Profile) { Profile.Mods.RemoveAt(2); }, 4, 1, 1, 1},
		{"SlotModOrder",
			[](UKVProfile& Profile) {
				// The same two mods in another order print as [3,5] instead of [5,3], so the order
				// has to be part of the key.
				Profile.Run.Loadout.Slots[19].Mods = {MakeId(100), MakeId(101)};
			},
			5, 1, 1, 1},
		{"ReferenceWidth", [](UKVProfile& Profile) { Profile.Run.Loadout.ReferenceWidth = 80.0f; }, 6, 1, 1, 1},
		{"EnemyDead", [](UKVProfile& Profile) { Profile.Run.Enemies[0].Dead = true; }, 6, 1, 2, 1},
		{"EnemyHealthAndPlaceOnly",
			[](UKVProfile& Profile)
			{
				// Health and position are not printed in the encounters, so the total stays at 2.
				Profile.Run.Enemies[0].Health = 1.0f;
				Profile.Run.Enemies[0].Location.X += 1.0;
			},
			6, 1, 2, 1},
		{"EnemyWave", [](UKVProfile& Profile) { Profile.Run.Enemies[1].Wave = 0; }, 6, 1, 3, 1},
		{"OrderAdded",
			[](UKVProfile& Profile)
			{
				FKVOrder Order;
				Order.Id = MakeId(201);
				Profile.Orders.Add(Order);
			},
			6, 1, 3, 2},
		{"OrderCostOnly", [](UKVProfile& Profile) { Profile.Orders[0].Cost[0] = 99; }, 6, 1, 3, 2},
		{"OrderDelivered", [](UKVProfile& Profile) { Profile.Orders[1].Delivered = true; }, 6, 1, 3, 3},
		{"ChunkHeight", [](UKVProfile& Profile) { Profile.Run.Chunks[1].Center.Z = 5.0; }, 6, 2, 3, 3},
		{"ChunkYawCentreXAndSideOnly",
			[](UKVProfile& Profile)
			{
				// Only style, slope and the height of the centre are printed for a chunk. Yaw, the
				// X coordinate and the optional flag must leave the route cache alone.
				Profile.Run.Chunks[1].Yaw = 90.0f;
				Profile.Run.Chunks[1].Center.X += 1.0;
				Profile.Run.Chunks[1].Optional = !Profile.Run.Chunks[1].Optional;
			},
			6, 2, 3, 3},
		{"ChunksSwapped", [](UKVProfile& Profile) { Profile.Run.Chunks.Swap(0, 1); }, 6, 3, 3, 3},
	};
	int32 FreshIndex = 0;
	for (const FStep& Step : Steps)
	{
		SCOPED_TRACE(Step.Name);
		Step.Change(*Instance->Profile);
		ASSERT_TRUE(Instance->WriteRunReport());
		EXPECT_EQ(Instance->LoadoutReportRebuilds(), Step.Loadout);
		EXPECT_EQ(Instance->RouteReportRebuilds(), Step.Route);
		EXPECT_EQ(Instance->EncounterReportRebuilds(), Step.Encounters);
		EXPECT_EQ(Instance->OrdersReportRebuilds(), Step.Orders);
		const std::string Cached = ReadReport();

		// Shares the profile object but starts with empty caches and its own folder, so its report
		// is built completely anew.
		UKVGameInstance* const Fresh = NewGameInstanceObject(nullptr);
		Fresh->SaveDir = Folder.Path() + TEXT("/fresh") + FString::FromInt(FreshIndex++);
		Fresh->Profile = Instance->Profile;
		ASSERT_TRUE(Fresh->WriteRunReport());
		// Equal bytes show that no cache was stale. The comparison works because the fixture's
		// clock stands still, so both reports carry the same time.
		EXPECT_EQ(ReadBytes(ReportPathOf(*Fresh)), Cached);
	}
}

// The writer keeps the sections of its last text and replaces only what comes before them: whatever the head's
// length does, and when the text was replaced or emptied in between, the text is the report the file holds, and
// both equal the report of a game instance with nothing kept.
TEST_F(KVRunReportTest, ReportTextFollowsEveryWrite)
{
	struct FStep
	{
		const char* Name;
		std::function<void(UKVGameInstance&)> Change;
	};
	// The steps share one instance, so each meets the text left by the one before. Going from
	// sequence 7 to 8 keeps the head's length, while 130 to 130.25 also lengthens the open segment
	// from 35 to 35.25. Two steps damage ReportText itself, which the writer must notice.
	const FStep Steps[] = {
		{"First", [](UKVGameInstance&) {}},
		{"SameHead", [](UKVGameInstance&) {}},
		{"SameLengthHead", [](UKVGameInstance& Of) { Of.Profile->Sequence = 8; }},
		{"LongerHead", [](UKVGameInstance& Of) { Of.Profile->Run.Elapsed = 130.25f; }},
		{"ShorterHead", [](UKVGameInstance& Of) { Of.Profile->Run.Elapsed = 7.0f; }},
		{"SectionChanged", [](UKVGameInstance& Of) { Of.Profile->Run.Enemies[0].Dead = true; }},
		{"TextReplaced", [](UKVGameInstance& Of) { Of.ReportText = TEXT("{}"); }},
		{"TextEmptiedInPlace", [](UKVGameInstance& Of) { Of.ReportText.Reset(); }},
		{"OrdersOnlyOnceFrozen",
			[](UKVGameInstance& Of)
			{
				// The file still says IN_PROGRESS at this step, so a fresh settled report is
				// written. Only the next step finds a report with the same outcome and takes the
				// frozen path.
				Of.Profile->Run.Active = false;
				Of.Profile->Run.Resolution = TEXT("FAILED");
			}},
		{"FrozenAgain", [](UKVGameInstance& Of) { Of.Profile->Sequence = 10; }},
	};
	int32 FreshIndex = 0;
	for (const FStep& Step : Steps)
	{
		SCOPED_TRACE(Step.Name);
		Step.Change(*Instance);
		// Must be read before the write replaces it, since the fresh instance needs the file that
		// this write found. It is empty in the first step.
		const std::string Before = ReadReport();
		ASSERT_TRUE(Instance->WriteRunReport());
		const std::string Written = ReadReport();
		EXPECT_EQ(Instance->ReportText.ToUtf8(), Written);

		UKVGameInstance* const Fresh = NewGameInstanceObject(nullptr);
		Fresh->SaveDir = Folder.Path() + TEXT("/text") + FString::FromInt(FreshIndex++);
		Fresh->Profile = Instance->Profile;
		if (!Instance->Profile->Run.Active)
		{
			// A settled run's report depends on the file it finds: give the fresh instance the same one.
			FKVTestFolder::WriteFile(ReportPathOf(*Fresh).ToUtf8(), Before);
		}
		ASSERT_TRUE(Fresh->WriteRunReport());
		EXPECT_EQ(ReadBytes(ReportPathOf(*Fresh)), Written);
	}
}

TEST_F(KVRunReportTest, SettledReportFreezesExceptTheOrdersSnapshot)
{
	ASSERT_TRUE(Instance->WriteRunReport());
	// A reference to the live run, so the changes below are what the next write sees.
	FKVRun& Run = Instance->Profile->Run;
	Run.Active = false;
	Run.Resolution = TEXT("FAILED");
	// The last report said IN_PROGRESS: the settled run gets a fresh report with its outcome.
	ASSERT_TRUE(Instance->WriteRunReport());
	const std::string Settled = ReadReport();
	FindOrFail(Settled, "\"outcome\":\"FAILED\",\"defeats\":1,");
	FindOrFail(Settled, "\"resourcesDelivered\":false,");
	FindOrFail(Settled, "\"narrativeResult\":\"FAILED\",\"narrativeText\":\"EXPEDICI\xc3\x93N FALLIDA.");
	// Taken after the settled report was built. The later checks compare with these values and so
	// do not depend on how many builds came before.
	const int32 LoadoutBuilds = Instance->LoadoutReportRebuilds();
	const int32 RouteBuilds = Instance->RouteReportRebuilds();
	const int32 EncounterBuilds = Instance->EncounterReportRebuilds();

	// Later saves change only the three orders members, even with a later clock and changed run data.
	Clock.AdvanceMilliseconds(60000);
	Instance->Profile->Sequence = 9;
	// These run values would all show in a fresh report. Their absence from the next one is what
	// proves the freeze.
	Run.Elapsed = 999.0f;
	++Run.ShotsFired;
	Run.Chunks[0].Style = 0;
	Run.Enemies[0].Dead = true;
	Run.Loadout.ReferenceHeight = 210.0f;
	FKVOrder Order;
	Order.Id = MakeId(202);
	Order.Design = 3;
	Order.Cancelled = true;
	Instance->Profile->Orders.Add(Order);
	ASSERT_TRUE(Instance->WriteRunReport());
	const std::string SequenceBefore = "\"ordersSnapshotSequence\":7,";
	// The positions are used as lengths below, so both are asserted: npos would make the substr
	// calls meaningless or throw.
	const size_t SequenceAt = Settled.find(SequenceBefore);
	const size_t OrdersAt = Settled.find("\"profileOrdersAtSnapshot\":");
	ASSERT_NE(SequenceAt, std::string::npos);
	ASSERT_NE(OrdersAt, std::string::npos);
	// Joins the old text up to the sequence member, the new sequence, the old text up to the
	// orders list, and the new list as the end of the report. Every byte outside those members
	// therefore has to be unchanged.
	const std::string Expected = Settled.substr(0, SequenceAt) + "\"ordersSnapshotSequence\":9,"
		+ Settled.substr(SequenceAt + SequenceBefore.size(), OrdersAt - SequenceAt - SequenceBefore.size())
		+ "\"profileOrdersAtSnapshot\":[{\"id\":\"A00000C8111111112222222233333333\",\"design\":34,"
		  "\"startUtc\":1765000000.5,\"endUtc\":1765001200.5,\"delivered\":false,\"cancelled\":false},"
		  "{\"id\":\"A00000CA111111112222222233333333\",\"design\":3,\"startUtc\":0,\"endUtc\":0,"
		  "\"delivered\":false,\"cancelled\":true}]}";
	EXPECT_EQ(ReadReport(), Expected);
	// A frozen report builds none of the run sections.
	EXPECT_EQ(Instance->LoadoutReportRebuilds(), LoadoutBuilds);
	EXPECT_EQ(Instance->RouteReportRebuilds(), RouteBuilds);
	EXPECT_EQ(Instance->EncounterReportRebuilds(), EncounterBuilds);

	// A report holding another outcome is replaced by a fresh one of this write.
	Run.Resolution = TEXT("ABANDONED");
	ASSERT_TRUE(Instance->WriteRunReport());
	const std::string Replaced = ReadReport();
	// A search backwards from position 0 can only match at the start, so this tests the beginning
	// of the text.
	EXPECT_EQ(Replaced.rfind("{\"schema\":1,", 0), 0u);
	// The clock was moved a minute ago, but only now does the report show it, together with the
	// 999 seconds and 12 + 1 = 13 shots held back by the freeze.
	FindOrFail(Replaced, "\"utc\":\"2025-12-06T05:47:40.123Z\"");
	FindOrFail(Replaced, "\"elapsedSeconds\":999,\"shots\":13,");
	FindOrFail(Replaced, "\"outcome\":\"ABANDONED\",\"defeats\":0,");
	FindOrFail(Replaced, "\"route\":[{\"style\":0,");
}

// An older report of the same outcome without "runId" is kept and completed: its own members stay in place, and
// the members the cached sections supply are dropped from it first, so no key appears twice.
TEST_F(KVRunReportTest, OlderReportWithoutRunIdGetsNoDuplicateSections)
{
	Instance->Profile->Run.Active = false;
	Instance->Profile->Run.Resolution = TEXT("EXTRACTED");
	FKVTestFolder::WriteFile(ReportPath().ToUtf8(),
		"{\"outcome\":\"extracted\",\"note\":\"kept\",\"loadout\":[],\"route\":[1],\"encounters\":{},"
		"\"profileOrdersAtSnapshot\":[],\"ordersScope\":\"x\"}");
	ASSERT_TRUE(Instance->WriteRunReport());
	const std::string Report = ReadReport();
	for (const char* Key : {"\"loadout\":", "\"route\":", "\"encounters\":", "\"profileOrdersAtSnapshot\":",
			 "\"ordersScope\":", "\"outcome\":", "\"schema\":"})
	{
		SCOPED_TRACE(Key);
		// The first and the last position of a key are equal only when it occurs exactly once; a
		// missing key already fails inside FindOrFail.
		EXPECT_EQ(Report.rfind(Key), FindOrFail(Report, Key));
	}
	EXPECT_EQ(Report.rfind("{\"outcome\":\"EXTRACTED\",\"note\":\"kept\",\"ordersScope\":"
						   "\"PROFILE_SNAPSHOT_NOT_CAUSAL_ATTRIBUTION\",\"schema\":1,",
				  0),
		0u);
	FindOrFail(Report, "\"resourcesDelivered\":true,");
	// "ordersScope" is absent between these two members because it kept the earlier place it had
	// in the old report.
	FindOrFail(Report, "\"ordersSnapshotSequence\":7,\"loadout\":[{\"slot\":0,");
	TSharedPtr<FJsonObject> Parsed;
	FJsonParseOptions Strict;
	// By default the parser is not asked to object to a repeated key. This option extends the
	// check to keys the loop above does not name.
	Strict.bRefuseDuplicateKeys = true;
	EXPECT_TRUE(FJsonSerializer::DeserializeObjectUtf8(Report, Parsed, Strict));

	// Written with its run id, the same report is frozen from the next write on.
	const std::string Frozen = Report;
	// The extra shot must not appear. As sequence and orders are unchanged too, even the refreshed
	// members come out the same and the whole text stays identical.
	++Instance->Profile->Run.ShotsFired;
	ASSERT_TRUE(Instance->WriteRunReport());
	EXPECT_EQ(ReadReport(), Frozen);
}

// The existing report is read only up to 16 MiB: a larger one counts as unreadable and is replaced, so an
// outside file can never make the writer hold or re-emit an unbounded text.
TEST_F(KVRunReportTest, ExistingReportIsReadUpToTheCap)
{
	constexpr size_t CapBytes = 16u * 1024u * 1024u;
	// The run id "X" is not that of the run, and the report still counts as frozen: what matters
	// is that the member is present.
	const std::string Head = "{\"outcome\":\"FAILED\",\"runId\":\"X\",\"pad\":\"";
	const std::string Tail = "\"}";
	struct FCapCase
	{
		const char* Name;
		size_t FileBytes;
		bool bFrozen;
	};
	const FCapCase Cases[] = {
		{"Small", 64, true},
		{"AtTheCap", CapBytes, true},
		{"OverTheCap", CapBytes + 1, false},
	};
	for (const FCapCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		UKVGameInstance* const Writer = MakeInstance(Case.Name);
		Writer->Profile->Run.Active = false;
		// Differs from the file's "FAILED" only in case, so the frozen rows also show that
		// outcomes are compared without regard to case.
		Writer->Profile->Run.Resolution = TEXT("Failed");
		// Fills the file to the exact size: head and tail take 41 bytes, so the 64-byte case gets
		// 23 letters. A size below 41 would wrap around in the unsigned subtraction.
		const std::string Existing = Head + std::string(Case.FileBytes - Head.size() - Tail.size(), 'a') + Tail;
		FKVTestFolder::WriteFile(ReportPathOf(*Writer).ToUtf8(), Existing);
		ASSERT_TRUE(Writer->WriteRunReport());
		const std::string Report = ReadBytes(ReportPathOf(*Writer));
		if (Case.bFrozen)
		{
			// The old text stays as it is except for its closing brace, after which the three
			// orders members are appended.
			EXPECT_EQ(Report,
				Existing.substr(0, Existing.size() - 1)
					+ ",\"ordersSnapshotSequence\":7,\"ordersScope\":\"PROFILE_SNAPSHOT_NOT_CAUSAL_ATTRIBUTION\","
					  "\"profileOrdersAtSnapshot\":[{\"id\":\"A00000C8111111112222222233333333\",\"design\":34,"
					  "\"startUtc\":1765000000.5,\"endUtc\":1765001200.5,\"delivered\":false,\"cancelled\":false}]}");
		}
		else
		{
			// One byte over the cap, the file is treated as if it could not be read: the padding
			// is gone and a fresh report starts with the schema.
			EXPECT_EQ(Report.rfind("{\"schema\":1,", 0), 0u);
			EXPECT_EQ(Report.find("\"pad\""), std::string::npos);
			FindOrFail(Report, "\"outcome\":\"Failed\",\"defeats\":1,");
		}
	}
}

// Every failure returns false and leaves the previous report; a failed loadout section leaves its cache, which
// the next good write reuses.
TEST_F(KVRunReportTest, FailuresKeepThePreviousReportAndTheCache)
{
	struct FFailureCase
	{
		const char* Name;
		std::function<void(UKVGameInstance&)> Break;
		std::function<void(UKVGameInstance&)> Mend;
	};
	// The return type is spelled out as a reference; without it the lambda would return a copy and
	// the edits would never reach the profile.
	const auto Slots = [](UKVGameInstance& Of) -> TArray<FKVSlot>& { return Of.Profile->Run.Loadout.Slots; };
	// Each Mend must undo its Break exactly, or the loadout would no longer match the cached one
	// and the last rebuild check would fail. The added slot has index 25, one past the 25 named
	// slots, and GetPieceDesigns().Num() is the first part number past the end.
	const FFailureCase Cases[] = {
		{"StagingObstructed",
			[](UKVGameInstance& Of)
			{ std::filesystem::create_directories((ReportPathOf(Of) + FFileHelper::StagedSuffix).ToUtf8()); },
			[](UKVGameInstance& Of)
			{ std::filesystem::remove((ReportPathOf(Of) + FFileHelper::StagedSuffix).ToUtf8()); }},
		{"PartPastTheDesigns", [&](UKVGameInstance& Of) { Slots(Of)[3].Part = GetPieceDesigns().Num(); },
			[&](UKVGameInstance& Of) { Slots(Of)[3].Part = 3; }},
		{"NegativePart", [&](UKVGameInstance& Of) { Slots(Of)[3].Part = -1; },
			[&](UKVGameInstance& Of) { Slots(Of)[3].Part = 3; }},
		{"SlotWithoutName", [&](UKVGameInstance& Of) { Slots(Of).AddDefaulted(); },
			[&](UKVGameInstance& Of) { Slots(Of).RemoveAt(25); }},
		{"Blocked", [](UKVGameInstance& Of) { Of.bSaveBlocked = true; },
			[](UKVGameInstance& Of) { Of.bSaveBlocked = false; }},
	};
	for (const FFailureCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		UKVGameInstance* const Writer = MakeInstance(Case.Name);
		ASSERT_TRUE(Writer->WriteRunReport());
		const std::string Before = ReadBytes(ReportPathOf(*Writer));
		Case.Break(*Writer);
		// Serves both halves of the case: the value must stay out of the file while the write
		// fails and appear once the cause is removed.
		Writer->Profile->Run.ShotsFired = 99;
		EXPECT_FALSE(Writer->WriteRunReport());
		EXPECT_EQ(ReadBytes(ReportPathOf(*Writer)), Before);
		// Still 1 after a failed attempt, so an unfinished loadout section is neither counted nor
		// stored over the good one.
		EXPECT_EQ(Writer->LoadoutReportRebuilds(), 1);

		Case.Mend(*Writer);
		ASSERT_TRUE(Writer->WriteRunReport());
		FindOrFail(ReadBytes(ReportPathOf(*Writer)), "\"shots\":99,");
		EXPECT_EQ(Writer->LoadoutReportRebuilds(), 1);
	}
}

TEST_F(KVRunReportTest, NothingIsWrittenWithoutARun)
{
	Instance->Profile->Run.Id = FGuid();
	// No run means nothing to report, which counts as success. The caller would otherwise warn
	// about a failed report after every save without an expedition.
	EXPECT_TRUE(Instance->WriteRunReport());
	Instance->Profile = nullptr;
	EXPECT_TRUE(Instance->WriteRunReport());
	Instance->bSaveBlocked = true;
	// With no profile the blocked flag makes no difference, unlike the "Blocked" case above, where
	// a run exists and the write returns false.
	EXPECT_TRUE(Instance->WriteRunReport());
	// The save folder itself must not appear, so the decision has to come before any directory is
	// created.
	EXPECT_FALSE(std::filesystem::exists(Folder.NativePath() + "/main"));
	EXPECT_EQ(Instance->OrdersReportRebuilds(), 0);
}

// The members computed from the run state and the process, one report per row in its own folder.
TEST_F(KVRunReportTest, OutcomeCountsOriginAndResumeFollowTheRun)
{
	struct FMemberCase
	{
		const char* Name;
		bool bActive;
		const TCHAR* Resolution;
		int32 Reactivations;
		bool bAutomation;
		const TCHAR* CommandLine;
		bool bResumedHere;
		const char* Outcome;
		double Defeats;
		double ReactivationsUsed;
		bool bDelivered;
		const char* NarrativeResult;
		const char* Origin;
	};
	// The used count is one minus the reactivations left, but not below zero: 0 gives 1, while 1
	// and 2 give 0. The smallest int32 gives 2147483649, which no longer fits an int32, so the
	// subtraction needs a wider type. The switch must match as a whole: -KRVLAutoTestX does not
	// make a run automated.
	const FMemberCase Cases[] = {
		{"ActiveNoReviveLeft", true, TEXT(""), 0, false, TEXT(""), false, "IN_PROGRESS", 0, 1, false, "INCOMPLETE",
			"HUMAN_UNREVIEWED"},
		{"ActiveUnderAutomation", true, TEXT(""), 1, true, TEXT(""), true, "IN_PROGRESS", 0, 0, false, "INCOMPLETE",
			"AUTOMATED"},
		{"FailedLowerCaseWithSwitch", false, TEXT("failed"), 2, false, TEXT("-Unpaced -KRVLAutoTest"), false, "failed",
			1, 0, false, "FAILED", "AUTOMATED"},
		{"ExtractedMixedCase", false, TEXT("Extracted"), 1, false, TEXT("-KRVLAutoTestX"), true, "Extracted", 0, 0,
			true, "EXTRACTED", "HUMAN_UNREVIEWED"},
		{"AbandonedOnResolvedRun", false, TEXT("ABANDONED"), 0, false, TEXT(""), false, "ABANDONED", 0, 1, false,
			"ABANDONED", "HUMAN_UNREVIEWED"},
		{"EmptyResolution", false, TEXT(""), 1, false, TEXT(""), false, "UNKNOWN_LEGACY", 0, 0, false, "UNKNOWN_LEGACY",
			"HUMAN_UNREVIEWED"},
		{"CorruptRevives", true, TEXT(""), std::numeric_limits<int32>::min(), false, TEXT(""), false, "IN_PROGRESS", 0,
			2147483649.0, false, "INCOMPLETE", "HUMAN_UNREVIEWED"},
	};
	for (const FMemberCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		UKVGameInstance* const Writer = MakeInstance(Case.Name);
		FKVRun& Run = Writer->Profile->Run;
		Run.Active = Case.bActive;
		Run.Resolution = Case.Resolution;
		Run.Player.Reactivations = Case.Reactivations;
		Writer->bAutomation = Case.bAutomation;
		// The other id belongs to no run here. A resumed run in this process only counts when its
		// id is that of the current one.
		Writer->ResumedRunId = Case.bResumedHere ? Run.Id : MakeId(77);
		FCommandLine::Set(Case.CommandLine);
		ASSERT_TRUE(Writer->WriteRunReport());
		const TSharedPtr<FJsonObject> Report = ParseReport(*Writer);
		ASSERT_TRUE(Report.IsValid());
		// The outcome keeps the spelling found in the run, such as "failed" or "Extracted",
		// whereas the narrative result is expected in upper case.
		EXPECT_EQ(Report->GetStringField(TEXT("outcome")).ToUtf8(), Case.Outcome);
		EXPECT_EQ(Report->GetNumberField(TEXT("defeats")), Case.Defeats);
		EXPECT_EQ(Report->GetNumberField(TEXT("reactivationsUsed")), Case.ReactivationsUsed);
		EXPECT_EQ(Report->GetBoolField(TEXT("resourcesDelivered")), Case.bDelivered);
		EXPECT_EQ(Report->GetStringField(TEXT("narrativeResult")).ToUtf8(), Case.NarrativeResult);
		// The report must carry the same sentence that the instance gives its other callers,
		// whatever the state.
		EXPECT_EQ(Report->GetStringField(TEXT("narrativeText")), Writer->GetExpeditionSummaryText());
		EXPECT_EQ(Report->GetStringField(TEXT("origin")).ToUtf8(), Case.Origin);
		EXPECT_EQ(Report->GetBoolField(TEXT("resumedThisProcess")), Case.bResumedHere);
		EXPECT_EQ(Report->GetBoolField(TEXT("laboratory")), false);
		EXPECT_EQ(Report->GetStringField(TEXT("humanAcceptance")).ToUtf8(), "PENDING");
	}
}

TEST_F(KVRunReportTest, StatusWrappersReadTheProfileRunAndTheResumedId)
{
	const FString Incomplete = TEXT("MISIÓN INCOMPLETA. El botín sigue pendiente; no se ha depositado en el almacén.");
	const FString Resumed =
		TEXT("EXPEDICIÓN REANUDADA. Conserva su semilla y estado; la extracción debe confirmarse de nuevo.\n");
	// An id other than the run's own adds no sentence about resuming, so the plain text is
	// expected first.
	Instance->ResumedRunId = MakeId(77);
	EXPECT_EQ(Instance->GetExpeditionStatusCode(), FString(TEXT("INCOMPLETE")));
	EXPECT_EQ(Instance->GetExpeditionSummaryText(), Incomplete);
	Instance->ResumedRunId = Instance->Profile->Run.Id;
	EXPECT_EQ(Instance->GetExpeditionSummaryText(), Resumed + Incomplete);
	// The blocked flag outranks the state of the run: the outcome cannot be announced while its
	// save is pending.
	Instance->bSaveBlocked = true;
	EXPECT_EQ(Instance->GetExpeditionStatusCode(), FString(TEXT("SAVE_PENDING")));
	EXPECT_TRUE(Instance->GetExpeditionSummaryText().StartsWith(TEXT("RESULTADO PENDIENTE DE GUARDADO.")));
	// Without a profile there is no expedition, blocked or not.
	Instance->Profile = nullptr;
	EXPECT_EQ(Instance->GetExpeditionStatusCode(), FString(TEXT("NO_EXPEDITION")));
	EXPECT_EQ(Instance->GetExpeditionSummaryText(), FString(TEXT("No hay una expedición registrada.")));
}

// Under automation with the "report-partial" fault phase the writer leaves the first half of the report staged
// and holds at the checkpoint before anything is moved.
TEST_F(KVRunReportTest, PartialFaultStagesHalfTheReportAndHolds)
{
	Instance->bAutomation = true;
	// Written in mixed case to show that the phase is matched without regard to case; the hook
	// receives the lower-case name.
	Instance->FaultPhase = TEXT("Report-Partial");
	std::vector<std::string> Held;
	std::string StagedAtHold;
	// Starts as true, so a hook that never runs makes the EXPECT_FALSE below fail.
	bool bReportAtHold = true;
	Instance->FaultHoldOverride = [&](const FString& Phase)
	{
		Held.push_back(Phase.ToUtf8());
		// The half text has to be read inside the hook, because the writer goes on afterwards and
		// publishes the complete report.
		StagedAtHold = ReadBytes(ReportPath() + FFileHelper::StagedSuffix);
		bReportAtHold = std::filesystem::exists(ReportPath().ToUtf8());
	};
	ASSERT_TRUE(Instance->WriteRunReport());
	EXPECT_EQ(Held, std::vector<std::string>{"report-partial"});
	EXPECT_FALSE(bReportAtHold);
	const FString Whole = FString::FromUtf8(ReadReport());
	ASSERT_FALSE(Whole.IsEmpty());
	// The half is counted in characters of the FString and converted afterwards. Halving the UTF-8
	// bytes would give another length, since the accented letters take more than one byte.
	EXPECT_EQ(StagedAtHold, Whole.Left(Whole.Len() / 2).ToUtf8());

	// The same phase outside automation, or another phase, never holds the writer.
	Held.clear();
	Instance->bAutomation = false;
	ASSERT_TRUE(Instance->WriteRunReport());
	Instance->bAutomation = true;
	Instance->FaultPhase = TEXT("report");
	ASSERT_TRUE(Instance->WriteRunReport());
	EXPECT_TRUE(Held.empty());
}

TEST_F(KVRunReportTest, NonFiniteNumbersBecomeNullWithAWarning)
{
	struct FNonFiniteCase
	{
		const char* Name;
		std::function<void(UKVProfile&)> Spoil;
		const char* ExpectedMember;
	};
	const float Infinity = std::numeric_limits<float>::infinity();
	const float NaN = std::numeric_limits<float>::quiet_NaN();
	// The elapsed time is checked through the open objective's segment, which is derived from it.
	// An objective finished at minus infinity prints null for its time but 0 for its segment.
	const FNonFiniteCase Cases[] = {
		{"Damage", [&](UKVProfile& Profile) { Profile.Run.DamageTaken = Infinity; }, "\"damageTaken\":null,"},
		{"Elapsed", [&](UKVProfile& Profile) { Profile.Run.Elapsed = NaN; },
			"\"finishedAtSeconds\":0,\"segmentSeconds\":null,"},
		{"Objective", [&](UKVProfile& Profile) { Profile.Run.Objectives[0].FinishedAt = -Infinity; },
			"{\"family\":0,\"complete\":true,\"finishedAtSeconds\":null,\"segmentSeconds\":0,"},
		{"ChunkSlope", [&](UKVProfile& Profile) { Profile.Run.Chunks[0].Slope = NaN; },
			"{\"style\":1,\"slope\":null,\"z\":12.5}"},
		{"OrderEnd", [](UKVProfile& Profile) { Profile.Orders[0].EndUtc = std::numeric_limits<double>::infinity(); },
			"\"endUtc\":null,"},
	};
	for (const FNonFiniteCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		UKVGameInstance* const Writer = MakeInstance(Case.Name);
		Case.Spoil(*Writer->Profile);
		FKVLogCapture Capture;
		ASSERT_TRUE(Writer->WriteRunReport());
		const std::string Report = ReadBytes(ReportPathOf(*Writer));
		FindOrFail(Report, Case.ExpectedMember);
		// The colon limits the search to number positions, so the letters "inf" or "nan" inside a
		// text cannot trigger it.
		for (const char* Token : {":nan", ":-nan", ":inf", ":-inf"})
		{
			EXPECT_EQ(Report.find(Token), std::string::npos) << Token;
		}
		TSharedPtr<FJsonObject> Parsed;
		EXPECT_TRUE(FJsonSerializer::DeserializeObjectUtf8(Report, Parsed));
		// Exactly one warning per report is expected, even where one bad value spoils two numbers,
		// as the elapsed time does.
		EXPECT_EQ(Capture.Lines(),
			std::vector<std::string>{"LogTemp: Warning: Run report A0000001111111112222222233333333: a number was not "
									 "finite and is written as null."});
	}
}

TEST(CombinePath3, JoinsWithTheEnginePathCombination)
{
	struct FJoinCase
	{
		const TCHAR* First;
		const TCHAR* Second;
		const TCHAR* Third;
		const TCHAR* Expected;
	};
	// A separator is added only where none is present, and a doubled one collapses: "/a/" and
	// "/Reports/" give "/a/Reports/". A trailing backslash also counts as a separator and is kept
	// as it is.
	const FJoinCase Cases[] = {
		{TEXT("/a"), TEXT("Reports"), TEXT("x.json"), TEXT("/a/Reports/x.json")},
		{TEXT("/a/"), TEXT("Reports"), TEXT("/x.json"), TEXT("/a/Reports/x.json")},
		{TEXT("C:\\a\\"), TEXT("Reports"), TEXT("x.json"), TEXT("C:\\a\\Reports/x.json")},
		{TEXT("/a/"), TEXT("/Reports/"), TEXT("x.json"), TEXT("/a/Reports/x.json")},
	};
	for (const FJoinCase& Case : Cases)
	{
		SCOPED_TRACE(FString(Case.Expected).ToUtf8());
		EXPECT_EQ(CombinePath3(Case.First, Case.Second, Case.Third), FString(Case.Expected));
	}
}

// ---- Through the real profile store: every successful save rewrites the report of the run it just saved, and
// a report that cannot be written only warns.

class KVRunReportStoreTest : public KVStoreTestSupport::FStoreTest
{
};

TEST_F(KVRunReportStoreTest, SaveWritesTheReportAndAFailedReportKeepsTheSave)
{
	UKVGameInstance* const Store = NewStoreWithProfile(Dir());
	const FString ReportPath =
		CombinePath3(Store->SaveDir, TEXT("Reports"), Store->Profile->Run.Id.ToString() + TEXT(".json"));
	ASSERT_TRUE(Store->SaveProfile(true)) << Store->SaveError.ToUtf8();
	const std::string Saved = ReadBytes(ReportPath);
	TSharedPtr<FJsonObject> Report;
	ASSERT_TRUE(FJsonSerializer::DeserializeObjectUtf8(Saved, Report));
	EXPECT_EQ(Report->GetNumberField(TEXT("durableSequence")), 1.0);
	EXPECT_EQ(Report->GetNumberField(TEXT("ordersSnapshotSequence")), 1.0);
	EXPECT_EQ(Report->GetStringField(TEXT("outcome")), FString(TEXT("IN_PROGRESS")));
	// The save wrote exactly the report of the state it made durable.
	ASSERT_TRUE(Store->WriteRunReport());
	EXPECT_EQ(ReadBytes(ReportPath), Saved);
	EXPECT_EQ(Store->LoadoutReportRebuilds(), 1);

	const std::string Staged = (ReportPath + FFileHelper::StagedSuffix).ToUtf8();
	// A directory under the staged name makes the report fail while the profile's own files can
	// still be written.
	ASSERT_TRUE(KVStoreTestSupport::Obstruct(Staged));
	Store->Profile->Run.ShotsFired += 5;
	{
		// The inner block ends the capture right after the save, so it covers just the one
		// expected warning.
		FKVLogCapture Log;
		EXPECT_TRUE(Store->SaveProfile(false));
		EXPECT_EQ(Log.Lines(),
			std::vector<std::string>{"LogTemp: Warning: Local expedition report could not be "
									 "written; durable gameplay save is intact."});
	}
	EXPECT_FALSE(Store->bSaveBlocked);
	EXPECT_TRUE(Store->SaveError.IsEmpty());
	EXPECT_EQ(Store->Profile->Sequence, 2);
	EXPECT_EQ(ReadBytes(ReportPath), Saved);

	// Once the obstruction is gone a direct write publishes the newest durable facts.
	ASSERT_TRUE(KVStoreTestSupport::RemoveObstruction(Staged));
	ASSERT_TRUE(Store->WriteRunReport());
	ASSERT_TRUE(FJsonSerializer::DeserializeObjectUtf8(ReadBytes(ReportPath), Report));
	// The save made during the obstruction did reach the disk as number 2, so the late report
	// shows 2 and the five added shots.
	EXPECT_EQ(Report->GetNumberField(TEXT("durableSequence")), 2.0);
	EXPECT_EQ(Report->GetNumberField(TEXT("shots")), static_cast<double>(Store->Profile->Run.ShotsFired));
}

TEST_F(KVRunReportStoreTest, SaveWithoutAnExpeditionWritesNoReport)
{
	UKVGameInstance* const Store = NewStoreWithProfile(Dir());
	// A default run has no id. The save must succeed all the same and not even create the Reports
	// folder.
	Store->Profile->Run = FKVRun();
	ASSERT_TRUE(Store->SaveProfile(true)) << Store->SaveError.ToUtf8();
	EXPECT_TRUE(std::filesystem::exists(At(Dir(), "current.kvs")));
	EXPECT_FALSE(std::filesystem::exists(At(Dir(), "Reports")));
}
} // namespace
