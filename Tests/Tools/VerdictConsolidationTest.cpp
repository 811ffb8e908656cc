// The consolidation check's registered verdict on hand-made roots: a sound root passes, and each lie in a legacy
// header, a commit record, the preferences or a screenshot size is named. Golden values are the standard CRC-32
// check value (CRC of "123456789" = CBF43926) and the commit record of epoch 1, "KV1 1 69d340d8".

#include "DriverVerdict.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace
{
using KVDriver::FJson;

const std::string Payload = "123456789";
// The length 16 must be given because the header holds zero bytes, at the first of which a plain
// literal would end. The words are stored lowest byte first: version 1, length 9, then CBF43926 as
// 26 39 F4 CB.
const std::string GoodSnapshot = std::string("10VK\x01\x00\x00\x00\x09\x00\x00\x00\x26\x39\xF4\xCB", 16) + Payload;
const std::string GoodMarker = "KV1 1 69d340d8";
const std::string GoodPreferences = "{\r\n\t\"routeVariant\": 0,\r\n\t\"technicalSamples\": false\r\n}";

// A PNG's signature and IHDR chunk start, enough for the size the verdict reads.
std::string PngOfSize(uint32_t Width, uint32_t Height)
{
	// Again an explicit length because of the zero bytes: 8 of signature, 4 of chunk length (13)
	// and 4 of "IHDR". The width therefore starts at offset 16 and the height at 20.
	std::string Bytes("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16);
	for (const uint32_t Value : {Width, Height})
	{
		// PNG stores numbers highest byte first, the reverse of the snapshot's words: 1280 becomes
		// 00 00 05 00.
		for (int Shift = 24; Shift >= 0; Shift -= 8)
		{
			Bytes += static_cast<char>((Value >> Shift) & 0xFFu);
		}
	}
	return Bytes;
}

class FConsolidationVerdictTest : public testing::Test
{
protected:
	void SetUp() override
	{
		std::string Template = (std::filesystem::temp_directory_path() / "kv-verdict-XXXXXX").string();
		ASSERT_NE(mkdtemp(Template.data()), nullptr);
		Root = Template;
		// Writes a complete sound root before each test, so a fault row only has to overwrite the
		// file it is about.
		for (const char* Size : {"128", "2048"})
		{
			Write(std::string("Automation/Legacy/") + Size + "/current.kvs", GoodSnapshot);
			Write(std::string("Automation/Legacy/") + Size + "/commit.epoch", GoodMarker);
			Write(std::string("Automation/Compact/") + Size + "/commit.epoch", GoodMarker);
		}
		Write("Automation/preferences.json", GoodPreferences);
		Write("Automation/Evidence/a.png", PngOfSize(1280, 720));
	}
	void TearDown() override { std::filesystem::remove_all(Root); }

public:
	// Public because the damage functions in FaultRows are not members and call it on the fixture
	// from outside.
	void Write(const std::string& Relative, const std::string& Bytes) const
	{
		const std::filesystem::path Path = std::filesystem::path(Root) / Relative;
		std::filesystem::create_directories(Path.parent_path());
		std::ofstream(Path, std::ios::binary | std::ios::trunc) << Bytes;
	}

protected:
	std::string Judge() const
	{
		const KVDriver::FVerdictFunction Verdict = KVDriver::FindVerdict("consolidation_root");
		// EXPECT, since ASSERT can't be used in a function that returns a value. The fallback text
		// below then keeps a missing verdict from looking like a pass.
		EXPECT_NE(Verdict, nullptr);
		KVDriver::FVerdictContext Context;
		Context.Root = Root;
		Context.Args = FJson::parse(R"({"sizes": [128, 2048], "screenshots": ["Automation/Evidence/a.png"],
			"width": 1280, "height": 720})");
		return Verdict != nullptr ? Verdict(Context) : "no verdict";
	}

	std::string Root;
};

TEST_F(FConsolidationVerdictTest, ASoundRootPasses)
{
	EXPECT_EQ(Judge(), "");
}

struct FFaultRow
{
	const char* Name;
	std::function<void(FConsolidationVerdictTest&)> Damage;
	const char* Fault; // a text the verdict's fault must hold
};

// Takes the bytes by value, so the shared GoodSnapshot stays intact for the other rows.
std::string WithByte(std::string Bytes, size_t Offset, char Value)
{
	Bytes[Offset] = Value;
	return Bytes;
}

// Adds parameters to the existing fixture. TestWithParam would bring in a second testing::Test
// base, so only the parameter interface is mixed in.
class FConsolidationVerdictFaultTest : public FConsolidationVerdictTest, public testing::WithParamInterface<FFaultRow>
{
};

// The offsets follow the snapshot header: 4 is the version, 8 the low byte of the length (9
// becomes 8) and 12 the low byte of the CRC (0x26 becomes 0x27). The rest of the snapshot stays
// sound, so the fault must name that word.
const FFaultRow FaultRows[] = {
	{"MagicAsText",
		[](FConsolidationVerdictTest& Test)
		{ Test.Write("Automation/Legacy/2048/current.kvs", "KV01" + GoodSnapshot.substr(4)); },
		"Legacy/2048/current.kvs does not begin"},
	{"VersionTwo",
		[](FConsolidationVerdictTest& Test)
		{ Test.Write("Automation/Legacy/128/current.kvs", WithByte(GoodSnapshot, 4, 2)); },
		"does not begin"},
	{"LengthMinusOne",
		[](FConsolidationVerdictTest& Test)
		{ Test.Write("Automation/Legacy/128/current.kvs", WithByte(GoodSnapshot, 8, 8)); },
		"length word"},
	{"CrcPlusOne",
		[](FConsolidationVerdictTest& Test)
		{ Test.Write("Automation/Legacy/128/current.kvs", WithByte(GoodSnapshot, 12, '\x27')); },
		"CRC-32 word"},
	{"EpochDiffersFromCompact",
		[](FConsolidationVerdictTest& Test) { Test.Write("Automation/Compact/2048/commit.epoch", "KV1 2 7b66ef36"); },
		"differs from the compact store's"},
	{"EpochStringCrcWrong",
		[](FConsolidationVerdictTest& Test)
		{
			// Both stores get the same wrong record. If only one did, the two would also differ,
			// and that fault could be reported instead of the string CRC.
			for (const char* Store : {"Legacy", "Compact"})
			{
				Test.Write(std::string("Automation/") + Store + "/128/commit.epoch", "KV1 1 69d340d9");
			}
		},
		"string CRC 69d340d9, expected 69d340d8"},
	{"PreferencesNotRestored",
		[](FConsolidationVerdictTest& Test)
		{ Test.Write("Automation/preferences.json", "{\"routeVariant\": 2, \"technicalSamples\": true}"); },
		"not the restored 0 and false"},
	{"ScreenshotOfAnotherSize",
		[](FConsolidationVerdictTest& Test) { Test.Write("Automation/Evidence/a.png", PngOfSize(1600, 900)); },
		"a.png is 1600 x 900"},
};

TEST_P(FConsolidationVerdictFaultTest, NamesTheFault)
{
	// Runs after SetUp has written the sound root, so this row's change is the only difference
	// from the root that passes above.
	GetParam().Damage(*this);
	const std::string Fault = Judge();
	EXPECT_NE(Fault.find(GetParam().Fault), std::string::npos) << Fault;
}

INSTANTIATE_TEST_SUITE_P(Faults, FConsolidationVerdictFaultTest, testing::ValuesIn(FaultRows),
	[](const testing::TestParamInfo<FFaultRow>& Info) { return std::string(Info.param.Name); });
} // namespace
