// The report-cache verdict against hand-written store folders: a report in the writer's form passes; a byte-order
// mark, a pretty layout, another origin, another run id, a stray name, a repeated key or a store without reports
// fails with its fault.

#include "DriverTable.h"
#include "DriverVerdict.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
// Serves as both the file name and the runId, which must agree. It has to stay above Good and
// Rows, whose initialisers read it.
const std::string Id = "0123456789ABCDEF0123456789ABCDEF";
// The raw string is closed and reopened around Id. The narrative text has blanks and a non-ASCII
// letter, but no blank stands outside a string, so the layout is still condensed.
const std::string Good = R"({"schema":1,"origin":"AUTOMATED","runId":")" + Id
	+ R"(","narrativeText":"Expedición en curso: 2 de 3","loadout":[{"slot":0,"name":"Cabeza"}]})";

struct FVerdictRow
{
	const char* Name;
	// An owning string, as is Bytes: the rows join these texts at start-up, and a bare pointer
	// into the joined temporary would dangle.
	std::string FileName; // empty: no report at all
	std::string Bytes;
	const char* ExpectedFault; // empty: a pass
};

// LowerCaseName keeps the sound content, so only its file name can be at fault. RepeatedKey gives
// the same value twice, so the repetition itself is refused. TwoObjects expects just the start of
// the report's path in the fault, not a particular wording.
const FVerdictRow Rows[] = {
	{"WriterForm", Id + ".json", Good, ""},
	{"ByteOrderMark", Id + ".json", "\xEF\xBB\xBF" + Good, "byte-order mark"},
	{"Pretty", Id + ".json", "{\r\n\t\"origin\": \"AUTOMATED\",\r\n\t\"runId\": \"" + Id + "\"\r\n}", "not condensed"},
	{"BlankInsideATextIsCondensed", Id + ".json", R"({"origin":"AUTOMATED","runId":")" + Id + R"(","t":"a \"b\" c"})",
		""},
	{"HumanOrigin", Id + ".json", R"({"origin":"HUMAN_UNREVIEWED","runId":")" + Id + R"("})", "origin"},
	{"OtherRunId", Id + ".json", R"({"origin":"AUTOMATED","runId":"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"})", "runId"},
	{"LowerCaseName", "0123456789abcdef0123456789abcdef.json", Good, "not a report name"},
	{"RepeatedKey", Id + ".json", R"({"origin":"AUTOMATED","origin":"AUTOMATED","runId":")" + Id + R"("})", "repeat"},
	{"TwoObjects", Id + ".json", Good + Good, "store/Reports/0123456789ABCDEF"},
	{"NoReport", "", "", "no report"},
};

class FVerdictReportCacheTable : public testing::TestWithParam<FVerdictRow>
{
protected:
	void SetUp() override
	{
		std::string Template = "/tmp/kv-verdict-XXXXXX";
		ASSERT_NE(mkdtemp(Template.data()), nullptr);
		Root = Template;
	}
	void TearDown() override { std::filesystem::remove_all(Root); }
	std::string Root;
};

TEST_P(FVerdictReportCacheTable, JudgesEveryReportOfTheNamedStores)
{
	const FVerdictRow& Row = GetParam();
	const std::string Reports = Root + "/Automation/ReportCache/store/Reports";
	// Made for the NoReport row too, so that row tests an empty Reports folder and not a missing
	// one.
	std::filesystem::create_directories(Reports);
	if (!Row.FileName.empty())
	{
		std::ofstream(Reports + "/" + Row.FileName, std::ios::binary) << Row.Bytes;
	}
	const KVDriver::FVerdictFunction Verdict = KVDriver::FindVerdict("report_cache_reports");
	ASSERT_NE(Verdict, nullptr);
	KVDriver::FVerdictContext Context;
	Context.Root = Root;
	Context.Args = KVDriver::FJson::parse(R"({"folder":"Automation/ReportCache","stores":["store"]})");
	const std::string Fault = Verdict(Context);
	// An empty expectation is compared exactly, because a search for it would succeed whatever the
	// verdict said.
	if (std::string(Row.ExpectedFault).empty())
	{
		EXPECT_EQ(Fault, "");
	}
	else
	{
		EXPECT_NE(Fault.find(Row.ExpectedFault), std::string::npos) << Fault;
	}
}

INSTANTIATE_TEST_SUITE_P(Table, FVerdictReportCacheTable, testing::ValuesIn(Rows),
	[](const testing::TestParamInfo<FVerdictRow>& Info) { return std::string(Info.param.Name); });

// Both faults come from the arguments and no store is written: first folder and stores are absent,
// then a store named ".." would lead out of the folder.
TEST(FVerdictReportCache, RefusesMissingArgsAndAStoreOutsideTheRoot)
{
	const KVDriver::FVerdictFunction Verdict = KVDriver::FindVerdict("report_cache_reports");
	ASSERT_NE(Verdict, nullptr);
	KVDriver::FVerdictContext Context;
	Context.Root = "/nonexistent";
	Context.Args = KVDriver::FJson::object();
	EXPECT_NE(Verdict(Context).find("args"), std::string::npos);
	Context.Args = KVDriver::FJson::parse(R"({"folder":"Automation/ReportCache","stores":[".."]})");
	EXPECT_NE(Verdict(Context).find("unsafe"), std::string::npos);
}
} // namespace
