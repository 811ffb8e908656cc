// The first-expedition check: its page probes against hand-made walks, the on-screen size test, the name-wire
// comparison against a cache entry altered behind its back, and the historical cases on an extracted, an active and a failed run whose report an older build
// is taken to have written.

#include "Core/FileHelper.h"
#include "Core/JsonSerializer.h"
#include "Slate/Geometry.h"

#include "Korvanthel/Automation/KVCheckFixture.h"
#include "Korvanthel/Automation/KVFirstExpeditionProbes.h"
#include "Korvanthel/Automation/KVHarness.h"
#include "Korvanthel/Automation/KVReportTests.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/World/KVGameMode.h"

#include "Game/Support/KVGameModeFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace KVFirstExpedition;

const FString Hypothesis = FString::FromUtf8("HIPÓTESIS DE ADAPTACIÓN: soporte mineral del relé");

TEST(FKVFirstExpeditionProbes, TheHeritageProbeFindsTheHypothesisAndJudgesTheLastMatchingBlock)
{
	// Heights decide the wrap: 28 is one line, 35 exactly is still not wrapped and 84 is. In
	// "LaterBlockOverwrites" the first block sets the wrap flag and the lower-case one of height
	// 28 clears it, so the last match counts and letter case does not.
	const struct
	{
		const char* Name;
		std::vector<std::pair<FString, float>> Blocks; // text and laid-out height
		bool bFound;
		bool bWrapped;
	} Rows[] = {
		{"Wrapped", {{TEXT("HERENCIA"), 30.0f}, {Hypothesis, 84.0f}}, true, true},
		{"OneLine", {{Hypothesis, 28.0f}}, true, false},
		{"ExactlyTheBound", {{Hypothesis, 35.0f}}, true, false},
		{"LaterBlockOverwrites", {{Hypothesis, 84.0f}, {Hypothesis.ToLower(), 28.0f}}, true, false},
		{"MidSentenceIsNoHypothesis", {{FString(TEXT("Nota: ")) + Hypothesis, 84.0f}}, false, false},
		{"NoBlocks", {}, false, false},
	};
	for (const auto& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		FHeritageProbe Probe;
		for (const auto& [Text, Height] : Row.Blocks)
		{
			Probe.Visit(Text, Height);
		}
		EXPECT_EQ(Probe.bHypothesisFound, Row.bFound);
		EXPECT_EQ(Probe.bHypothesisWrapped, Row.bWrapped);
	}
}

TEST(FKVFirstExpeditionProbes, TheTerminalProbeRaisesEachFlagOnceByPrefixOrContent)
{
	// One probe serves all the visits, since its flags must stay up: "Otra cosa" matches nothing
	// later on and lowers nothing.
	FTerminalProbe Probe;
	// The hypothesis counts only at the start of a text, so this block, which has it after other
	// words, does not raise its flag.
	Probe.Visit(FString(TEXT("Más sobre la ")) + Hypothesis);
	Probe.Visit(TEXT("la cuenca de los relés\nabre un paso seguro para la ruta"));
	EXPECT_FALSE(Probe.bHypothesisShown);
	EXPECT_TRUE(Probe.bPurposeShown);
	EXPECT_FALSE(Probe.bHeritageLinkShown);
	Probe.Visit(FString::FromUtf8("herencia / Maná y notas"));
	Probe.Visit(TEXT("Otra cosa"));
	EXPECT_TRUE(Probe.bHeritageLinkShown);
	EXPECT_TRUE(Probe.bPurposeShown);
	Probe.Visit(Hypothesis);
	EXPECT_TRUE(Probe.bHypothesisShown);
}

TEST(FKVFirstExpeditionProbes, OnlyAPositiveSizeInBothAxesIsOnScreen)
{
	EXPECT_TRUE(HasPositiveOnScreenSize(FGeometry::MakeRoot(FVector2D(1280.0, 720.0))));
	EXPECT_TRUE(HasPositiveOnScreenSize(FGeometry::MakeRoot(FVector2D(10.0, 5.0), FVector2D(4.0, 4.0), 2.0f)));
	// A zero in either axis is enough to fail, so each axis is tried alone; a default geometry has
	// no size at all.
	EXPECT_FALSE(HasPositiveOnScreenSize(FGeometry::MakeRoot(FVector2D(0.0, 720.0))));
	EXPECT_FALSE(HasPositiveOnScreenSize(FGeometry::MakeRoot(FVector2D(1280.0, 0.0))));
	EXPECT_FALSE(HasPositiveOnScreenSize(FGeometry()));
}

class FKVFirstExpeditionCheckTest : public FKVGameModeFixture
{
protected:
	bool RecordedPass(const char* Name)
	{
		TSharedPtr<FJsonObject> Case;
		// No record at all, no case of that name and a recorded failure all read as false. The
		// order of the tests matters: Case is read only after TryGetObjectField has set it.
		return GameMode->TestCases != nullptr && GameMode->TestCases->TryGetObjectField(FString::FromUtf8(Name), Case)
			&& Case->GetBoolField(TEXT("pass"));
	}

	// The running run's report as an older build would have written it: version "0.3.13" and a narrative no
	// current summary produces; "runId" and "outcome" as they are.
	void PlantOlderReport()
	{
		// The real report is the starting point and only two of its fields are replaced, so the
		// planted file keeps the shape and the run of a true one.
		const TSharedPtr<FJsonObject> Report = KVReportTests::ReadReportJson(*Instance);
		ASSERT_NE(Report, nullptr);
		Report->SetStringField(TEXT("version"), TEXT("0.3.13"));
		Report->SetStringField(TEXT("narrativeText"), TEXT("Informe de una version anterior."));
		FString Text;
		ASSERT_TRUE(FJsonSerializer::Serialize(*Report, Text, EJsonPrintStyle::Condensed));
		ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, KVReportTests::ReportPathForRun(*Instance),
			EEncodingOptions::ForceUTF8WithoutBOM));
	}
};

TEST_F(FKVFirstExpeditionCheckTest, AnAlteredCacheEntryBreaksTheByteEquality)
{
	StartGameInBase("-KRVLAutoTest");
	// The unaltered measurement comes first, to show that the later inequality is due to the
	// altered byte.
	const FNameWireResult Clean = MeasureNameWire(*Instance->Profile, GameMode);
	EXPECT_TRUE(Clean.bBytesEqual);
	EXPECT_TRUE(Clean.bReadable);
	EXPECT_TRUE(Clean.bBounded);
	const FNameWireResult Altered = MeasureNameWire(*Instance->Profile, GameMode,
		[](UKVProfile& Duplicate)
		{
			// The cache and its first entry must hold something before begin() and Last() are
			// used. XOR with 0xFF flips all eight bits, so the byte differs whatever it was; for
			// example 0x0F becomes 0xF0.
			ASSERT_FALSE(Duplicate.NameWireCache.IsEmpty());
			TArray<uint8>& Bytes = Duplicate.NameWireCache.begin()->Value;
			ASSERT_FALSE(Bytes.IsEmpty());
			Bytes.Last() ^= 0xFF;
		});
	EXPECT_FALSE(Altered.bBytesEqual);
	ASSERT_NE(Altered.Costs, nullptr);
	// The costs for the three sizes are reported even when the bytes differ.
	for (const TCHAR* Size : {TEXT("128"), TEXT("512"), TEXT("2048")})
	{
		TSharedPtr<FJsonObject> Entry;
		ASSERT_TRUE(Altered.Costs->TryGetObjectField(Size, Entry));
		EXPECT_TRUE(Entry->HasTypedField(TEXT("uncachedMeanMs"), EJson::Number));
		EXPECT_TRUE(Entry->HasTypedField(TEXT("cachedMeanMs"), EJson::Number));
	}
}

TEST_F(FKVFirstExpeditionCheckTest, TheFrozenFixtureLoadsUnmigratedAndItsReportStaysFrozen)
{
	StartGameInBase("-KRVLAutoTest");
	const std::string Copy = Folder.NativePath() + "/fixture";
	// The load and the report writer work on a copy, so the fixture in the source tree keeps its
	// bytes for the next run.
	std::filesystem::copy(std::string(KV_FIXTURES_DIR) + "/HistoricalReport/Profile", Copy,
		std::filesystem::copy_options::recursive);
	UKVGameInstance* const Loader = NewGameInstanceObject(GameMode);
	Loader->bAutomation = true;
	Loader->SaveDir = FString::FromUtf8(Copy);
	ASSERT_TRUE(Loader->LoadProfile());
	const int64 Sequence = Loader->Profile->Sequence;
	EXPECT_FALSE(Loader->MigrateProfile());
	EXPECT_FALSE(Loader->Profile->Run.Active);
	EXPECT_EQ(Loader->Profile->Run.Resolution, FString(TEXT("EXTRACTED")));
	const TSharedPtr<FJsonObject> Before = KVReportTests::ReadReportJson(*Loader);
	ASSERT_NE(Before, nullptr);
	// Success here does not mean a rebuilt report: Sequence, both rebuild counters and the texts
	// read back from the file must show that nothing was made anew.
	ASSERT_TRUE(Loader->WriteRunReport());
	EXPECT_EQ(Loader->Profile->Sequence, Sequence);
	// Frozen: no run section is built and the older build's texts stay.
	EXPECT_EQ(Loader->LoadoutReportRebuilds(), 0);
	EXPECT_EQ(Loader->RouteReportRebuilds(), 0);
	const TSharedPtr<FJsonObject> After = KVReportTests::ReadReportJson(*Loader);
	ASSERT_NE(After, nullptr);
	EXPECT_EQ(After->GetStringField(TEXT("version")), FString(TEXT("0.3.13")));
	EXPECT_EQ(After->GetStringField(TEXT("narrativeText")), Before->GetStringField(TEXT("narrativeText")));
}

// One row states how the run ends and what each of the three historical cases must then record.
struct FHistoricalRow
{
	const char* Name;
	bool bSettle;    // false: the run stays active
	bool bExtracted; // settled extracted; else "FAILED"
	bool bLoaded;
	bool bNarrative;
	bool bDeposit;
};

// The failed run passes two of three: its narrative stays and nothing is deposited again, but the
// loaded case asks for an extracted run.
const FHistoricalRow HistoricalRows[] = {
	{"Extracted", true, true, true, true, true},
	// The writer rewrites an active run's report (its version with it) and the settlement deposits: all fail.
	{"StillActive", false, false, false, false, false},
	{"SettledAsFailed", true, false, false, true, true},
};

class FKVHistoricalReportTest : public FKVFirstExpeditionCheckTest, public testing::WithParamInterface<FHistoricalRow>
{
};

TEST_P(FKVHistoricalReportTest, PassOnlyForAnExtractedRunWithItsOlderReport)
{
	const FHistoricalRow& Row = GetParam();
	StartGameInBase("-KRVLAutoTest");
	ASSERT_TRUE(KVCheckFixture::SettleBuildAndDeploy(*GameMode, 73129));
	if (Row.bSettle)
	{
		ASSERT_TRUE(Instance->ResolveRun(Row.bExtracted, Row.bExtracted ? TEXT("EXTRACTED") : TEXT("FAILED")));
	}
	// Planted after the settlement, so ResolveRun cannot touch the older text any more and
	// RunHistoricalReportCases is the first to meet it.
	PlantOlderReport();
	GameMode->RunHistoricalReportCases();
	EXPECT_EQ(RecordedPass("authentic_resolved_report_loaded"), Row.bLoaded);
	EXPECT_EQ(RecordedPass("historical_narrative_not_rewritten"), Row.bNarrative);
	EXPECT_EQ(RecordedPass("historical_deposit_not_repeated"), Row.bDeposit);
}

// The row's Name becomes part of the test name, so it must be unique in the table and hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, FKVHistoricalReportTest, testing::ValuesIn(HistoricalRows),
	[](const testing::TestParamInfo<FHistoricalRow>& Info) { return std::string(Info.param.Name); });
} // namespace
