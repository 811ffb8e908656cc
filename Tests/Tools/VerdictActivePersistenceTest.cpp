// The active-persistence verdicts against folders written by hand: a donor snapshot passes only whole (magic,
// version, length, CRC-32, order count), the committed epoch at each kill point sits where our store's order
// puts it, and the metrics need six rows in state order with every timing at least 0.

#include "DriverVerdict.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{
using KVDriver::FJson;

// Replaces an existing file, which lets the case loops below reuse the same paths within one root.
void Write(const std::string& Path, const std::string& Bytes)
{
	std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
	std::ofstream(Path, std::ios::binary | std::ios::trunc) << Bytes;
}

// Appends the value lowest byte first, so 2 becomes 02 00 00 00.
void PutWord(std::string& Bytes, uint32_t Value)
{
	for (int Shift = 0; Shift < 32; Shift += 8)
	{
		Bytes.push_back(static_cast<char>((Value >> Shift) & 0xFFu));
	}
}

// A version-2 snapshot whose payload opens with Orders, followed by a few bytes standing for the records.
std::string Snapshot(uint32_t Orders)
{
	std::string Payload;
	PutWord(Payload, Orders);
	// These 16 bytes make every payload 4 + 16 = 20 bytes and every file 36, whatever the count.
	// The cut at 30 bytes further down depends on that.
	Payload += "records and blob";
	std::string File = "10VK";
	PutWord(File, 2);
	PutWord(File, static_cast<uint32_t>(Payload.size()));
	// Computed from the payload just built, so any count gives a matching header, and a payload
	// byte changed afterwards no longer fits it.
	PutWord(File, KVDriver::Crc32(Payload));
	return File + Payload;
}

class FActivePersistenceVerdict : public testing::Test
{
protected:
	void SetUp() override
	{
		// An array, not a pointer to a literal, because mkdtemp writes the final name into it.
		char Template[] = "/tmp/kvverdict-test-XXXXXX";
		ASSERT_NE(mkdtemp(Template), nullptr);
		Root = Template;
	}
	void TearDown() override { std::filesystem::remove_all(Root); }

	// Looks the verdict up by name and runs it on this test's root; an empty result is a pass. An
	// unknown name fails the test and returns a text, so the null function is never called and the
	// result can't be taken for a pass.
	std::string Run(const char* Name, const FJson& Args = FJson::object()) const
	{
		const KVDriver::FVerdictFunction Function = KVDriver::FindVerdict(Name);
		EXPECT_NE(Function, nullptr) << Name;
		KVDriver::FVerdictContext Context;
		Context.Root = Root;
		Context.Args = Args;
		return Function != nullptr ? Function(Context) : "not registered";
	}
	std::string At(const std::string& Relative) const { return Root + "/Automation/" + Relative; }

	std::string Root;
};

TEST_F(FActivePersistenceVerdict, DonorSnapshotsPassOnlyWhole)
{
	// Each damage hits one check. The flip alters a payload byte but no length, the appended byte
	// makes 21 where the header says 20, and HeaderOnly keeps the 16 header bytes with no payload
	// behind them.
	const struct
	{
		const char* Name;
		std::function<void(std::string&)> Damage;
		const char* Fault; // found in the verdict's text; empty: pass
	} Cases[] = {
		{"Whole", nullptr, ""},
		{"PayloadByteFlipped", [](std::string& Bytes) { Bytes[Bytes.size() - 2] ^= 0x01; }, "CRC-32"},
		{"ByteAppended", [](std::string& Bytes) { Bytes.push_back('x'); }, "payload length"},
		{"VersionOne", [](std::string& Bytes) { Bytes[4] = 1; }, "version is not 2"},
		{"WrongMagic", [](std::string& Bytes) { Bytes[0] = '2'; }, "magic"},
		{"HeaderOnly", [](std::string& Bytes) { Bytes.resize(16); }, "shorter"},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// All three donors are written anew for each case, so the previous case's damage is gone.
		for (const uint32_t Count : {128u, 512u, 2048u})
		{
			std::string Bytes = Snapshot(Count);
			// Only the middle donor is damaged, so the verdict has to look beyond the first one.
			// "Whole" has no Damage, and calling an empty std::function would throw.
			if (Count == 512u && Case.Damage)
			{
				Case.Damage(Bytes);
			}
			Write(At("Donors/" + std::to_string(Count) + "/current.kvs"), Bytes);
		}
		const std::string Verdict = Run("active_donors");
		// This line decides the passing case, since the search below finds an empty text in any
		// string. For the other cases the search checks that the right fault was named.
		EXPECT_EQ(Verdict.empty(), std::string(Case.Fault).empty()) << Verdict;
		EXPECT_NE(Verdict.find(Case.Fault), std::string::npos) << Verdict;
	}
	// The last case left the 512 donor as a bare header. It is made whole again so that the 2048
	// donor's count, 2047 under a matching CRC, is the only thing wrong.
	Write(At("Donors/512/current.kvs"), Snapshot(512));
	Write(At("Donors/2048/current.kvs"), Snapshot(2047));
	EXPECT_NE(Run("active_donors").find("order count is not 2048"), std::string::npos);
}

TEST_F(FActivePersistenceVerdict, TheCommittedEpochIsOneBelowTheMarkerOnlyBetweenSerializationAndStaged)
{
	Write(At("Reports/0123.json"), "{}");
	// With the marker at 5, serialization and staged need a committed 4, while validation, marker
	// and published need 5. The last row is one above the marker and fails too.
	const struct
	{
		const char* Point;
		int Epoch; // commit.epoch beside a marker carrying 5
		bool bPass;
	} Cases[] = {
		{"validation", 5, true},
		{"validation", 4, false},
		{"serialization", 4, true},
		{"serialization", 5, false},
		{"staged", 4, true},
		{"marker", 5, true},
		{"marker", 4, false},
		{"published", 5, true},
		{"reported", 6, false},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(std::string(Case.Point) + " " + std::to_string(Case.Epoch));
		// The phase always equals the point passed to the verdict, so the committed epoch alone
		// decides the outcome in this loop.
		Write(At("Evidence/save-checkpoint.ready.json"),
			std::string("{\"phase\":\"") + Case.Point
				+ "\",\"token\":\"t\",\"sequence\":5,\"epoch\":5,\"fingerprint\":\"00000000\"}");
		Write(At("commit.epoch"), "KV1 " + std::to_string(Case.Epoch) + " 0");
		const std::string Verdict = Run("active_killed_folder", {{"point", Case.Point}});
		EXPECT_EQ(Verdict.empty(), Case.bPass) << Verdict;
	}
	// The marker must name the row's point, and a torn staged snapshot is right only at "publication-partial".
	EXPECT_NE(Run("active_killed_folder", {{"point", "published"}}).find("phase"), std::string::npos);
	// From here the epochs stay at a correct pair, 5 in the marker and 4 committed, and only the
	// staged file changes.
	Write(At("Evidence/save-checkpoint.ready.json"),
		"{\"phase\":\"publication-partial\",\"token\":\"t\",\"sequence\":5,\"epoch\":5,\"fingerprint\":\"0\"}");
	Write(At("commit.epoch"), "KV1 4 0");
	// 30 of 36 bytes: the full 16-byte header and 14 of the 20 payload bytes.
	Write(At("current.kvs.writing"), Snapshot(128).substr(0, 30));
	EXPECT_EQ(Run("active_killed_folder", {{"point", "publication-partial"}}), "");
	// The same snapshot uncut must fail, since at this point the write is expected to be
	// incomplete.
	Write(At("current.kvs.writing"), Snapshot(128));
	EXPECT_NE(Run("active_killed_folder", {{"point", "publication-partial"}}), "");
}

TEST_F(FActivePersistenceVerdict, MetricsNeedSixRowsInStateOrderWithTimingsAtLeastZero)
{
	const std::vector<std::string> States = {"dense", "flight", "downed", "protected", "extraction", "settled"};
	// Builds the sound object from scratch on each call and then applies the case's change, so
	// changes don't add up.
	const auto Metrics = [&States](const std::function<void(FJson&)>& Change)
	{
		FJson Saves = FJson::array();
		for (const std::string& State : States)
		{
			// frameBeforeSaveMs is 0 in the sound rows, which shows that the lower limit itself
			// passes; NegativeTiming goes just below it with -0.01.
			Saves.push_back({{"state", State}, {"orders", 128}, {"frameBeforeSaveMs", 0}, {"snapshotAndSaveMs", 2.5},
				{"validationMs", 0.1}, {"serializationMs", 0.4}, {"publicationMs", 1.5}, {"reportMs", 0.5}});
		}
		FJson Object = {{"saves", Saves}, {"syntheticSurvivalNotHumanBalance", true}};
		if (Change)
		{
			Change(Object);
		}
		return Object.dump(1, '\t');
	};
	// Rows are addressed by their place in States: 1 and 2 are flight and downed, and erasing 5
	// drops settled.
	const struct
	{
		const char* Name;
		std::function<void(FJson&)> Change;
		bool bPass;
	} Cases[] = {
		{"AsWritten", nullptr, true},
		{"NegativeTiming", [](FJson& Object) { Object["saves"][3]["reportMs"] = -0.01; }, false},
		{"StatesSwapped", [](FJson& Object) { std::swap(Object["saves"][1], Object["saves"][2]); }, false},
		{"OtherOrderCount", [](FJson& Object) { Object["saves"][5]["orders"] = 127; }, false},
		{"FiveRows", [](FJson& Object) { Object["saves"].erase(5); }, false},
		{"MemberMissing", [](FJson& Object) { Object["saves"][0].erase("validationMs"); }, false},
		{"NotSynthetic", [](FJson& Object) { Object["syntheticSurvivalNotHumanBalance"] = false; }, false},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Write(At("Evidence/active-metrics.json"), Metrics(Case.Change));
		// The order count to expect comes in as an argument; OtherOrderCount puts 127 in one row
		// against this 128.
		const std::string Verdict = Run("active_metrics", {{"orders", 128}});
		EXPECT_EQ(Verdict.empty(), Case.bPass) << Verdict;
	}
}
} // namespace
