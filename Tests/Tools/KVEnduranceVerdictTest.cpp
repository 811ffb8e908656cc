// The endurance check's verdict on a root written by hand: the metrics, the receipt and three snapshots whose
// header words and CRC-32 are golden values (computed outside this code), then one fault per row, each of which
// must fail the verdict with its own text.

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
// Lays the value out lowest byte first, whatever the host's own byte order: 2051 is 0x803 and
// becomes 03 08 00 00.
std::string Word(uint32_t Value)
{
	std::string Bytes(4, '\0');
	for (int Index = 0; Index < 4; ++Index)
	{
		Bytes[Index] = static_cast<char>((Value >> (8 * Index)) & 0xFFu);
	}
	return Bytes;
}

// A snapshot of OrderCount orders whose payload is the count and "blob-of-<count>"; Crc is that payload's CRC-32.
std::string Snapshot(uint32_t OrderCount, uint32_t Crc)
{
	// The text's length moves with the count's digits: 128 gives 4 + 8 + 3 = 15 bytes, 2051 gives
	// 4 + 8 + 4 = 16.
	const std::string Payload = Word(OrderCount) + "blob-of-" + std::to_string(OrderCount);
	// The header is four words of 4 bytes: magic at offset 0, version at 4, payload length at 8,
	// CRC at 12. The fault rows patch bytes by these offsets. Crc is taken as given, so a changed
	// payload text needs new golden values in FRoot and in the OrderCount row.
	return std::string("10VK") + Word(2) + Word(static_cast<uint32_t>(Payload.size())) + Word(Crc) + Payload;
}

// The pretty form the game writes: CR LF, one tab per level.
const std::string Metrics =
	"{\r\n\t\"128\": {\r\n\t\t\"pieces\": 172,\r\n\t\t\"mods\": 499,\r\n\t\t\"orders\": 128,\r\n"
	"\t\t\"lastFullSaveMs\": 2.5\r\n\t},\r\n\t\"512\": {\r\n\t\t\"pieces\": 556,\r\n\t\t\"mods\": "
	"1267,\r\n\t\t\"orders\": 512,\r\n\t\t\"lastFullSaveMs\": 6\r\n\t},\r\n\t\"2048\": {\r\n\t\t"
	"\"pieces\": 2092,\r\n\t\t\"mods\": 4339,\r\n\t\t\"orders\": 2048,\r\n\t\t\"lastFullSaveMs\": "
	"12.75\r\n\t}\r\n}";
// The CRC is the largest 32-bit value, so the sound row also covers the upper limit and
// ReceiptCrcTooLarge goes one past it. Pieces are one more than the metrics' 2092, mods equal
// their 4339, and orders are the 2051 that the Long-2048 snapshot holds.
const std::string Receipt = "{\r\n\t\"payloadCRC\": 4294967295,\r\n\t\"pieces\": 2093,\r\n\t\"mods\": 4339,\r\n\t"
							"\"orders\": 2051,\r\n\t\"resolved\": 1024\r\n}";

// Each test builds a fresh copy, so one row's damage can't reach the next.
struct FRoot
{
	// The :: is needed: inside the struct the plain name means the member, which would then be
	// initialised from itself.
	std::string Metrics = ::Metrics;
	std::string Receipt = ::Receipt;
	std::string Long128 = Snapshot(128, 0xB81AA27Du);
	std::string Long512 = Snapshot(512, 0xDB02846Au);
	// The folder is called 2048, but its snapshot holds 2051 orders, as in the receipt.
	std::string Long2048 = Snapshot(2051, 0xB3F368D8u);
};

// Changes only the first match, so From must be specific: "512," skips the key "512" and hits the
// order count. A text that isn't found fails the test, which keeps a row from running on undamaged
// input.
std::string Replace(std::string Text, const std::string& From, const std::string& To)
{
	const size_t At = Text.find(From);
	EXPECT_NE(At, std::string::npos) << From;
	return At == std::string::npos ? Text : Text.replace(At, From.size(), To);
}

struct FVerdictRow
{
	const char* Label;
	std::function<void(FRoot&)> Damage;
	const char* Fault; // a text the fault must hold; empty for a pass
};

class FEnduranceVerdictTest : public testing::TestWithParam<FVerdictRow>
{
protected:
	void SetUp() override
	{
		const char* const Tmp = std::getenv("TMPDIR");
		// An unset or empty TMPDIR falls back to /tmp. mkdtemp overwrites the six X in place, so
		// it needs this writable string.
		std::string Template = std::string(Tmp != nullptr && *Tmp != '\0' ? Tmp : "/tmp") + "/kv-endurance-XXXXXX";
		ASSERT_NE(mkdtemp(Template.data()), nullptr);
		Root = Template;
	}
	void TearDown() override
	{
		// With an error code, a failed clean-up neither throws nor fails the test.
		std::error_code Ignored;
		std::filesystem::remove_all(Root, Ignored);
	}
	// An empty text writes no file.
	void Write(const std::string& Relative, const std::string& Bytes) const
	{
		// ReceiptMissing relies on this: it clears the receipt's text so that the file is absent,
		// not empty.
		if (Bytes.empty())
		{
			return;
		}
		const std::filesystem::path Path = std::filesystem::path(Root) / Relative;
		std::filesystem::create_directories(Path.parent_path());
		// Binary mode keeps the CR LF pairs as they are. The temporary stream closes at the end of
		// the statement, so the bytes are on file before the verdict reads them.
		std::ofstream(Path, std::ios::binary) << Bytes;
	}
	std::string Root;
};

TEST_P(FEnduranceVerdictTest, JudgesTheRoot)
{
	FRoot Files;
	GetParam().Damage(Files);
	Write("Automation/Evidence/endurance-metrics.json", Files.Metrics);
	Write("Automation/Evidence/endurance-expected.json", Files.Receipt);
	Write("Automation/Long-128/current.kvs", Files.Long128);
	Write("Automation/Long-512/current.kvs", Files.Long512);
	Write("Automation/Long-2048/current.kvs", Files.Long2048);

	const KVDriver::FVerdictFunction Verdict = KVDriver::FindVerdict("endurance");
	ASSERT_NE(Verdict, nullptr);
	KVDriver::FVerdictContext Context;
	Context.Root = Root;
	Context.Args = KVDriver::FJson::parse(R"({"folder": "Automation"})");
	const std::string Fault = Verdict(Context);
	// The sound row needs its own branch, because searching for an empty text succeeds in any
	// string and would hide a fault.
	if (std::string(GetParam().Fault).empty())
	{
		EXPECT_EQ(Fault, "");
	}
	else
	{
		EXPECT_NE(Fault.find(GetParam().Fault), std::string::npos) << Fault;
	}
}

// Each expected number follows from one edit. Pieces 557 - 172 = 385, where the orders grew by 512
// - 128 = 384; mods 4338 - 1267 = 3071, where two per order give 2 x 1536 = 3072. Length appends a
// 17th byte to a payload declared as 16. Crc turns the last '1' (0x31) into 0x02 and leaves the
// length alone. OrderCount carries the CRC of its own payload, so only the count is wrong.
const FVerdictRow Rows[] = {
	{"Sound", [](FRoot&) {}, ""},
	{"MetricsOrdersOff", [](FRoot& Files) { Files.Metrics = Replace(Files.Metrics, "512,", "511,"); },
		"\"orders\" 511, expected 512"},
	{"PiecesStep", [](FRoot& Files) { Files.Metrics = Replace(Files.Metrics, "556", "557"); },
		"\"pieces\" grew by 385, expected 384"},
	{"ModsStep", [](FRoot& Files) { Files.Metrics = Replace(Files.Metrics, "4339", "4338"); },
		"\"mods\" grew by 3071, expected 3072"},
	{"MetricsMemberOrder",
		[](FRoot& Files)
		{
			Files.Metrics = Replace(Files.Metrics, "\"pieces\": 172,\r\n\t\t\"mods\": 499",
				"\"mods\": 499,\r\n\t\t\"pieces\": 172");
		},
		"member 0 is \"mods\""},
	{"NegativeSaveTime", [](FRoot& Files) { Files.Metrics = Replace(Files.Metrics, "12.75", "-1"); },
		"\"lastFullSaveMs\""},
	{"ReceiptPiecesNotOneMore", [](FRoot& Files) { Files.Receipt = Replace(Files.Receipt, "2093", "2092"); },
		"\"pieces\" 2092, expected 2093"},
	{"ReceiptOrders", [](FRoot& Files) { Files.Receipt = Replace(Files.Receipt, "2051", "2050"); },
		"\"orders\" 2050, expected 2051"},
	{"ReceiptResolved", [](FRoot& Files) { Files.Receipt = Replace(Files.Receipt, "1024", "1023"); },
		"\"resolved\" 1023, expected 1024"},
	{"ReceiptCrcTooLarge", [](FRoot& Files) { Files.Receipt = Replace(Files.Receipt, "4294967295", "4294967296"); },
		"32-bit"},
	{"ReceiptLoneLineFeed", [](FRoot& Files) { Files.Receipt = Replace(Files.Receipt, "\r\n}", "\n}"); }, "CR LF"},
	{"ReceiptMissing", [](FRoot& Files) { Files.Receipt.clear(); }, "endurance-expected.json"},
	{"Magic", [](FRoot& Files) { Files.Long128[0] = '0'; }, "Long-128/current.kvs: the file does not start"},
	{"Version", [](FRoot& Files) { Files.Long512[4] = 1; }, "Long-512/current.kvs: version 1, expected 2"},
	{"Length", [](FRoot& Files) { Files.Long2048 += "x"; }, "Long-2048/current.kvs: payload length 16"},
	{"Crc", [](FRoot& Files) { Files.Long2048.back() ^= 0x33; }, "CRC-32 does not match"},
	{"OrderCount", [](FRoot& Files) { Files.Long2048 = Snapshot(2048, 0xFAFC55CFu); },
		"Long-2048/current.kvs: 2048 orders, expected 2051"},
};

INSTANTIATE_TEST_SUITE_P(Endurance, FEnduranceVerdictTest, testing::ValuesIn(Rows),
	[](const testing::TestParamInfo<FVerdictRow>& Info) { return std::string(Info.param.Label); });
} // namespace
