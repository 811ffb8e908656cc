// The active-persistence check in process: the crash key per point, the switches, the settlement fingerprint
// against two real settlements, the crash and its verification on the folder a kill at each point leaves
// (photographed from the save fault hook's hold, then loaded by a fresh instance as the next process would),
// the corruptions that leave no loadable survivor, and the six-state run with a history too short for the
// report edits.

#include "Core/Array.h"
#include "Core/FileManager.h"
#include "Core/Paths.h"

#include "Korvanthel/Automation/KVActivePersistenceCheck.h"
#include "Korvanthel/Automation/KVHarness.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/Persistence/KVProfileFingerprint.h"
#include "Korvanthel/World/KVGameMode.h"

#include "Game/Support/KVActiveRunFixture.h"
#include "Game/Support/KVGameModeFixture.h"
#include "Game/Support/KVHarnessWorld.h"
#include "Game/Support/KVStoreTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace KVActivePersistence;

const std::vector<std::string> FaultCases = {"fault_complete_payload", "fault_reward_once", "fault_history_and_damage",
	"fault_no_old_deliveries"};

// The pass flag of every recorded case, in recording order, as "name=0|1".
std::vector<std::string> Flags(const AKVGameMode& Mode)
{
	std::vector<std::string> Out;
	if (!Mode.TestCases.IsValid())
	{
		return Out;
	}
	for (const auto& Member : Mode.TestCases->GetValues())
	{
		TSharedPtr<FJsonObject> Case;
		bool bPass = false;
		const bool bRead =
			Member.Value.IsValid() && Member.Value->TryGetObject(Case) && Case->TryGetBoolField(TEXT("pass"), bPass);
		Out.push_back(Member.Key.ToUtf8() + "=" + (bRead ? (bPass ? "1" : "0") : "?"));
	}
	return Out;
}

std::vector<std::string> Expect(const std::vector<std::string>& Names, const std::vector<std::string>& Failing)
{
	std::vector<std::string> Out;
	for (const std::string& Name : Names)
	{
		bool bFails = false;
		for (const std::string& Fail : Failing)
		{
			bFails = bFails || Fail == Name;
		}
		Out.push_back(Name + (bFails ? "=0" : "=1"));
	}
	return Out;
}

TEST(FKVActivePersistenceKeys, PointsBeforeTheStagedSnapshotExpectBeforeAndEveryOtherValueAfter)
{
	const struct
	{
		const char* Point;
		const char* Key;
	} Cases[] = {
		{"validation", "before"},
		{"Validation", "before"},
		{"SERIALIZATION", "before"},
		{"publication", "before"},
		{"publication-partial", "before"},
		{"staged", "after"},
		{"marker", "after"},
		{"rotated", "after"},
		{"published", "after"},
		{"report", "after"},
		{"report-partial", "after"},
		{"reported", "after"},
		{"nosuchphase", "after"},
		{"", "after"},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Point);
		EXPECT_EQ(ExpectedFingerprintKey(FString::FromUtf8(Case.Point)).ToUtf8(), Case.Key);
	}
}

TEST(FKVActivePersistenceParameters, LargeOrdersOutsideTheRangeOrNotANumberFallBackTo128)
{
	const struct
	{
		const char* Line;
		int32 Orders;
	} Cases[] = {
		{"-KRVLActivePersistenceTest", 128},
		{"-KRVLLargeOrders=2048", 2048},
		{"-KRVLLargeOrders=0", 0},
		{"-KRVLLargeOrders=65536", 65536},
		{"-KRVLLargeOrders=65537", 128},
		{"-KRVLLargeOrders=-1", 128},
		{"-KRVLLargeOrders=many", 128},
		{"-KRVLLargeOrders=99999999999", 128},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Line);
		EXPECT_EQ(ReadParameters(*FString::FromUtf8(Case.Line)).LargeOrders, Case.Orders);
	}
	const FParameters Read =
		ReadParameters(TEXT("-KRVLActivePhase=crash-verify -KRVLCrashPoint=report-partial -KRVLLargeOrders=512"));
	EXPECT_EQ(Read.Phase.ToUtf8(), "crash-verify");
	EXPECT_EQ(Read.CrashPoint.ToUtf8(), "report-partial");
	EXPECT_EQ(CaseFileName(Read.Phase).ToUtf8(), "active-crash-verify.json");
	EXPECT_EQ(CaseFileName(FString()).ToUtf8(), "active-.json");
}

class FKVActivePersistenceCrash : public testing::Test
{
protected:
	void SetUp() override
	{
		// The running profile is migrated at start-up; an unmigrated one would change on every load.
		(void)World.Running->MigrateProfile();
		Profile()->AddSyntheticLargeState(64);
		Profile()->Run.Mods.Empty();
		ASSERT_TRUE(World.Running->SaveProfile(true)) << World.Running->SaveError.ToUtf8();
	}

	UKVProfile* Profile() const { return World.Running->Profile.Get(); }

	// A store of its own holding a duplicate of the running profile, settled as extracted.
	UKVProfile* SettleCopy(const char* Name)
	{
		UKVGameInstance* const Store = MakeCheckStore(*World.Mode, FString::FromUtf8(Name), Profile());
		EXPECT_NE(Store, nullptr);
		if (Store == nullptr)
		{
			return nullptr;
		}
		EXPECT_TRUE(Store->ResolveRun(true, TEXT("FAILED")));
		return Store->Profile.Get();
	}

	// The crash process at Point: the folder as the hold found it is copied to "killed"; Damage then works on
	// that copy before a fresh instance loads it as the next process's start-up does and the verification runs.
	std::vector<std::string> CrashAndVerify(const char* Point, const std::function<void(const std::string&)>& Damage)
	{
		const std::string Killed = World.Folder.NativePath() + "/killed";
		int32 Holds = 0;
		World.Running->FaultHoldOverride = [&](const FString&)
		{
			++Holds;
			std::filesystem::copy(World.Dir(), Killed, std::filesystem::copy_options::recursive);
		};
		FParameters Parameters;
		Parameters.Phase = CrashPhase;
		Parameters.CrashPoint = FString::FromUtf8(Point);
		RunCrash(*World.Mode, Parameters);
		EXPECT_EQ(Holds, 1);
		if (Damage)
		{
			Damage(Killed + "/");
		}

		UKVGameInstance* const Next = NewGameInstanceObject(World.World);
		Next->bQaProfile = true;
		Next->bAutomation = true;
		Next->SaveDir = FString::FromUtf8(Killed);
		(void)Next->LoadProfile();
		World.Mode->GI = Next;
		World.Mode->TestCases.Reset();
		Parameters.Phase = CrashVerifyPhase;
		RunCrashVerify(*World.Mode, Parameters);
		return Flags(*World.Mode);
	}

	FKVHarnessWorld World;
};

TEST_F(FKVActivePersistenceCrash, TwoSettlementsOfOneProfileAgreeOnlyWithTheBankedModIdsZeroed)
{
	Profile()->Run.Mods = {0, 5, 8};
	const UKVProfile* const First = SettleCopy("First");
	const UKVProfile* const Second = SettleCopy("Second");
	ASSERT_NE(First, nullptr);
	ASSERT_NE(Second, nullptr);
	EXPECT_NE(ProfileFingerprint(First, nullptr).ToUtf8(), ProfileFingerprint(Second, nullptr).ToUtf8());
	EXPECT_EQ(SettlementFingerprint(First, nullptr).ToUtf8(), SettlementFingerprint(Second, nullptr).ToUtf8());
	// Only the banked copies are zeroed: a changed owned copy still shows.
	UKVProfile* const Changed = DuplicateProfile(Second, nullptr);
	Changed->Mods[0].Kind = Changed->Mods[0].Kind == 0 ? 1 : 0;
	EXPECT_NE(SettlementFingerprint(First, nullptr).ToUtf8(), SettlementFingerprint(Changed, nullptr).ToUtf8());
	// An active run is fingerprinted as it is.
	EXPECT_EQ(SettlementFingerprint(Profile(), nullptr).ToUtf8(), ProfileFingerprint(Profile(), nullptr).ToUtf8());
}

struct FKillCase
{
	const char* Point;
	std::function<void(const std::string&)> Damage;
	std::vector<std::string> Failing;
};

class FKVActivePersistenceKill : public FKVActivePersistenceCrash, public testing::WithParamInterface<FKillCase>
{
};

TEST_P(FKVActivePersistenceKill, TheNextProcessSettlesOnceOrTheDamageFailsItsCases)
{
	const FKillCase& Case = GetParam();
	EXPECT_EQ(CrashAndVerify(Case.Point, Case.Damage), Expect(FaultCases, Case.Failing));
}

void InvertLast(const std::string& Path)
{
	std::string Bytes = KVStoreTestSupport::ReadBytes(Path);
	ASSERT_FALSE(Bytes.empty()) << Path;
	Bytes.back() = static_cast<char>(~Bytes.back());
	FKVTestFolder::WriteFile(Path, Bytes);
}

const FKillCase KillCases[] = {
	{"validation", nullptr, {}},
	{"Publication-Partial", nullptr, {}},
	{"staged", nullptr, {}},
	{"rotated", nullptr, {}},
	{"report-partial", nullptr, {}},
	{"reported", nullptr, {}},
	// Negative controls: the staged settlement gone, the only snapshot at the committed epoch damaged (the load
	// refuses and saving is blocked), the receipt gone.
	{"staged", [](const std::string& Dir) { std::filesystem::remove(Dir + "current.kvs.writing"); },
		{"fault_complete_payload"}},
	{"marker", [](const std::string& Dir) { InvertLast(Dir + "current.kvs.writing"); },
		{"fault_complete_payload", "fault_reward_once", "fault_history_and_damage"}},
	{"validation", [](const std::string& Dir) { InvertLast(Dir + "current.kvs"); },
		{"fault_complete_payload", "fault_reward_once", "fault_history_and_damage"}},
	{"published", [](const std::string& Dir) { std::filesystem::remove(Dir + "Evidence/fault-expected.json"); },
		{"fault_complete_payload", "fault_reward_once"}},
};

INSTANTIATE_TEST_SUITE_P(Table, FKVActivePersistenceKill, testing::ValuesIn(KillCases),
	[](const testing::TestParamInfo<FKillCase>& Info)
	{
		std::string Name = std::string(Info.param.Point) + (Info.param.Damage ? "_damaged" : "");
		for (char& Character : Name)
		{
			Character = Character == '-' ? '_' : Character;
		}
		return Name + "_" + std::to_string(Info.index);
	});

TEST_F(FKVActivePersistenceCrash, ACrashPointThatNamesNoPhaseSettlesAndRecordsTheFaultAsNotReached)
{
	FParameters Parameters;
	Parameters.Phase = CrashPhase;
	Parameters.CrashPoint = TEXT("nosuchphase");
	RunCrash(*World.Mode, Parameters);
	EXPECT_EQ(Flags(*World.Mode), std::vector<std::string>{"fault_was_not_reached=0"});
	EXPECT_FALSE(Profile()->Run.Active);
	EXPECT_FALSE(std::filesystem::exists(World.Dir() + "Evidence/save-checkpoint.ready.json"));
}

TEST_F(FKVActivePersistenceCrash, AMissingEnemyZeroFailsTheVerificationCaseThatReadsIt)
{
	World.Running->FaultHoldOverride = [](const FString&) {};
	FParameters Parameters;
	Parameters.CrashPoint = TEXT("reported");
	RunCrash(*World.Mode, Parameters);
	World.Mode->TestCases.Reset();
	Profile()->Run.Enemies.Empty();
	RunCrashVerify(*World.Mode, Parameters);
	TSharedPtr<FJsonObject> Case;
	ASSERT_TRUE(World.Mode->TestCases->TryGetObjectField(TEXT("fault_history_and_damage"), Case));
	EXPECT_FALSE(Case->GetBoolField(TEXT("pass")));
	EXPECT_EQ(Case->GetStringField(TEXT("detail")).ToUtf8().rfind("Missing record: the run has no enemy 0", 0), 0u);
}

class FKVActivePersistenceRun : public FKVGameModeFixture
{
};

// A history of one order cannot take the four report edits: that case fails, the run still finishes.
TEST_F(FKVActivePersistenceRun, SixStatesWithOneOrderFailOnlyTheReportCase)
{
	StartGameInBase("-KRVLAutoTest -KRVLActivePersistenceTest -KRVLLargeOrders=1");
	for (int32 Frame = 0; Frame < 2000 && GameMode->TestPhase != FinishedPhase; ++Frame)
	{
		RunFrames(1);
	}
	ASSERT_EQ(GameMode->TestPhase, FinishedPhase);
	EXPECT_EQ(Flags(*GameMode),
		Expect({"active_roundtrip_dense", "active_projectile_no_repeat", "active_roundtrip_flight",
				   "active_down_clears_inputs", "active_roundtrip_downed", "active_core_protected",
				   "active_roundtrip_protected", "active_roundtrip_extraction", "active_roundtrip_settled",
				   "active_save_partition", "active_rewards_and_orders_once", "active_report_cache_exact"},
			{"active_report_cache_exact"}));
	EXPECT_EQ(GameMode->ActiveSaveRows.Num(), 6);
}
} // namespace
