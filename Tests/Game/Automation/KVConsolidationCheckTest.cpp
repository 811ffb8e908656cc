// The consolidation check in a headless game: the whole check through its frames (sixteen cases in order, the
// metrics, the legacy folders read back byte by byte, what the running game is left with), whole runs with one
// fault each failing exactly its cases, the legacy header table, the cover touch rule on hand-placed actors, and
// the stores that never migrate on load.

#include "Core/Array.h"
#include "Core/FileManager.h"
#include "Engine/AssetRegistry.h"
#include "Engine/CapsuleComponent.h"
#include "Engine/StaticMeshComponent.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/Automation/KVConsolidationCheck.h"
#include "Korvanthel/Automation/KVHarness.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/Persistence/KVProfileFingerprint.h"
#include "Korvanthel/World/KVGameMode.h"
#include "Korvanthel/World/KVRoute.h"

#include "DriverEvidence.h"
#include "Game/Support/KVGameModeFixture.h"
#include "Game/Support/KVStoreTestSupport.h"
#include "Game/Support/KVRecordedCases.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace
{
// The order matters: the whole-check test compares names index by index, and two tests read the
// cover case's detail at index 10. A case added before it shifts that index.
const std::vector<std::string> CaseNames = {"starter_no_factory_gate", "catalog_and_utc_waits", "compact_roundtrip_128",
	"legacy_tagged_orders_128", "compact_roundtrip_512", "legacy_tagged_orders_512", "compact_roundtrip_2048",
	"legacy_tagged_orders_2048", "new_preferences_reopen", "two_variant_layouts_720",
	"variant_cover_clear_of_spawns_and_objectives", "sample_44_parts_25_pivots", "eight_sample_sounds_cooked",
	"reduced_motion_camera_lag_off", "saved_variant_not_reinterpreted", "sample_chunk_integrated"};

constexpr int32 FrameCap = 400; // the three phases take about 110 frames at 60 Hz

// Builds the value from the lowest byte up, so 02 00 00 00 reads as 2. The cast through uint8_t
// keeps a byte of 0x80 or more from being sign-extended into the higher bits. Offset + 4 must not
// exceed the size; callers check that where a short file is possible.
uint32_t LittleWord(const std::string& Bytes, size_t Offset)
{
	uint32_t Value = 0;
	for (size_t Index = 0; Index < 4; ++Index)
	{
		Value |= static_cast<uint32_t>(static_cast<uint8_t>(Bytes[Offset + Index])) << (8 * Index);
	}
	return Value;
}

// The inverse of LittleWord. It overwrites four existing bytes and never grows the string, so the
// same bound on Offset applies.
void PutLittleWord(std::string& Bytes, size_t Offset, uint32_t Value)
{
	for (size_t Index = 0; Index < 4; ++Index)
	{
		Bytes[Offset + Index] = static_cast<char>((Value >> (8 * Index)) & 0xFFu);
	}
}

// Checksums from Offset to the end with zlib itself, which gives a reading independent of the
// store's own code. Offset must not exceed the size, because the unsigned subtraction would wrap.
uint32_t ZlibCrc(const std::string& Bytes, size_t Offset)
{
	return static_cast<uint32_t>(
		crc32(0L, reinterpret_cast<const Bytef*>(Bytes.data() + Offset), static_cast<uInt>(Bytes.size() - Offset)));
}

class FKVConsolidationTest : public FKVGameModeFixture
{
protected:
	void TearDown() override
	{
		// The registry is reached through a global accessor, so an override left by
		// UseContentWithout would carry over into the next test. An empty path clears it, also
		// when none was set.
		FAssetRegistry::Get().SetContentDirOverride(FString());
		FKVGameModeFixture::TearDown();
	}

public:
	// The running profile folder, with a trailing "/".
	std::string Dir() const { return SaveRoot + "/Automation/"; }
	// The edge rows are lambdas outside the class and reach the running game through these public
	// accessors.
	AKVGameMode* Mode() const { return GameMode; }
	UKVGameInstance* Running() const { return Instance; }

	// Starts the game on the check and runs frames until it has finished.
	void RunWholeCheck(const std::string& ExtraSwitches = "")
	{
		StartGameInBase("-KRVLAutoTest -KRVLConsolidationTest " + ExtraSwitches);
		// The cap turns a check that never finishes into a failed assertion below instead of an
		// endless loop.
		for (int32 Frame = 0; Frame < FrameCap && GameMode->TestPhase != KVConsolidationTest::FinishedPhase; ++Frame)
		{
			RunFrames(1);
		}
		ASSERT_EQ(GameMode->TestPhase, KVConsolidationTest::FinishedPhase);
	}

	// Reads the file the check itself wrote, so it suits whole runs; tests that call a single
	// recording function use RecordedCases instead.
	std::vector<KVDriver::FCase> ReadEvidenceCases() const
	{
		std::vector<KVDriver::FCase> Cases;
		std::string Error;
		EXPECT_TRUE(KVDriver::ReadCaseRecordFile(Dir() + "Evidence/consolidation-contracts.json", Cases, Error))
			<< Error;
		return Cases;
	}

	// The recorded cases so far, read back through the driver's reader.
	std::vector<KVDriver::FCase> RecordedCases() const
	{
		// Writes the mode's cases to a separate "judged" folder and parses that file, so a partial
		// run is judged by the same reader as a finished one without touching its evidence.
		return KVRecordedCases::ReadBack(*GameMode, Folder.NativePath() + "/judged/cases.json");
	}

protected:
	// Decodes the bytes with a detected encoding first and parses the text after. A failure in
	// either step marks the test failed but still returns, so the caller goes on with whatever was
	// parsed.
	KVDriver::FJson ReadMetrics() const
	{
		const std::string Bytes = KVStoreTestSupport::ReadBytes(Dir() + "Evidence/sample-production-metrics.json");
		std::string Text;
		std::string Error;
		KVDriver::FJson Metrics;
		EXPECT_TRUE(KVDriver::DecodeEvidenceText(Bytes, KVDriver::EEvidenceEncoding::Auto, Text, Error)) << Error;
		EXPECT_TRUE(KVDriver::ParseObject(Text, Metrics, Error)) << Error;
		return Metrics;
	}

	// A copy of the generated content without one file, read instead of the real folder from the next start.
	void UseContentWithout(const std::string& RelativeFile)
	{
		// The override replaces the whole content folder, so everything is copied and one file is
		// then taken out. Call this before the game starts.
		const std::filesystem::path Source = FAssetRegistry::Get().GetContentDir().ToUtf8();
		const std::filesystem::path Copy = Folder.NativePath() + "/content";
		std::filesystem::copy(Source, Copy, std::filesystem::copy_options::recursive);
		// A misspelled name would otherwise leave the content complete and the fault row without
		// its fault.
		ASSERT_TRUE(std::filesystem::remove(Copy / RelativeFile)) << RelativeFile;
		FAssetRegistry::Get().SetContentDirOverride(FString::FromUtf8(Copy.string() + "/"));
	}
};

TEST_F(FKVConsolidationTest, TheWholeCheckPassesItsSixteenCasesAndLeavesTheRootAsDescribed)
{
	RunWholeCheck();
	const std::vector<KVDriver::FCase> Cases = ReadEvidenceCases();
	// Must stop the test on a mismatch, because the loop and the fixed index 10 below rely on this
	// size.
	ASSERT_EQ(Cases.size(), CaseNames.size());
	for (size_t Index = 0; Index < Cases.size(); ++Index)
	{
		EXPECT_EQ(Cases[Index].Name, CaseNames[Index]);
		EXPECT_TRUE(Cases[Index].bPass) << Cases[Index].Name << ": " << Cases[Index].Detail;
	}
	std::smatch Match;
	ASSERT_TRUE(std::regex_match(Cases[10].Detail, Match,
		std::regex("36 real scenes, valid priorities 0\\.\\.5, three body extremes; covers=([0-9]+) families=6\\. "
				   "All added cover clear of enemy capsules and objective bounds")))
		<< Cases[10].Detail;
	// With no cover placed, nothing could overlap and the case would say nothing, so at least one
	// is required.
	EXPECT_GE(std::stoi(Match[1].str()), 1);

	// 25 parts of our 60-triangle plate; the cube has 12.
	const KVDriver::FJson Metrics = ReadMetrics();
	// Comparing whole dumps also fails on a missing or extra key, not just on a wrong value. 25
	// parts times 60 triangles give 1500, and 25 times 12 give 300.
	EXPECT_EQ(Metrics.dump(),
		KVDriver::FJson::parse(R"({"robotComponents": 25, "maxRobotTrianglesAcross44Designs": 1500,
			"basePassSectionUpperBound": 25, "referenceRobotTriangles": 300,
			"lodPolicy": "One low-poly LOD, 60 triangles per part; no skeletal asset or final art claim",
			"drawCallScope": "25 sections in base pass; total multipass GPU draw calls not inferred"})")
			.dump());

	for (const char* Size : {"128", "512", "2048"})
	{
		SCOPED_TRACE(Size);
		const std::string Legacy = KVStoreTestSupport::ReadBytes(Dir() + "Legacy/" + Size + "/current.kvs");
		// The header takes 16 bytes: magic at 0, version at 4, payload length at 8, checksum at
		// 12. The payload follows at 16 and its first four bytes are read too, hence more than 20.
		ASSERT_GT(Legacy.size(), 20u);
		// The explicit length 8 is needed because the literal holds zero bytes; without it the
		// string would end after the 0x01.
		EXPECT_EQ(Legacy.substr(0, 8), std::string("10VK\x01\x00\x00\x00", 8));
		// The length word counts the payload alone: a file of 1000 bytes must say 984.
		EXPECT_EQ(LittleWord(Legacy, 8), Legacy.size() - 16);
		EXPECT_EQ(LittleWord(Legacy, 12), ZlibCrc(Legacy, 16));
		EXPECT_EQ(Legacy.substr(16, 4), "GVAS");
		const std::string Epoch = KVStoreTestSupport::ReadBytes(Dir() + "Legacy/" + Size + "/commit.epoch");
		// Two empty reads would compare equal in the next check, so emptiness is ruled out first.
		EXPECT_FALSE(Epoch.empty());
		EXPECT_EQ(Epoch, KVStoreTestSupport::ReadBytes(Dir() + "Compact/" + Size + "/commit.epoch"));
		// The compact store writes version 2.
		EXPECT_EQ(LittleWord(KVStoreTestSupport::ReadBytes(Dir() + "Compact/" + Size + "/current.kvs"), 4), 2u);
	}

	// The saved preferences are the restored copy; the working ones keep the check's last changes.
	const std::string Preferences = KVStoreTestSupport::ReadBytes(Dir() + "preferences.json");
	// The file and the memory are expected to differ here: variant 0 is on disk while the next
	// lines find variant 2 in the working preferences.
	EXPECT_NE(Preferences.find("\"routeVariant\": 0"), std::string::npos);
	EXPECT_NE(Preferences.find("\"technicalSamples\": false"), std::string::npos);
	EXPECT_EQ(Instance->Preferences.RouteVariant, 2);
	EXPECT_TRUE(Instance->Preferences.TechnicalSamples);
	EXPECT_FALSE(Instance->Preferences.ReducedMotion);
	// Loadout and priority were put back; the second screenshot's expedition of variant 2 is still running.
	EXPECT_EQ(Instance->Profile->Loadout.ReferenceHeight, 200.0f);
	EXPECT_EQ(Instance->Profile->Loadout.ReferenceWidth, 90.0f);
	EXPECT_EQ(Instance->PriorityObjectiveCycle, 0);
	EXPECT_TRUE(Instance->Profile->Run.Active);
	EXPECT_EQ(Instance->Profile->Run.RouteVariant, 2);
	EXPECT_EQ(Instance->Profile->Run.Seed, 73129);
}

// One fault per row; the whole check then fails exactly the named cases.
struct FFaultRow
{
	const char* Name;
	// Appended to the command line after the switches that start the check.
	std::string Switches;
	const char* MissingContent;            // a generated file left out of the content folder, or nullptr
	std::vector<std::string> Obstructions; // folders made under the running folder before the start
	// Compared in both directions: a case named here must fail and any other recorded case must
	// pass.
	std::set<std::string> Failing;
};

// The obstruction row puts folders at paths where a store needs a file, so the writes to those
// names fail. It hits one compact and one legacy store of different sizes, which shows that a
// failure stays with its own case.
const FFaultRow FaultRows[] = {
	{"VariantZeroOverridesTheSelection", "-KRVLVariant=0", nullptr, {},
		{"variant_cover_clear_of_spawns_and_objectives", "saved_variant_not_reinterpreted"}},
	{"ObstructedCompactStageAndLegacySnapshot", "", nullptr,
		{"Compact/512/current.kvs.writing", "Legacy/2048/current.kvs"},
		{"compact_roundtrip_512", "legacy_tagged_orders_2048"}},
	{"ContentWithoutTheMeleeSound", "", "Consolidation/S_Melee.wav", {}, {"eight_sample_sounds_cooked"}},
	{"ContentWithoutTheArmourMesh", "", "Consolidation/SM_Armor.kvmesh", {}, {"sample_44_parts_25_pivots"}},
};

class FKVConsolidationFaultTest : public FKVConsolidationTest, public testing::WithParamInterface<FFaultRow>
{
};

TEST_P(FKVConsolidationFaultTest, FailsExactlyItsCases)
{
	const FFaultRow& Row = GetParam();
	for (const std::string& Obstruction : Row.Obstructions)
	{
		// Creates missing parents too, and the last part of the path becomes a folder even though
		// it is named like a file. This has to happen before the check writes its stores.
		std::filesystem::create_directories(Folder.NativePath() + "/root/Automation/" + Obstruction);
	}
	if (Row.MissingContent != nullptr)
	{
		UseContentWithout(Row.MissingContent);
	}
	RunWholeCheck(Row.Switches);
	const std::vector<KVDriver::FCase> Cases = ReadEvidenceCases();
	ASSERT_EQ(Cases.size(), CaseNames.size());
	for (const KVDriver::FCase& Case : Cases)
	{
		// The expected flag is true exactly when the name is absent from the failing set, so an
		// unexpected pass is caught as well as an unexpected failure.
		EXPECT_EQ(Case.bPass, Row.Failing.count(Case.Name) == 0) << Case.Name << ": " << Case.Detail;
	}
	if (Row.Switches == "-KRVLVariant=0")
	{
		// Pins the cause: the case failed with no covers found, not because a cover overlapped
		// something.
		EXPECT_NE(Cases[10].Detail.find("covers=0 "), std::string::npos) << Cases[10].Detail;
	}
	// The null test comes first because a std::string must not be built from a null pointer. The
	// row without the sound leaves the meshes alone and skips this.
	if (Row.MissingContent != nullptr && std::string(Row.MissingContent).find("SM_Armor") != std::string::npos)
	{
		// The parts keep their cubes: 25 x 12 triangles.
		EXPECT_EQ(ReadMetrics().at("maxRobotTrianglesAcross44Designs"), 300);
	}
}

// The row name becomes part of the test's name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Faults, FKVConsolidationFaultTest, testing::ValuesIn(FaultRows),
	[](const testing::TestParamInfo<FFaultRow>& Info) { return std::string(Info.param.Name); });

// The legacy snapshot is read for its container: a header that lies fails only the legacy case of its size.
struct FLegacyHeaderRow
{
	const char* Name;
	// Picks the store to damage and must be a size whose compact and legacy folders the round trip
	// writes.
	int32 Size;
	// Changes the legacy file's bytes in place; the second argument is the compact snapshot of the
	// same size, used by the last row.
	std::function<void(std::string& Bytes, const std::string& CompactBytes)> Damage;
};

// The first four rows each falsify one header word and leave the payload alone. The checksum row
// may wrap from the largest value to 0, which is still a wrong value. The last row takes the
// complete compact file and relabels version 2 as 1; the other bytes stay as the compact store
// wrote them, so the label disagrees with the payload.
const FLegacyHeaderRow LegacyHeaderRows[] = {
	{"MagicAsText", 128, [](std::string& Bytes, const std::string&) { std::memcpy(Bytes.data(), "KV01", 4); }},
	{"VersionThree", 512, [](std::string& Bytes, const std::string&) { PutLittleWord(Bytes, 4, 3); }},
	{"CrcPlusOne", 2048,
		[](std::string& Bytes, const std::string&) { PutLittleWord(Bytes, 12, LittleWord(Bytes, 12) + 1); }},
	{"LengthMinusOne", 128,
		[](std::string& Bytes, const std::string&) { PutLittleWord(Bytes, 8, LittleWord(Bytes, 8) - 1); }},
	{"VersionTwoPayloadLabelledOne", 512,
		[](std::string& Bytes, const std::string& CompactBytes)
		{
			Bytes = CompactBytes;
			PutLittleWord(Bytes, 4, 1);
		}},
};

class FKVLegacyHeaderTest : public FKVConsolidationTest, public testing::WithParamInterface<FLegacyHeaderRow>
{
};

TEST_P(FKVLegacyHeaderTest, FailsOnlyTheLegacyCaseOfItsSize)
{
	const FLegacyHeaderRow& Row = GetParam();
	// Starts without the consolidation switch, so the check does not run by itself and the test
	// can call one recording function directly.
	StartGameInBase("-KRVLAutoTest");
	const std::string LegacyCase = "legacy_tagged_orders_" + std::to_string(Row.Size);
	// The damage has to land after the store has written its snapshot and before it is loaded,
	// which is the point named with ":before_load". Calls for other points return at once. The
	// lambda holds references to this test's locals, so it must not be called after the body ends.
	GameMode->StoreCheckHook = [&](const FString& Point, UKVGameInstance& Store)
	{
		if (Point.ToUtf8() != LegacyCase + ":before_load")
		{
			return;
		}
		const std::string Path = Store.SaveDir.ToUtf8() + "/current.kvs";
		std::string Bytes = KVStoreTestSupport::ReadBytes(Path);
		// The rows write into bytes 0 to 15, so the header has to be there in full.
		ASSERT_GT(Bytes.size(), 16u);
		Row.Damage(Bytes,
			KVStoreTestSupport::ReadBytes(Dir() + "Compact/" + std::to_string(Row.Size) + "/current.kvs"));
		FKVTestFolder::WriteFile(Path, Bytes);
	};
	// The round trips start from a copy, which keeps the running profile out of the comparison.
	const UKVProfile* const Base = DuplicateProfile(Instance->Profile.Get(), GameMode);
	KVConsolidationTest::RecordStoreRoundtrips(*GameMode, *Base, Row.Size);
	const std::vector<KVDriver::FCase> Cases = RecordedCases();
	ASSERT_EQ(Cases.size(), 2u);
	EXPECT_EQ(Cases[0].Name, "compact_roundtrip_" + std::to_string(Row.Size));
	// The compact case is recorded first and must still pass, which shows that the damage stayed
	// in the legacy folder.
	EXPECT_TRUE(Cases[0].bPass);
	EXPECT_EQ(Cases[1].Name, LegacyCase);
	EXPECT_FALSE(Cases[1].bPass);
}

INSTANTIATE_TEST_SUITE_P(Headers, FKVLegacyHeaderTest, testing::ValuesIn(LegacyHeaderRows),
	[](const testing::TestParamInfo<FLegacyHeaderRow>& Info) { return std::string(Info.param.Name); });

// A cover box of 100 cm centred on the origin: [-50, 50] on every axis.
AActor* PlaceCover(AKVGameMode& Mode)
{
	AActor* const Cover = Mode.SpawnBlock(FVector(0.0), FVector(100.0), FLinearColor(1.0f, 1.0f, 1.0f, 1.0f),
		FRotator(0.0, 0.0, 0.0), true);
	// The tag is what makes the scan count a block as cover; the untagged block in the touch test
	// is left out of the count.
	Cover->Tags.Add(FName(AKVGameMode::VariantCoverTag));
	return Cover;
}

struct FCoverRow
{
	const char* Name;
	bool bEnemy;  // an enemy capsule, else an objective prop
	double GapCm; // between the cover's +X face and the other box
	bool bOverlap;
};

// The rule includes the border: a gap of 0 is an overlap, while 0.01 cm is not. A gap of -30 puts
// the other box's near face at X = 20, which is 30 cm inside the cover.
const FCoverRow CoverRows[] = {
	{"EnemyFaceToFace", true, 0.0, true},
	{"EnemyJustApart", true, 0.01, false},
	{"EnemyInside", true, -30.0, true},
	{"PropFaceToFace", false, 0.0, true},
	{"PropJustApart", false, 0.01, false},
};

class FKVCoverTouchTest : public FKVConsolidationTest, public testing::WithParamInterface<FCoverRow>
{
};

TEST_P(FKVCoverTouchTest, ATouchingBoxCountsAsOverlap)
{
	const FCoverRow& Row = GetParam();
	StartGameInBase("-KRVLAutoTest");
	// Removes what the start of the game placed, so that the scan finds the hand-placed actors and
	// the count of one cover holds.
	GameMode->ClearWorld();
	const AActor* const Cover = PlaceCover(*GameMode);
	// Exact equality, because the gaps of the rows are measured from the face at X = 50.
	ASSERT_EQ(Cover->GetComponentsBoundingBox(true), FBox(FVector(-50.0), FVector(50.0)));
	// An untagged block touching everything is not cover.
	(void)GameMode->SpawnBlock(FVector(50.0, 0.0, 0.0), FVector(100.0), FLinearColor(1.0f, 1.0f, 1.0f, 1.0f),
		FRotator(0.0, 0.0, 0.0), true);
	FBox Other;
	if (Row.bEnemy)
	{
		FKVEnemyState Record;
		Record.Id = 7;
		Record.Kind = 2;
		Record.Health = 100.0f;
		// Both kinds of box have a half width of 50, so a centre at 100 + GapCm puts the near face
		// at 50 + GapCm: a gap of 0.01 gives 100.01 and 50.01.
		Record.Location = FVector(100.0 + Row.GapCm, 0.0, 0.0);
		AKVEnemy* const Enemy = GameMode->SpawnEnemy(Record);
		ASSERT_NE(Enemy, nullptr);
		// Set after the spawn, so the half width is 50 whatever size the spawned kind has. The
		// half height must be at least the radius.
		Enemy->GetCapsuleComponent()->SetCapsuleSize(50.0f, 100.0f);
		Other = Enemy->GetCapsuleComponent()->GetBounds();
	}
	else
	{
		FKVPropState Record;
		Record.Id = 8;
		Record.Kind = 0;
		Record.Objective = 0;
		Record.Health = 100.0f;
		Record.Active = true;
		Record.Location = FVector(100.0 + Row.GapCm, 0.0, 0.0);
		AKVProp* const Prop = GameMode->SpawnProp(Record);
		ASSERT_NE(Prop, nullptr);
		// The placement counts on a box 100 cm wide at scale 1, which the check of Min.X below
		// confirms.
		Prop->Shape->SetRelativeScale3D(FVector(1.0));
		Other = Prop->GetComponentsBoundingBox(true);
	}
	ASSERT_TRUE(Other.IsValid());
	ASSERT_NEAR(Other.Min.X, 50.0 + Row.GapCm, 1e-9);
	// The tolerance above could hide a rounding error that turns a touch into a gap. This compares
	// exactly: the face lies beyond 50 only in the rows that mean to leave a gap.
	ASSERT_EQ(Other.Min.X > 50.0, Row.GapCm > 0.0);

	KVConsolidationTest::FKVCoverScan Scan;
	// The numbers 1, 2 and 0 come back in the message as variant, priority and scale.
	KVConsolidationTest::ScanVariantCovers(*GameMode, 1, 2, 0, Scan);
	EXPECT_EQ(Scan.Covers, 1);
	EXPECT_EQ(Scan.bFailed, Row.bOverlap);
	if (Row.bOverlap)
	{
		// X is the centre of the other actor: 100 for a gap of 0, and 70 for the enemy at -30. The
		// one overlapping prop row has a gap of 0, so its text is fixed. Y is checked separately
		// and the value of Z is left open.
		const std::string Expected = Row.bEnemy
			? "Cover/enemy overlap variant=1 priority=2 scale=0 kind=2 at X="
				+ std::string(Row.GapCm == 0.0 ? "100.000" : "70.000")
			: "Cover/objective overlap variant=1 priority=2 scale=0 kind=0 at X=100.000";
		EXPECT_EQ(Scan.Message.ToUtf8().substr(0, Expected.size()), Expected) << Scan.Message.ToUtf8();
		EXPECT_NE(Scan.Message.ToUtf8().find(" Y=0.000 Z="), std::string::npos) << Scan.Message.ToUtf8();
	}
	else
	{
		EXPECT_TRUE(Scan.Message.IsEmpty()) << Scan.Message.ToUtf8();
	}
}

INSTANTIATE_TEST_SUITE_P(Covers, FKVCoverTouchTest, testing::ValuesIn(CoverRows),
	[](const testing::TestParamInfo<FCoverRow>& Info) { return std::string(Info.param.Name); });

// The edge cases of the check, each on a fresh game: the family's case passes and an independent reading agrees.
struct FEdgeRow
{
	const char* Name;
	std::function<void(FKVConsolidationTest&)> Body;
};

// Returns the flag of the first case with that name. A name that was not recorded adds a failure
// of its own, so a misspelled name cannot pass for a case that merely failed.
bool Recorded(const std::vector<KVDriver::FCase>& Cases, const std::string& Name)
{
	for (const KVDriver::FCase& Case : Cases)
	{
		if (Case.Name == Name)
		{
			return Case.bPass;
		}
	}
	ADD_FAILURE() << Name << " was not recorded";
	return false;
}

UKVProfile* Reopen(FKVConsolidationTest& Test, const char* Kind, int32 Size)
{
	// A new store on the folder the check wrote, for example Legacy/128 under the save folder, so
	// the profile comes from disk and not from the check's memory. A failed load gives null, which
	// the callers assert against.
	UKVGameInstance* const Store = KVConsolidationTest::NewConsolidationStore(Test.Mode(),
		KVConsolidationTest::JoinPath(Test.Running()->SaveDir, *FString::FromUtf8(Kind), FString::FromInt(Size)));
	return Store->LoadProfile() ? Store->Profile.Get() : nullptr;
}

const FEdgeRow EdgeRows[] = {
	{"LegacyOrdersInsideThePayloadKeepTheFingerprint",
		[](FKVConsolidationTest& Test)
		{
			const UKVProfile* const Base = DuplicateProfile(Test.Running()->Profile.Get(), Test.Mode());
			// One call fills both the Compact and the Legacy folder of this size, which are then
			// reopened and compared.
			KVConsolidationTest::RecordStoreRoundtrips(*Test.Mode(), *Base, 128);
			EXPECT_TRUE(Recorded(Test.RecordedCases(), "legacy_tagged_orders_128"));
			const UKVProfile* const Legacy = Reopen(Test, "Legacy", 128);
			const UKVProfile* const Compact = Reopen(Test, "Compact", 128);
			ASSERT_NE(Legacy, nullptr);
			ASSERT_NE(Compact, nullptr);
			EXPECT_EQ(Legacy->Orders.Num(), 128);
			EXPECT_EQ(ProfileFingerprint(Legacy, nullptr).ToUtf8(), ProfileFingerprint(Compact, nullptr).ToUtf8());
			// Guards the equality above: the stores must hold the added orders, while Base stayed
			// as it was. If nothing had been added, two unchanged profiles would agree as well.
			EXPECT_NE(ProfileFingerprint(Legacy, nullptr).ToUtf8(), ProfileFingerprint(Base, nullptr).ToUtf8());
		}},
	{"CompactStoreOf2048ClosedOrdersReopensUnchanged",
		[](FKVConsolidationTest& Test)
		{
			const UKVProfile* const Base = DuplicateProfile(Test.Running()->Profile.Get(), Test.Mode());
			KVConsolidationTest::RecordStoreRoundtrips(*Test.Mode(), *Base, 2048);
			EXPECT_TRUE(Recorded(Test.RecordedCases(), "compact_roundtrip_2048"));
			const UKVProfile* const Compact = Reopen(Test, "Compact", 2048);
			ASSERT_NE(Compact, nullptr);
			ASSERT_EQ(Compact->Orders.Num(), 2048);
			int32 Cancelled = 0;
			for (const FKVOrder& Order : Compact->Orders)
			{
				// On two bools, unequal means exactly one is set: an order is either delivered or
				// cancelled, never both and never still open.
				EXPECT_NE(Order.Delivered, Order.Cancelled);
				Cancelled += Order.Cancelled ? 1 : 0;
			}
			// One order in four: 512 of 2048 are cancelled, which leaves 1536 delivered.
			EXPECT_EQ(Cancelled, 512);
		}},
	{"PreferencesReadBackAfterTheDefaults",
		[](FKVConsolidationTest& Test)
		{
			// A marker set before the call. Finding 1.5 again in memory and in the file shows that
			// the check restored the earlier preferences after writing its own.
			Test.Running()->Preferences.Sensitivity = 1.5f;
			KVConsolidationTest::RecordPreferencesReopen(*Test.Mode());
			EXPECT_TRUE(Recorded(Test.RecordedCases(), "new_preferences_reopen"));
			// The kept copy is back, in memory and on disk.
			EXPECT_EQ(Test.Running()->Preferences.Sensitivity, 1.5f);
			EXPECT_EQ(Test.Running()->Preferences.RouteVariant, 0);
			const std::string Saved = KVStoreTestSupport::ReadBytes(Test.Dir() + "preferences.json");
			EXPECT_NE(Saved.find("\"sensitivity\": 1.5"), std::string::npos) << Saved;
			EXPECT_NE(Saved.find("\"routeVariant\": 0"), std::string::npos);
		}},
	{"VariantsOfSeedOneDifferAndEachRepeats",
		[](FKVConsolidationTest& Test)
		{
			KVConsolidationTest::RecordVariantLayouts(*Test.Mode());
			EXPECT_TRUE(Recorded(Test.RecordedCases(), "two_variant_layouts_720"));
			bool bFallback = false;
			// Repeats the comparison outside the check for seed 1. The two constants turn it into
			// the generator seeds 203383 and 404296, and the routes from them must have different
			// fingerprints.
			const FString First = RouteFingerprint(GenerateRoute(1 ^ 203382, 350.0f, bFallback, 20));
			const FString Second = RouteFingerprint(GenerateRoute(1 ^ 404297, 350.0f, bFallback, 20));
			EXPECT_NE(First.ToUtf8(), Second.ToUtf8());
		}},
	{"ResumingKeepsTheSavedVariant",
		[](FKVConsolidationTest& Test)
		{
			Test.Running()->Preferences.TechnicalSamples = true;
			KVConsolidationTest::RecordSavedVariantAndSampleChunk(*Test.Mode());
			const std::vector<KVDriver::FCase> Cases = Test.RecordedCases();
			EXPECT_TRUE(Recorded(Cases, "saved_variant_not_reinterpreted"));
			EXPECT_TRUE(Recorded(Cases, "sample_chunk_integrated"));
			// The preference has moved on to 2 while the run still says 1: a later choice must not
			// change an expedition that was already saved.
			EXPECT_EQ(Test.Running()->Preferences.RouteVariant, 2);
			EXPECT_EQ(Test.Running()->Profile->Run.RouteVariant, 1);
		}},
};

class FKVConsolidationEdgeTest : public FKVConsolidationTest, public testing::WithParamInterface<FEdgeRow>
{
};

TEST_P(FKVConsolidationEdgeTest, HoldsOnTheRealGame)
{
	// The bodies change preferences, profiles and store folders, so each row gets its own game.
	StartGameInBase("-KRVLAutoTest");
	GetParam().Body(*this);
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, FKVConsolidationEdgeTest, testing::ValuesIn(EdgeRows),
	[](const testing::TestParamInfo<FEdgeRow>& Info) { return std::string(Info.param.Name); });

// A store that migrated on load would save again and change the profile, so its fingerprint would no longer
// match the one taken before the save.
TEST_F(FKVConsolidationTest, NoStoreProfileMigrates)
{
	StartGameInBase("-KRVLAutoTest");
	// Each size has its own folder, so no store can find a snapshot that another one left.
	for (const int32 Size : KVConsolidationTest::StoreSizes)
	{
		SCOPED_TRACE(Size);
		UKVGameInstance* const Store = KVConsolidationTest::NewConsolidationStore(GameMode,
			KVConsolidationTest::JoinPath(Instance->SaveDir, KVConsolidationTest::CompactFolder,
				FString::FromInt(Size)));
		Store->Profile = DuplicateProfile(Instance->Profile.Get(), Store);
		// The orders go into the store's duplicate, so the running profile is the same starting
		// point for the next size.
		Store->Profile->AddSyntheticLargeState(Size);
		// False means that migration found nothing to change in the enlarged profile.
		EXPECT_FALSE(Store->MigrateProfile());
		EXPECT_EQ(Store->Profile->Orders.Num(), Size);
	}
}
} // namespace
