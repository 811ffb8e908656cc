// The outside process driver against its stand-in child: evidence verdicts, exits, crashes, hangs, kill markers,
// literal arguments, file steps, and the refusal of unsafe tables and invocations.

#include "DriverEvidence.h"
#include "DriverRun.h"
#include "DriverTable.h"
#include "DriverVerdict.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using KVDriver::FJson;

// A verdict of the tests: passes when the file named by "file" holds the text "text" and the last output holds
// "output" (when given).
std::string TextVerdict(const KVDriver::FVerdictContext& Context)
{
	// An empty string is the success value, and an unreadable file returns the reader's own error.
	// Absent arguments fall back to empty text, so without "output" the last search looks for an
	// empty string, which is found at position 0 and passes.
	std::string Bytes;
	std::string Error;
	if (!KVDriver::ReadRootFile(Context, Context.Args.value("file", ""), Bytes, Error))
	{
		return Error;
	}
	if (Bytes != Context.Args.value("text", ""))
	{
		return "the file holds " + Bytes;
	}
	const std::string Output = Context.Args.value("output", "");
	return Context.LastOutput.find(Output) == std::string::npos ? "the output lacks " + Output : "";
}
} // namespace
// Registers the function under the name that a row gives in "verify". A table that names an
// unknown verdict is refused when it is parsed, so the registration has to come before the parse.
KV_DRIVER_VERDICT("test_text", TextVerdict)
namespace
{
// Lists built as vectors: a braced list of one item would become that item instead of a one-item array.
using FArgs = std::vector<std::string>;
using FSteps = std::vector<FJson>;

const std::string EvidencePath = "Automation/Evidence/check-contracts.json";
// The literal is split because a hex escape takes as many hex digits as follow: in one piece, the
// d and a after \xAD would be read as part of the escape.
constexpr const char* Accented = "Ca\xC3\xAD"
								 "da"; // "Caída" in UTF-8

// One recorded case, used for two outputs that the driver compares: Record puts it into the
// evidence file, Log into the process output.
struct FCaseLine
{
	std::string Name;
	bool bPass;
	std::string Detail;
};

// The pretty form the game writes: CR LF, one tab per level.
std::string Record(const std::vector<FCaseLine>& Cases, const std::string& LineEnd = "\r\n")
{
	// Built as text and not as a JSON object, so that the cases keep the given order and the line
	// ends can be chosen; the rows about order and lone line feeds need both. dump() adds the
	// quotes and escapes of each name and detail. An empty list leaves just the two braces with a
	// line end between them.
	std::string Text = "{";
	for (size_t Index = 0; Index < Cases.size(); ++Index)
	{
		Text += (Index == 0 ? "" : ",") + LineEnd + "\t" + FJson(Cases[Index].Name).dump() + ": {" + LineEnd
			+ "\t\t\"pass\": " + (Cases[Index].bPass ? "true" : "false") + "," + LineEnd
			+ "\t\t\"detail\": " + FJson(Cases[Index].Detail).dump() + LineEnd + "\t}";
	}
	return Text + LineEnd + "}";
}

// One switch that tells the test child to write Text to Path, relative to the root. Bars separate
// the three parts. The forms used here are raw, utf16, utf8bom, latin1 and hex, the last taking
// the bytes as hex digits.
std::string Write(const std::string& Path, const std::string& Form, const std::string& Text)
{
	return "-SI.write=" + Path + "|" + Form + "|" + Text;
}

// Repeats the record's verdict in the output. The driver wants a line for each case that agrees
// with the file, so rows that leave it out or flip it are expected to fail.
std::string Log(const FCaseLine& Case)
{
	return "-SI.log=LogTemp: KRVL_TEST " + std::string(Case.bPass ? "PASS " : "FAIL ") + Case.Name + ": " + Case.Detail;
}

// A run that writes the record in Form and logs each case as the game does.
FJson RecordRun(const std::vector<FCaseLine>& Cases, const std::string& Form, const FJson& Check)
{
	// Record and log come from the same list and therefore agree. A row that needs them to differ
	// builds its run step by hand.
	std::vector<std::string> Args = {Write(EvidencePath, Form, Record(Cases))};
	for (const FCaseLine& Case : Cases)
	{
		Args.push_back(Log(Case));
	}
	return FJson{{"run", Args}, {"evidence", FJson::array({Check})}};
}

// Asks for exactly these cases in this order. Encoding "auto" takes 8-bit text below 128, or
// UTF-16 for text that needs it; UTF-8 with accents has to be asked for by name.
FJson CaseCheck(const std::vector<std::string>& Names, const std::string& Encoding = "auto")
{
	return FJson{{"file", EvidencePath}, {"encoding", Encoding}, {"cases", Names}};
}

FJson Scenario(const std::string& Name, const FSteps& Steps)
{
	return FJson{{"name", Name}, {"steps", Steps}};
}

// A missing file reads as empty text, so a caller that must tell the two apart has to check
// separately.
std::string ReadAll(const std::string& Path)
{
	std::ifstream File(Path, std::ios::binary);
	std::stringstream Buffer;
	Buffer << File.rdbuf();
	return Buffer.str();
}

// Gives each test its own work folder and a driver set to start the test child in place of the
// game. RunOne covers the parser and the runner; tests of the command line use the derived
// fixture.
class FDriverFolder : public testing::Test
{
protected:
	void SetUp() override
	{
		// mkdtemp replaces the six X's in place, so the path has to be a writable array and not a
		// string literal.
		char Template[] = "/tmp/kvdriver-test-XXXXXX";
		ASSERT_NE(mkdtemp(Template), nullptr);
		Work = Template;
		Options.GamePath = KV_DRIVER_STAND_IN;
		Options.WorkDir = Work;
	}
	void TearDown() override { std::filesystem::remove_all(Work); }

	KVDriver::FScenarioResult RunOne(const FJson& ScenarioJson)
	{
		// The scenario goes through text and the real parser, so a row must obey the table's rules
		// before it can run. A refused table is recorded as a test failure and returns a default
		// result, because there is no scenario to run then.
		KVDriver::FTable Table;
		std::string Error;
		const FJson TableJson = {{"scenarios", FJson::array({ScenarioJson})}};
		if (!KVDriver::ParseTable(TableJson.dump(), Table, Error))
		{
			ADD_FAILURE() << "table refused: " << Error;
			return {};
		}
		return KVDriver::RunScenario(Table.Scenarios[0], Options);
	}

	// Follows the driver's layout: one folder per scenario name, with the game's root inside it.
	std::string RootOf(const std::string& Name) const { return Work + "/" + Name + "/root"; }

	std::string Work;
	KVDriver::FRunOptions Options;
};

// One scenario and the verdict that the driver should reach. For a failing row MessagePart pins
// the reason, so that the row can't satisfy its test by failing for some other cause.
struct FScenarioRow
{
	std::string Name;
	FSteps Steps;
	bool bPass;
	std::string MessagePart; // the failure message must contain it
};

std::vector<FScenarioRow> ScenarioRows()
{
	// The accent in PassA decides which encodings suit it: its record needs utf16 or a declared
	// utf8. The cases with plain ASCII details must be 8-bit, and utf16 is refused for them.
	const FCaseLine PassA = {"case_a", true, std::string("Detail ") + Accented};
	const FCaseLine PassAscii = {"case_a", true, "plain detail"};
	const FCaseLine PassB = {"case_b", true, "second"};
	const FCaseLine FailA = {"case_a", false, "bank 3 <> 4"};
	const std::string Marker = "Automation/Evidence/save-checkpoint.ready.json";
	// The kill waits for a marker whose token is t1. A half-written file or another token does not
	// count, so the driver goes on waiting until the member matches, the process ends or the time
	// runs out.
	const FJson TokenMarker = {{"file", Marker}, {"member", "token"}, {"equals", "t1"}};
	// A check on members compares only the values it names: the file also holds "probe", and the
	// row still passes.
	const FJson ProbeCheck = {{"file", "Automation/Evidence/probe-Blocked.json"},
		{"members", {{"pass", true}, {"blocked", true}}}};
	const std::string ProbeWrite = Write("Automation/Evidence/probe-Blocked.json", "raw",
		"{\"pass\":true,\"blocked\":true,\"probe\":\"Blocked\"}");
	// Adds a pattern for the detail text. "plain detail" does not begin with "expected", so the
	// row fails although its case passed.
	FJson WithDetail = CaseCheck({"case_a"});
	WithDetail["details"] = {{"case_a", "^expected"}};
	// Cases chosen by pattern come with a count, because a pattern alone can't tell that a case
	// has gone missing. case_[ab] finds two here, so the copy that expects 3 fails.
	FJson ByPattern = {{"file", EvidencePath}, {"case_pattern", "case_[ab]"}, {"case_count", 2}};
	FJson ByWrongCount = ByPattern;
	ByWrongCount["case_count"] = 3;
	FJson ProbeMismatch = ProbeCheck;
	ProbeMismatch["members"] = {{"pass", false}};
	// A negative control turns one verdict round: case_a has to fail and case_b still has to pass.
	// The row fails if case_a passes, and also if case_b fails beside it.
	FJson NegativeA = CaseCheck({"case_a", "case_b"});
	NegativeA["must_fail"] = FArgs{"case_a"};
	// The record holds case_a and case_b but no case_c. A required failure that isn't recorded
	// must fail the row, or dropping the case would go unnoticed.
	FJson NegativeByPattern = ByPattern;
	NegativeByPattern["must_fail"] = FArgs{"case_c"};
	const FCaseLine FailB = {"case_b", false, "second"};
	// A row that expects this reason refuses a start-up blocked for another one. An empty
	// "startup_blocked" accepts whatever reason is logged.
	const std::string BlockedReason = "No hay guardado verificable del ultimo cambio permanente.";
	const std::string BlockedLog = "-SI.log=LogTemp: Error: KRVL_AUTOMATION_STARTUP_BLOCKED: " + BlockedReason;

	// Steps of one row share a root. EvidenceOfAnEarlierProcessFails depends on that: the first
	// step leaves a good record, the second process writes none, and the old file must not count
	// for it. TornMarkerIsNotYet writes half a marker, sleeps and then writes it whole, so the
	// kill has to wait for the second write. The time-out of 0.3 keeps the rows that wait for
	// nothing short. RepeatedRecordingTheLastLogLineCounts logs a failure and then a pass for one
	// case, and only the later line is compared.
	return {
		{"Utf16EvidenceWithAnAccentPasses", {RecordRun({PassA}, "utf16", CaseCheck({"case_a"}))}, true, ""},
		{"AsciiEvidencePasses", {RecordRun({PassAscii, PassB}, "raw", CaseCheck({"case_a", "case_b"}))}, true, ""},
		{"Utf8EvidencePasses", {RecordRun({PassA}, "raw", CaseCheck({"case_a"}, "utf8"))}, true, ""},
		{"FailedCaseFails", {RecordRun({FailA}, "raw", CaseCheck({"case_a"}))}, false, "case \"case_a\" failed"},
		{"MissingCaseFails", {RecordRun({PassAscii}, "raw", CaseCheck({"case_a", "case_b"}))}, false,
			"case \"case_b\" is missing"},
		{"CasesOutOfOrderFail", {RecordRun({PassB, PassAscii}, "raw", CaseCheck({"case_a", "case_b"}))}, false,
			"case 1 is \"case_b\""},
		{"ExtraCaseFails", {RecordRun({PassAscii, PassB}, "raw", CaseCheck({"case_a"}))}, false,
			"unexpected case \"case_b\""},
		{"PatternAndCountPass", {RecordRun({PassAscii, PassB}, "raw", ByPattern)}, true, ""},
		{"PatternWithAnotherCountFails", {RecordRun({PassAscii, PassB}, "raw", ByWrongCount)}, false,
			"2 cases, expected 3"},
		{"Utf16ForAsciiTextFails", {RecordRun({PassAscii}, "utf16", CaseCheck({"case_a"}))}, false, "all below 128"},
		{"HighByteIn8BitTextFails", {RecordRun({PassA}, "raw", CaseCheck({"case_a"}))}, false, "byte above 127"},
		{"ByteOrderMarkInUtf8Fails", {RecordRun({PassA}, "utf8bom", CaseCheck({"case_a"}, "utf8"))}, false,
			"byte-order mark"},
		{"InvalidUtf8Fails",
			{FJson{{"run", FArgs{Write(EvidencePath, "latin1", Record({PassA}))}},
				{"evidence", FJson::array({CaseCheck({"case_a"}, "utf8")})}}},
			false, "invalid UTF-8"},
		{"LoneLineFeedsFail",
			{FJson{{"run", FArgs{Write(EvidencePath, "raw", Record({PassAscii}, "\n")), Log(PassAscii)}},
				{"evidence", FJson::array({CaseCheck({"case_a"})})}}},
			false, "CR LF"},
		{"BrokenJsonFails",
			{FJson{{"run", FArgs{Write(EvidencePath, "raw", "{\r\n\t\"case_a\": {")}},
				{"evidence", FJson::array({CaseCheck({"case_a"})})}}},
			false, "not valid JSON"},
		{"CaseWithoutDetailFails",
			{FJson{{"run", FArgs{Write(EvidencePath, "raw", "{\"case_a\": {\"pass\": true}}")}},
				{"evidence",
					FJson::array({FJson{{"file", EvidencePath}, {"cases", FArgs{"case_a"}}, {"line_ends", "any"}}})}}},
			false, "not an object of \"pass\" and \"detail\""},
		{"DetailPatternMismatchFails", {RecordRun({PassAscii}, "raw", WithDetail)}, false, "does not match"},
		{"MissingLogLineFails",
			{FJson{{"run", FArgs{Write(EvidencePath, "raw", Record({PassAscii}))}},
				{"evidence", FJson::array({CaseCheck({"case_a"})})}}},
			false, "no KRVL_TEST line"},
		{"LogLineDisagreeingWithTheFileFails",
			{FJson{
				{"run", FArgs{Write(EvidencePath, "raw", Record({PassAscii})), Log({"case_a", false, "plain detail"})}},
				{"evidence", FJson::array({CaseCheck({"case_a"})})}}},
			false, "disagrees"},
		{"RepeatedRecordingTheLastLogLineCounts",
			{FJson{{"run",
					   {Write(EvidencePath, "raw", Record({PassAscii})), Log({"case_a", false, "first try"}),
						   Log(PassAscii)}},
				{"evidence", FJson::array({CaseCheck({"case_a"})})}}},
			true, ""},
		{"ExitCodeOneFails", {FJson{{"run", FArgs{"-SI.exit=1"}}}}, false, "exit code 1, expected exit code 0"},
		{"ExpectedExitCodePasses", {FJson{{"run", FArgs{"-SI.exit=3"}}, {"expect_exit", 3}}}, true, ""},
		{"CrashFails", {FJson{{"run", FArgs{"-SI.crash"}}}}, false, "signal 11"},
		{"HangTimesOut", {FJson{{"run", FArgs{"-SI.hang"}}, {"timeout", 0.3}}}, false, "no exit within"},
		{"EvidenceFailureLineFails", {FJson{{"run", FArgs{"-SI.log=LogTemp: Error: KRVL_EVIDENCE_FAILED /x/y.json"}}}},
			false, "KRVL_EVIDENCE_FAILED"},
		{"StartupBlockedLineFails",
			{FJson{{"run", FArgs{"-SI.log=LogTemp: Error: KRVL_AUTOMATION_STARTUP_BLOCKED: locked"}}}}, false,
			"KRVL_AUTOMATION_STARTUP_BLOCKED"},
		{"ExpectedStartupBlockPasses",
			{FJson{{"run", FArgs{BlockedLog, "-SI.log=LogEngine: Quit requested"}},
				{"startup_blocked", BlockedReason}}},
			true, ""},
		{"ExpectedStartupBlockOfAnyReasonPasses", {FJson{{"run", FArgs{BlockedLog}}, {"startup_blocked", ""}}}, true,
			""},
		{"ExpectedStartupBlockThatRanTheCheckFails",
			{FJson{{"run", FArgs{Log(PassAscii)}}, {"startup_blocked", BlockedReason}}}, false,
			"the start-up was not blocked as expected"},
		{"ExpectedStartupBlockForAnotherReasonFails",
			{FJson{{"run", FArgs{"-SI.log=LogTemp: Error: KRVL_AUTOMATION_STARTUP_BLOCKED: locked"}},
				{"startup_blocked", BlockedReason}}},
			false, "the start-up was not blocked as expected"},
		{"ExpectedStartupBlockWithRecordedCasesFails",
			{FJson{{"run", FArgs{BlockedLog, Log(FailA)}}, {"startup_blocked", BlockedReason}}}, false,
			"recorded cases although the start-up was blocked"},
		{"ExpectedStartupBlockWithAnotherExitCodeFails",
			{FJson{{"run", FArgs{BlockedLog, "-SI.exit=1"}}, {"startup_blocked", BlockedReason}}}, false,
			"exit code 1, expected exit code 0"},
		{"MissingEvidenceFails", {FJson{{"run", FJson::array()}, {"evidence", FJson::array({CaseCheck({"case_a"})})}}},
			false, "missing evidence"},
		{"EvidenceOfAnEarlierProcessFails",
			{RecordRun({PassAscii}, "raw", CaseCheck({"case_a"})),
				FJson{{"run", FJson::array()}, {"evidence", FJson::array({CaseCheck({"case_a"})})}}},
			false, "not written by this process"},
		{"KilledAtTheMarkerThenRestarted",
			{FJson{{"run",
					   FArgs{Write(Marker, "raw", "{\"phase\":\"staged\",\"token\":\"t1\"}"), "-SI.lock", "-SI.hang"}},
				 {"kill_at", TokenMarker}},
				FJson{{"run", FArgs{"-SI.lock", Write(EvidencePath, "raw", Record({PassAscii})), Log(PassAscii)}},
					{"evidence", FJson::array({CaseCheck({"case_a"})})}}},
			true, ""},
		{"TornMarkerIsNotYet",
			{FJson{{"run",
					   {Write(Marker, "raw", "{\"phase\":\"staged\",\"tok"), "-SI.sleep=300",
						   Write(Marker, "raw", "{\"phase\":\"staged\",\"token\":\"t1\"}"), "-SI.hang"}},
				{"kill_at", TokenMarker}}},
			true, ""},
		{"TornMarkerThatNeverCompletesFails",
			{FJson{{"run", FArgs{Write(Marker, "raw", "{\"phase\":\"staged\",\"tok")}}, {"kill_at", TokenMarker}}},
			false, "before the marker"},
		{"OtherTokenIsNotTheMarker",
			{FJson{{"run", FArgs{Write(Marker, "raw", "{\"token\":\"t0\"}"), "-SI.hang"}},
				{"kill_at", {{"file", Marker}, {"member", "token"}, {"equals", "t1"}, {"timeout", 0.3}}}}},
			false, "no marker"},
		{"MarkerTextPasses",
			{FJson{{"run",
					   FArgs{Write("Automation/Evidence/checkpoint.ready", "raw", "durable checkpoint published\r\n"),
						   "-SI.hang"}},
				{"kill_at",
					{{"file", "Automation/Evidence/checkpoint.ready"}, {"text", "durable checkpoint published"}}}}},
			true, ""},
		{"ObjectEvidencePasses", {FJson{{"run", FArgs{ProbeWrite}}, {"evidence", FJson::array({ProbeCheck})}}}, true,
			""},
		{"ObjectEvidenceMismatchFails",
			{FJson{{"run", FArgs{ProbeWrite}}, {"evidence", FJson::array({ProbeMismatch})}}}, false,
			"member \"pass\" is true, expected false"},
		{"MissingLogTextFails",
			{FJson{{"run", FArgs{"-SI.log=hello"}}, {"log_contains", FArgs{"KRVL_PROBE Blocked: PASS"}}}}, false,
			"lacks \"KRVL_PROBE Blocked: PASS\""},
		{"CopyThroughALinkIsRefused",
			{FJson{{"run", FArgs{Write("Automation/a.bin", "raw", "abc"), "-SI.link=Automation/out|/tmp"}}},
				FJson{{"copy", {{"from", "Automation/a.bin"}, {"to", "Automation/out/a.bin"}}}}},
			false, "is a link"},
		{"ReceiptTimeFarAheadFails",
			{FJson{
				 {"run", FArgs{Write("Automation/Evidence/offline-expected.json", "raw", "{\"latestEndUtc\": 1e12}")}}},
				FJson{{"wait_until_utc",
					{{"receipt", "Automation/Evidence/offline-expected.json"}, {"member", "latestEndUtc"}}}}},
			false, "900 s ahead"},
		{"NegativeControlSeesItsCaseFail", {RecordRun({FailA, PassB}, "raw", NegativeA)}, true, ""},
		{"NegativeControlWhoseCasePassesFails", {RecordRun({PassAscii, PassB}, "raw", NegativeA)}, false,
			"passed, but this row must see it fail"},
		{"NegativeControlWithAnotherFailureFails", {RecordRun({FailA, FailB}, "raw", NegativeA)}, false,
			"case \"case_b\" failed"},
		{"NegativeControlWhoseCaseIsMissingFails", {RecordRun({PassAscii, PassB}, "raw", NegativeByPattern)}, false,
			"which must fail, is missing"},
		{"VerdictPasses",
			{FJson{{"run", FArgs{Write("Automation/v.txt", "raw", "ok"), "-SI.log=done here"}}},
				FJson{{"verify", "test_text"},
					{"args", {{"file", "Automation/v.txt"}, {"text", "ok"}, {"output", "done here"}}}}},
			true, ""},
		{"VerdictFaultFailsTheStep",
			{FJson{{"run", FArgs{Write("Automation/v.txt", "raw", "bad")}}},
				FJson{{"verify", "test_text"}, {"args", {{"file", "Automation/v.txt"}, {"text", "ok"}}}}},
			false, "verify test_text: the file holds bad"},
		{"ExpectedEntriesDiffer",
			{FJson{{"run", FArgs{Write("Automation/a.kvs", "raw", "a"), Write("Automation/b.kvs", "raw", "b")}}},
				FJson{{"expect_entries", {{"folder", "Automation"}, {"exactly", FArgs{"a.kvs"}}}}}},
			false, "Automation holds a.kvs, b.kvs"},
		{"ExpectedPresentEntryMissing",
			{FJson{{"run", FArgs{Write("Automation/a.kvs", "raw", "a")}}},
				FJson{{"expect_entries", {{"folder", "Automation"}, {"present", FArgs{"Reports/x.json"}}}}}},
			false, "Automation/Reports/x.json is missing"},
		{"ExpectedAbsentEntryPresent",
			{FJson{{"run", FArgs{Write("Automation/a.kvs.writing", "raw", "a")}}},
				FJson{{"expect_entries", {{"folder", "Automation"}, {"absent", FArgs{"a.kvs.writing"}}}}}},
			false, "Automation/a.kvs.writing exists"},
		{"FixtureCopyWithoutAFixturesFolderFails",
			{FJson{{"run", FJson::array()}}, FJson{{"copy", {{"from_fixture", "x/a.kvs"}, {"to", "a.kvs"}}}}}, false,
			"no fixtures folder"},
		{"ReceiptTimePassedGoesOn",
			{FJson{
				 {"run", FArgs{Write("Automation/Evidence/offline-expected.json", "raw", "{\"latestEndUtc\": 1000}")}}},
				FJson{{"wait_until_utc",
					{{"receipt", "Automation/Evidence/offline-expected.json"}, {"member", "latestEndUtc"}}}}},
			true, ""},
	};
}

using FDriverScenario = testing::WithParamInterface<FScenarioRow>;
// TEST_P needs a fixture with a parameter, which FDriverFolder doesn't have, so the two are joined
// here.
class FDriverScenarioTest : public FDriverFolder, public FDriverScenario
{
};

TEST_P(FDriverScenarioTest, GivesTheExpectedVerdict)
{
	const FScenarioRow& Row = GetParam();
	// The rows can all use the same scenario name because each test has its own work folder.
	const KVDriver::FScenarioResult Result = RunOne(Scenario("row", Row.Steps));
	EXPECT_EQ(Result.bPass, Row.bPass) << Result.Message;
	if (!Row.bPass)
	{
		EXPECT_NE(Result.Message.find(Row.MessagePart), std::string::npos) << Result.Message;
	}
}

INSTANTIATE_TEST_SUITE_P(Table, FDriverScenarioTest, testing::ValuesIn(ScenarioRows()),
	[](const testing::TestParamInfo<FScenarioRow>& Info) { return Info.param.Name; });

// The first process hangs, so the driver has to kill it at ready.txt. Its pid is written before
// that marker, which means the file is there when the kill comes. The second process asks for the
// lock that the first one held.
TEST_F(FDriverFolder, KilledProcessIsReapedBeforeTheNextStarts)
{
	const FSteps Steps = {
		FJson{{"run", FArgs{"-SI.pid=first.pid", "-SI.lock", Write("ready.txt", "raw", "ready"), "-SI.hang"}},
			{"kill_at", {{"file", "ready.txt"}}}},
		FJson{{"run", FArgs{"-SI.lock", "-SI.pid=second.pid"}}},
	};
	const KVDriver::FScenarioResult Result = RunOne(Scenario("reap", Steps));
	ASSERT_TRUE(Result.bPass) << Result.Message;
	EXPECT_EQ(Result.Processes, 2);
	const pid_t First = static_cast<pid_t>(std::atoi(ReadAll(RootOf("reap") + "/first.pid").c_str()));
	// atoi gives 0 for a missing or unreadable pid, and kill(0, 0) would address the test's own
	// process group and succeed, so this check has to come before the call.
	ASSERT_GT(First, 0);
	// Reaped: no zombie of it is left to signal.
	EXPECT_EQ(kill(First, 0), -1);
	EXPECT_EQ(errno, ESRCH);
	EXPECT_FALSE(ReadAll(RootOf("reap") + "/second.pid").empty());
}

// Shell characters, blanks and an empty argument must reach the child unchanged; a shell that
// split or expanded them would alter the list. The child writes its arguments to argv.bin with a
// zero byte after each, so the empty one shows as a zero byte by itself.
TEST_F(FDriverFolder, ArgumentsArriveLiterallyAfterTheFixedSwitches)
{
	const FSteps Steps = {FJson{{"run", FArgs{";", "$(x)", "two words", "", "`id`", "-SI.argv=argv.bin"}}}};
	const KVDriver::FScenarioResult Result = RunOne(Scenario("args", Steps));
	ASSERT_TRUE(Result.bPass) << Result.Message;
	const std::string Root = RootOf("args");
	std::string Expected;
	for (const std::string& Arg : FArgs{"-KRVLAutoTest", "-NoRender", "-Unpaced", "-KRVLSaveRoot=" + Root, ";", "$(x)",
			 "two words", "", "`id`", "-SI.argv=argv.bin"})
	{
		Expected += Arg;
		// The zero is added as a character, because appending the literal "\0" would add nothing:
		// it reads as an empty C string.
		Expected.push_back('\0');
	}
	EXPECT_EQ(ReadAll(Root + "/argv.bin"), Expected);
}

// The token is replaced as often as it occurs, so {root}{root} becomes the path twice. The
// expected list lacks -Unpaced, the one fixed switch that "paced" removes.
TEST_F(FDriverFolder, RootTokensBecomeTheRootAndAPacedRunLeavesUnpacedOut)
{
	const FSteps Steps = {
		FJson{{"run", FArgs{"-KRVLOriginalState={root}/a.kvs", "{root}{root}", "-SI.argv=argv.bin"}}, {"paced", true}}};
	const KVDriver::FScenarioResult Result = RunOne(Scenario("tokens", Steps));
	ASSERT_TRUE(Result.bPass) << Result.Message;
	const std::string Root = RootOf("tokens");
	std::string Expected;
	for (const std::string& Arg : FArgs{"-KRVLAutoTest", "-NoRender", "-KRVLSaveRoot=" + Root,
			 "-KRVLOriginalState=" + Root + "/a.kvs", Root + Root, "-SI.argv=argv.bin"})
	{
		Expected += Arg;
		Expected.push_back('\0');
	}
	EXPECT_EQ(ReadAll(Root + "/argv.bin"), Expected);
}

// Inverting flips all eight bits of one byte. Without an offset the last byte is taken, so the c
// (63 hex) of b.kvs becomes 9C; offset 0 turns the a (61 hex) of a.kvs into 9E. The copy is made
// first, so b.kvs still starts with the old a. Deleting a file that isn't there is no error.
TEST_F(FDriverFolder, FileStepsCopyInvertOverwriteAndDeleteInsideTheRoot)
{
	const FSteps Steps = {
		FJson{{"run", FArgs{Write("Automation/a.kvs", "raw", "abc"), Write("Automation/gone.kvs", "raw", "x")}}},
		FJson{{"copy", {{"from", "Automation/a.kvs"}, {"to", "Automation/b.kvs"}}}},
		FJson{{"invert_byte", {{"file", "Automation/b.kvs"}}}},
		FJson{{"invert_byte", {{"file", "Automation/a.kvs"}, {"offset", 0}}}},
		FJson{{"overwrite", {{"file", "Automation/commit.epoch"}, {"text", "KV1 damaged 00000000"}}}},
		FJson{{"delete", {{"file", "Automation/gone.kvs"}}}},
		FJson{{"delete", {{"file", "Automation/never.kvs"}}}},
	};
	const KVDriver::FScenarioResult Result = RunOne(Scenario("files", Steps));
	ASSERT_TRUE(Result.bPass) << Result.Message;
	const std::string Root = RootOf("files") + "/Automation/";
	EXPECT_EQ(ReadAll(Root + "a.kvs"),
		"\x9e"
		"bc");
	EXPECT_EQ(ReadAll(Root + "b.kvs"), "ab\x9c");
	EXPECT_EQ(ReadAll(Root + "commit.epoch"), "KV1 damaged 00000000");
	EXPECT_FALSE(std::filesystem::exists(Root + "gone.kvs"));
}

// The steps build on each other: the second copy_tree reads what the first one made. Removing a
// path that doesn't exist is accepted, and a copy creates its missing parent, here Deep. "exactly"
// names the direct entries of the folder, so old must be gone and nothing extra may appear, while
// "present" and "absent" can reach further down.
TEST_F(FDriverFolder, FolderStepsMakeRemoveCopyFixturesAndListInsideTheRoot)
{
	const std::string Fixtures = Work + "/fixtures";
	std::filesystem::create_directories(Fixtures + "/Historical/Reports");
	// The unnamed stream closes at the end of the statement, so the bytes are written out before
	// the driver copies them.
	std::ofstream(Fixtures + "/Historical/current.kvs", std::ios::binary) << "KV01";
	std::ofstream(Fixtures + "/Historical/Reports/r.json", std::ios::binary) << "{}";
	Options.FixturesDir = Fixtures;
	const FSteps Steps = {
		FJson{{"run", FArgs{Write("Automation/old/x.txt", "raw", "x"), Write("Automation/keep.txt", "raw", "k")}}},
		FJson{{"make_directory", {{"path", "Automation/Compact/512/current.kvs.writing"}}}},
		FJson{{"remove", {{"path", "Automation/old"}}}},
		FJson{{"remove", {{"path", "Automation/never"}}}},
		FJson{{"copy", {{"from_fixture", "Historical/current.kvs"}, {"to", "Automation/Deep/current.kvs"}}}},
		FJson{{"copy_tree", {{"from_fixture", "Historical"}, {"to", "Automation/Copied"}}}},
		FJson{{"copy_tree", {{"from", "Automation/Copied"}, {"to", "Automation/Again"}}}},
		FJson{{"expect_entries",
			{{"folder", "Automation"}, {"exactly", FArgs{"Again", "Compact", "Copied", "Deep", "keep.txt"}},
				{"present", FArgs{"Compact/512/current.kvs.writing", "Again/Reports/r.json"}},
				{"absent", FArgs{"old", "Copied/Reports/s.json"}}}}},
	};
	const KVDriver::FScenarioResult Result = RunOne(Scenario("folders", Steps));
	ASSERT_TRUE(Result.bPass) << Result.Message;
	const std::string Root = RootOf("folders") + "/Automation/";
	EXPECT_TRUE(std::filesystem::is_directory(Root + "Compact/512/current.kvs.writing"));
	EXPECT_EQ(ReadAll(Root + "Deep/current.kvs"), "KV01");
	EXPECT_EQ(ReadAll(Root + "Again/Reports/r.json"), "{}");
	EXPECT_EQ(ReadAll(Root + "Again/current.kvs"), "KV01");
}

TEST(FDriverVerdict, Crc32AndWordsMatchTheirKnownValues)
{
	// The zlib CRC-32 check value of "123456789", and of nothing.
	EXPECT_EQ(KVDriver::Crc32("123456789"), 0xCBF43926u);
	EXPECT_EQ(KVDriver::Crc32(""), 0u);
	// The second argument is the start offset: skipping xx leaves the same nine digits and so the
	// same checksum.
	EXPECT_EQ(KVDriver::Crc32("xx123456789", 2), 0xCBF43926u);
	EXPECT_EQ(KVDriver::ReadLittleEndian32(std::string("\x31\x30\x56\x4B", 4), 0), 0x4B563031u);
}

// The verdicts' object reader in each encoding and line-end form the game's writers use, and their near misses.
TEST_F(FDriverFolder, EvidenceObjectsReadInTheirEncodingAndLineEnds)
{
	using KVDriver::EEvidenceEncoding;
	using KVDriver::ELineEnds;
	const std::string Pretty = std::string("{\r\n\t\"a\": \"") + Accented + "\",\r\n\t\"b\": 1\r\n}";
	// The length is given because the text is full of zero bytes and would otherwise end at the
	// first. Two bytes of byte-order mark and nine two-byte characters make 20.
	const std::string Utf16 = std::string("\xFF\xFE{\0\"\0a\0\"\0:\0\"\0\xED\0\"\0}\0", 20);
	const struct
	{
		const char* Name;
		std::string Bytes;
		EEvidenceEncoding Encoding;
		ELineEnds LineEnds;
		std::string Fault; // empty: the object reads
	} Rows[] = {
		{"Utf8PrettyReads", Pretty, EEvidenceEncoding::Utf8, ELineEnds::CrLf, ""},
		{"Utf8UnderTheAutomaticRuleFails", Pretty, EEvidenceEncoding::Auto, ELineEnds::CrLf, "byte above 127"},
		{"ByteOrderMarkFailsUtf8", "\xEF\xBB\xBF" + Pretty, EEvidenceEncoding::Utf8, ELineEnds::CrLf,
			"byte-order mark"},
		{"Utf16ReadsUnderTheAutomaticRule", Utf16, EEvidenceEncoding::Auto, ELineEnds::CrLf, ""},
		{"Utf16FailsUtf8", Utf16, EEvidenceEncoding::Utf8, ELineEnds::Any, "byte-order mark"},
		{"CondensedReadsWithAnyLineEnds", "{\"a\":\"x\"}", EEvidenceEncoding::Utf8, ELineEnds::Any, ""},
		{"LoneLineFeedReadsWithAnyLineEnds", "{\n\"a\": 1\n}", EEvidenceEncoding::Utf8, ELineEnds::Any, ""},
		{"LoneLineFeedFailsCrLf", "{\n\"a\": 1\n}", EEvidenceEncoding::Auto, ELineEnds::CrLf, "CR LF"},
		{"RepeatedKeyFails", "{\"a\": 1, \"a\": 2}", EEvidenceEncoding::Utf8, ELineEnds::Any, "repeat"},
	};
	KVDriver::FVerdictContext Context;
	Context.Root = Work;
	for (const auto& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		std::ofstream(Work + "/e.json", std::ios::binary | std::ios::trunc) << Row.Bytes;
		FJson Object;
		std::string Text;
		const std::string Fault =
			KVDriver::ReadEvidenceObject(Context, "e.json", Row.Encoding, Row.LineEnds, Object, &Text);
		if (Row.Fault.empty())
		{
			EXPECT_EQ(Fault, "");
			EXPECT_TRUE(Object.contains("a"));
			EXPECT_NE(Text.find("\"a\""), std::string::npos);
		}
		else
		{
			// The file name is checked apart from the reason, since a message without it would not
			// say which evidence was refused.
			EXPECT_NE(Fault.find("e.json: "), std::string::npos) << Fault;
			EXPECT_NE(Fault.find(Row.Fault), std::string::npos) << Fault;
		}
	}

	// The member list, in UTF-8 (the pretty form demands CR LF).
	std::ofstream(Work + "/e.json", std::ios::binary | std::ios::trunc) << Pretty;
	// The bytes stay the same and only the order asked for differs, so Swapped is refused at
	// member 0. The last call gives no encoding and falls back to the automatic rule, which
	// refuses the accent.
	constexpr const char* InOrder[] = {"a", "b"};
	constexpr const char* Swapped[] = {"b", "a"};
	FJson Object;
	EXPECT_EQ(KVDriver::ReadEvidenceObject(Context, "e.json", InOrder, Object, EEvidenceEncoding::Utf8), "");
	EXPECT_EQ(Object["a"].get<std::string>(), Accented);
	EXPECT_NE(KVDriver::ReadEvidenceObject(Context, "e.json", Swapped, Object, EEvidenceEncoding::Utf8)
				  .find("member 0 is \"a\", expected \"b\""),
		std::string::npos);
	EXPECT_NE(KVDriver::ReadEvidenceObject(Context, "e.json", InOrder, Object).find("byte above 127"),
		std::string::npos);
}

// Both scenarios are named fresh and so use the same root path. The second writes nothing and
// allows no entry in its root, so it passes only if the first one's Automation folder was cleared
// away before the run.
TEST_F(FDriverFolder, EveryScenarioStartsFromAFreshRoot)
{
	const FJson First = Scenario("fresh", {FJson{{"run", FArgs{Write("Automation/left.txt", "raw", "old")}}}});
	ASSERT_TRUE(RunOne(First).bPass);
	FJson Second = Scenario("fresh", {FJson{{"run", FJson::array()}}});
	Second["root_only"] = FJson::array();
	const KVDriver::FScenarioResult Result = RunOne(Second);
	ASSERT_TRUE(Result.bPass) << Result.Message;
	EXPECT_FALSE(std::filesystem::exists(RootOf("fresh") + "/Automation/left.txt"));
}

// root_only names the entries allowed directly in the root. A file beside Automation fails the
// scenario although its process succeeded, and even an empty one counts.
TEST_F(FDriverFolder, RootOnlyListsEveryEntryOfTheRoot)
{
	FJson Clean = Scenario("clean", {FJson{{"run", FArgs{Write("Automation/x.txt", "raw", "x")}}}});
	Clean["root_only"] = FArgs{"Automation"};
	EXPECT_TRUE(RunOne(Clean).bPass);
	FJson Stray = Scenario("stray",
		{FJson{{"run", FArgs{Write("Automation/x.txt", "raw", "x"), Write("stray.txt", "raw", "")}}}});
	Stray["root_only"] = FArgs{"Automation"};
	const KVDriver::FScenarioResult Result = RunOne(Stray);
	EXPECT_FALSE(Result.bPass);
	EXPECT_NE(Result.Message.find("the root holds Automation, stray.txt"), std::string::npos) << Result.Message;
}

// A null Table stands for text that isn't JSON, which an FJson value can't express; the test puts
// a cut-off text in its place.
struct FBadTableRow
{
	const char* Name;
	FJson Table;
	const char* MessagePart;
};

std::vector<FBadTableRow> BadTableRows()
{
	const FJson Run = {{"run", FJson::array()}};
	// One wraps a scenario in a table, and Evidence wraps a check in a scenario with an empty run,
	// so the rows below show little more than the part that is wrong.
	auto One = [](const FJson& ScenarioJson) { return FJson{{"scenarios", FJson::array({ScenarioJson})}}; };
	auto Evidence = [&](const FJson& Check) {
		return One(Scenario("s", {FJson{{"run", FJson::array()}, {"evidence", FJson::array({Check})}}}));
	};
	// Some rows sit close to an accepted value: 1801 s is refused where the longest time-out is
	// 1800, and 1 is refused for "paced", which must be true or false. "evidnce" shows that a
	// misspelt member is an error and not ignored. Members that contradict each other are refused
	// too, such as a kill with an expected exit code or a blocked start-up with evidence.
	return {
		{"NotJson", nullptr, "not a JSON object"},
		{"NoScenarios", FJson{{"scenarios", FJson::array()}}, "non-empty list"},
		{"UnsafeScenarioName", One(Scenario("a b", {Run})), "scenario name"},
		{"ClimbingScenarioName", One(Scenario("..", {Run})), "scenario name"},
		{"ScenarioNamedTwice", FJson{{"scenarios", {Scenario("s", {Run}), Scenario("s", {Run})}}}, "used twice"},
		{"UnknownMember", One(FJson{{"name", "s"}, {"steps", {Run}}, {"evidnce", 1}}), "unknown member \"evidnce\""},
		{"NoRunStep", One(Scenario("s", {FJson{{"delete", {{"file", "a"}}}}})), "starts the game"},
		{"TwoKindsInOneStep", One(Scenario("s", {FJson{{"run", FJson::array()}, {"delete", {{"file", "a"}}}}})),
			"exactly one of"},
		{"ClimbingPath", One(Scenario("s", {Run, FJson{{"delete", {{"file", "../x"}}}}})), "safe relative path"},
		{"AbsolutePath", One(Scenario("s", {Run, FJson{{"delete", {{"file", "/etc/passwd"}}}}})), "safe relative path"},
		{"DoubledSlash", One(Scenario("s", {Run, FJson{{"copy", {{"from", "a//b"}, {"to", "c"}}}}})),
			"safe relative path"},
		{"BlankInPath", One(Scenario("s", {Run, FJson{{"delete", {{"file", "a b"}}}}})), "safe relative path"},
		{"ShellCharacterInPath", Evidence(FJson{{"file", "$(x).json"}, {"cases", FArgs{"a"}}}), "safe relative path"},
		{"UnknownTimeout", One(Scenario("s", {FJson{{"run", FJson::array()}, {"timeout", "forever"}}})),
			"unknown time-out"},
		{"NegativeTimeout", One(Scenario("s", {FJson{{"run", FJson::array()}, {"timeout", -1}}})), "above 0"},
		{"ArgumentNotText", One(Scenario("s", {FJson{{"run", FJson::array({1, "a"})}}})), "list of texts"},
		{"PacedNotABoolean", One(Scenario("s", {FJson{{"run", FJson::array()}, {"paced", 1}}})), "true or false"},
		{"CasesAndPattern",
			Evidence(FJson{{"file", "e.json"}, {"cases", FArgs{"a"}}, {"case_pattern", "a"}, {"case_count", 1}}),
			"pattern and a count"},
		{"NoCases", Evidence(FJson{{"file", "e.json"}}), "pattern and a count"},
		{"CaseNamedTwice", Evidence(FJson{{"file", "e.json"}, {"cases", FArgs{"a", "a"}}}), "unique"},
		{"BadRegex", Evidence(FJson{{"file", "e.json"}, {"case_pattern", "("}, {"case_count", 1}}),
			"bad regular expression"},
		{"DetailOfAnUnlistedCase",
			Evidence(FJson{{"file", "e.json"}, {"cases", FArgs{"a"}}, {"details", {{"b", "x"}}}}), "does not list"},
		{"UnknownEncoding", Evidence(FJson{{"file", "e.json"}, {"cases", FArgs{"a"}}, {"encoding", "latin1"}}),
			"unknown encoding"},
		{"KillWithExpectedExit",
			One(Scenario("s", {FJson{{"run", FJson::array()}, {"expect_exit", 0}, {"kill_at", {{"file", "m"}}}}})),
			"no exit code"},
		{"UnknownVerdict", One(Scenario("s", {Run, FJson{{"verify", "no_such_verdict"}}})), "no verdict named"},
		{"VerdictArgsNotAnObject", One(Scenario("s", {Run, FJson{{"verify", "test_text"}, {"args", 3}}})),
			"\"args\" must be an object"},
		{"CopyFromBothSources",
			One(Scenario("s", {Run, FJson{{"copy", {{"from", "a"}, {"from_fixture", "b"}, {"to", "c"}}}}})),
			"takes \"from\" or \"from_fixture\""},
		{"ClimbingFixturePath",
			One(Scenario("s", {Run, FJson{{"copy_tree", {{"from_fixture", "../etc"}, {"to", "c"}}}}})),
			"safe relative path"},
		{"EntriesWithoutExpectation", One(Scenario("s", {Run, FJson{{"expect_entries", {{"folder", "a"}}}}})),
			"needs \"exactly\""},
		{"MustFailOfAnUnlistedCase",
			Evidence(FJson{{"file", "e.json"}, {"cases", FArgs{"a"}}, {"must_fail", FArgs{"b"}}}), "does not list: b"},
		{"UnknownLabel", One(FJson{{"name", "s"}, {"steps", {Run}}, {"label", "fast"}}), "\"label\" is \"slow\""},
		{"TimeoutBeyondTheLongest", One(Scenario("s", {FJson{{"run", FJson::array()}, {"timeout", 1801}}})),
			"at most 1800 s"},
		{"BlockedStartupWithEvidence",
			One(Scenario("s",
				{FJson{{"run", FJson::array()}, {"startup_blocked", ""},
					{"evidence", FJson::array({FJson{{"file", "e.json"}, {"cases", FArgs{"a"}}}})}}})),
			"a blocked start-up runs no check"},
		{"BlockedStartupReasonNotAText",
			One(Scenario("s", {FJson{{"run", FJson::array()}, {"startup_blocked", true}}})),
			"\"startup_blocked\" must be text"},
		{"MemberWithoutValue",
			One(Scenario("s", {FJson{{"run", FJson::array()}, {"kill_at", {{"file", "m"}, {"member", "token"}}}}})),
			"go together"},
	};
}

TEST(FDriverTable, RefusesEveryUnsafeOrMalformedTableWhole)
{
	for (const FBadTableRow& Row : BadTableRows())
	{
		SCOPED_TRACE(Row.Name);
		KVDriver::FTable Table;
		std::string Error;
		const std::string Text = Row.Table.is_null() ? "{\"scenarios\": [" : Row.Table.dump();
		EXPECT_FALSE(KVDriver::ParseTable(Text, Table, Error));
		EXPECT_NE(Error.find(Row.MessagePart), std::string::npos) << Error;
		// The empty list matters as much as the error: a caller must not find the scenarios that
		// came before the bad one.
		EXPECT_TRUE(Table.Scenarios.empty());
	}
}

// Puts the scenario table itself through the parser, so a mistake in it shows up here without
// starting the game.
TEST(FDriverTable, TheCheckedInTableParses)
{
	std::string Text;
	std::string Error;
	ASSERT_TRUE(KVDriver::ReadFileCapped(KV_SCENARIO_TABLE, Text, Error)) << Error;
	KVDriver::FTable Table;
	EXPECT_TRUE(KVDriver::ParseTable(Text, Table, Error)) << Error;
}

// Drives the command line through DriverMain with the test child as the game and a runs folder of
// its own, and keeps what was printed for the test to search.
class FDriverMain : public FDriverFolder
{
protected:
	std::string WriteTable(const FJson& Table)
	{
		const std::string Path = Work + "/table.json";
		std::ofstream(Path, std::ios::binary) << Table.dump();
		return Path;
	}
	int Main(const std::vector<std::string>& Extra)
	{
		std::vector<std::string> Args = {"--game", KV_DRIVER_STAND_IN, "--work", Work + "/runs"};
		Args.insert(Args.end(), Extra.begin(), Extra.end());
		// Both streams are taken back after the call, which also ends the capture. Printed is
		// replaced on each call and holds standard output first, then standard error, so the order
		// in which the two were mixed is lost.
		testing::internal::CaptureStdout();
		testing::internal::CaptureStderr();
		const int Code = KVDriver::DriverMain(Args);
		Printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
		return Code;
	}
	std::string Printed;
};

// Selecting the good scenario must keep the bad one's result out of the exit code, while running
// the whole table must report it.
TEST_F(FDriverMain, ExitCodesAndSummaryLines)
{
	const FCaseLine Failing = {"case_a", false, "bank 3 <> 4"};
	const FJson Table = {{"scenarios",
		{Scenario("good", {FJson{{"run", FJson::array()}}}),
			Scenario("bad", {RecordRun({Failing}, "raw", CaseCheck({"case_a"}))})}}};
	const std::string TablePath = WriteTable(Table);

	EXPECT_EQ(Main({"--table", TablePath, "--scenario", "good"}), KVDriver::ExitAllPassed);
	EXPECT_NE(Printed.find("KVDriver good: PASS"), std::string::npos) << Printed;
	EXPECT_EQ(Main({"--table", TablePath}), KVDriver::ExitScenarioFailed);
	EXPECT_NE(Printed.find("KVDriver bad: FAIL"), std::string::npos) << Printed;
}

// A slow row runs only when KV_SLOW_CHECKS is "1": otherwise it is skipped with ctest's skip code, and beside
// other rows it is left out while they still run.
TEST_F(FDriverMain, SlowRowsRunOnlyWhenAskedFor)
{
	// The slow scenario is made to fail, so the exit code tells whether it ran even where it is
	// left out beside others.
	const FCaseLine Failing = {"case_a", false, "bank 3 <> 4"};
	FJson Slow = Scenario("soak", {RecordRun({Failing}, "raw", CaseCheck({"case_a"}))});
	Slow["label"] = "slow";
	const FJson Table = {{"scenarios", {Scenario("good", {FJson{{"run", FJson::array()}}}), Slow}}};
	const std::string TablePath = WriteTable(Table);
	const char* Before = std::getenv(KVDriver::SlowChecksVariable);
	// Copied because the pointer from getenv may become invalid once the variable is changed.
	// Afterwards Before only tells whether the variable was set at all.
	const std::string Saved = Before != nullptr ? Before : "";

	struct FRow
	{
		const char* Value; // nullptr: unset
		std::vector<std::string> Selection;
		int Code;
		const char* Printed;
	};
	// The third row selects nothing: soak is left out, good runs, and the exit code is that of a
	// full pass. The skip code is expected only where soak is the single row selected.
	const FRow Rows[] = {
		{nullptr, {"--scenario", "soak"}, KVDriver::ExitSkipped, "KVDriver soak: SKIP"},
		{"0", {"--scenario", "soak"}, KVDriver::ExitSkipped, "KVDriver soak: SKIP"},
		{nullptr, {}, KVDriver::ExitAllPassed, "KVDriver good: PASS"},
		// Asked for, the slow row runs (and this one fails, which proves it ran).
		{"1", {"--scenario", "soak"}, KVDriver::ExitScenarioFailed, "KVDriver soak: FAIL"},
	};
	for (const FRow& Row : Rows)
	{
		if (Row.Value == nullptr)
		{
			unsetenv(KVDriver::SlowChecksVariable);
		}
		else
		{
			setenv(KVDriver::SlowChecksVariable, Row.Value, 1);
		}
		std::vector<std::string> Args = {"--table", TablePath};
		Args.insert(Args.end(), Row.Selection.begin(), Row.Selection.end());
		// An EXPECT and not an ASSERT, so that a failing row does not leave the test before the
		// variable is put back.
		EXPECT_EQ(Main(Args), Row.Code) << (Row.Value ? Row.Value : "unset");
		EXPECT_NE(Printed.find(Row.Printed), std::string::npos) << Printed;
	}
	if (Before != nullptr)
	{
		setenv(KVDriver::SlowChecksVariable, Saved.c_str(), 1);
	}
	else
	{
		unsetenv(KVDriver::SlowChecksVariable);
	}
}

// The JUnit report against a golden file written by hand: a suite per scenario with the switches as written,
// every PNG's IHDR size and the resolution; the row's verdict, then each recorded case (a negative control's
// failing case passes, a failing case fails); every text escaped, tabs and line ends as references.
TEST_F(FDriverMain, JUnitRecordsCasesSwitchesAndTheCapturedResolution)
{
	// The quote in this detail is escaped three times on its way into the switches property: the
	// record turns it into \", quoting the switch makes that \\\", and XML makes it \\\&quot;.
	const FCaseLine Control = {"case_a", false, "bank <3> & \"4\""};
	const FCaseLine Passing = {"case_b", true, "it's fine"};
	// The tab takes two forms in the report. In the record it is already a backslash and a t, so
	// the quoted switch shows \\t; in the log line and the failure text it is a real tab and
	// becomes &#9;.
	const FCaseLine Failing = {"case_b", false, "lost\tone"};
	// The golden text expects 1280x720 for this image and 640x360 for the next. Two files are
	// written with the first size, yet the resolution property lists it once.
	const std::string Png720 = "89504E470D0A1A0A0000000D4948445200000500000002D00802000000";
	const std::string Png360 = "89504E470D0A1A0A0000000D4948445200000280000001680802000000";
	FJson ControlCheck = CaseCheck({"case_a", "case_b"});
	ControlCheck["must_fail"] = FArgs{"case_a"};
	// broken.png gets a property saying that it is no PNG, but adds nothing to the resolution. The
	// argument with a blank and the empty one are both quoted in the report. {root} stays as
	// written there, so the golden text does not depend on the work folder.
	const FJson Shots = {{"run",
		FArgs{Write("Automation/Evidence/hud.png", "hex", Png720),
			Write("Automation/Evidence/Sub/map.png", "hex", Png360),
			Write("Automation/Evidence/terminal.png", "hex", Png720), Write("Automation/broken.png", "raw", "no"),
			"-Original={root}/a b.kvs", ""}}};
	const FJson Table = {{"scenarios",
		{Scenario("shots", {Shots, RecordRun({Control, Passing}, "raw", ControlCheck)}),
			Scenario("bad", {RecordRun({Failing}, "raw", CaseCheck({"case_b"}))})}}};
	const std::string JUnit = Work + "/junit.xml";

	EXPECT_EQ(Main({"--table", WriteTable(Table), "--junit", JUnit}), KVDriver::ExitScenarioFailed);
	// Times differ from run to run, so each value with three decimals becomes T before the
	// comparison. A time in another format would stay as it is and fail it.
	const std::string Xml = std::regex_replace(ReadAll(JUnit), std::regex("time=\"[0-9]+\\.[0-9]{3}\""), "time=\"T\"");
	// The record as a quoted switch: its quotes and backslashes escaped with a backslash, then as XML.
	const std::string Record2 =
		"{&#13;&#10;&#9;\\&quot;case_a\\&quot;: {&#13;&#10;&#9;&#9;\\&quot;pass\\&quot;: false,"
		"&#13;&#10;&#9;&#9;\\&quot;detail\\&quot;: \\&quot;bank &lt;3&gt; &amp; \\\\\\&quot;4\\\\\\&quot;\\&quot;"
		"&#13;&#10;&#9;},&#13;&#10;&#9;\\&quot;case_b\\&quot;: {&#13;&#10;&#9;&#9;\\&quot;pass\\&quot;: true,"
		"&#13;&#10;&#9;&#9;\\&quot;detail\\&quot;: \\&quot;it&apos;s fine\\&quot;&#13;&#10;&#9;}&#13;&#10;}";
	const std::string Fixed = "-KRVLAutoTest -NoRender -Unpaced -KRVLSaveRoot={root} ";
	// The counts include one entry for each scenario's own verdict: shots has 1 + 2 and bad has 1
	// + 1, which makes 5 tests. Both failures belong to bad, one for its verdict and one for its
	// case. Screenshots are listed with Sub/map.png before hud.png, as a byte order of the paths
	// puts capitals first.
	const std::string Golden = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")
		+ "<testsuites name=\"KVDriver\" tests=\"5\" failures=\"2\" time=\"T\">\n"
		+ "<testsuite name=\"shots\" tests=\"3\" failures=\"0\" time=\"T\">\n<properties>\n"
		+ "<property name=\"switches 1\" value=\"" + Fixed + "-SI.write=Automation/Evidence/hud.png|hex|" + Png720
		+ " -SI.write=Automation/Evidence/Sub/map.png|hex|" + Png360
		+ " -SI.write=Automation/Evidence/terminal.png|hex|" + Png720
		+ " -SI.write=Automation/broken.png|raw|no &quot;-Original={root}/a b.kvs&quot; &quot;&quot;\"/>\n"
		+ "<property name=\"switches 2\" value=\"" + Fixed
		+ "&quot;-SI.write=Automation/Evidence/check-contracts.json|raw|" + Record2 + "&quot;"
		+ " &quot;-SI.log=LogTemp: KRVL_TEST FAIL case_a: bank &lt;3&gt; &amp; \\&quot;4\\&quot;&quot;"
		+ " &quot;-SI.log=LogTemp: KRVL_TEST PASS case_b: it&apos;s fine&quot;\"/>\n"
		+ "<property name=\"screenshot Automation/Evidence/Sub/map.png\" value=\"640x360\"/>\n"
		+ "<property name=\"screenshot Automation/Evidence/hud.png\" value=\"1280x720\"/>\n"
		+ "<property name=\"screenshot Automation/Evidence/terminal.png\" value=\"1280x720\"/>\n"
		+ "<property name=\"screenshot Automation/broken.png\" value=\"not a PNG\"/>\n"
		+ "<property name=\"resolution\" value=\"640x360, 1280x720\"/>\n" + "</properties>\n"
		+ "<testcase classname=\"KVDriver\" name=\"shots\" time=\"T\"/>\n"
		+ "<testcase classname=\"shots/Automation/Evidence/check-contracts.json\" name=\"case_a\">\n"
		+ "<system-out>failed as this negative control requires: bank &lt;3&gt; &amp; &quot;4&quot;</system-out>\n"
		+ "</testcase>\n" + "<testcase classname=\"shots/Automation/Evidence/check-contracts.json\" name=\"case_b\">\n"
		+ "<system-out>it&apos;s fine</system-out>\n</testcase>\n" + "</testsuite>\n"
		+ "<testsuite name=\"bad\" tests=\"2\" failures=\"2\" time=\"T\">\n<properties>\n"
		+ "<property name=\"switches 1\" value=\"" + Fixed
		+ "&quot;-SI.write=Automation/Evidence/check-contracts.json|raw|{&#13;&#10;&#9;\\&quot;case_b\\&quot;: "
		  "{&#13;&#10;&#9;&#9;\\&quot;pass\\&quot;: false,&#13;&#10;&#9;&#9;\\&quot;detail\\&quot;: "
		  "\\&quot;lost\\\\tone\\&quot;&#13;&#10;&#9;}&#13;&#10;}&quot;"
		+ " &quot;-SI.log=LogTemp: KRVL_TEST FAIL case_b: lost&#9;one&quot;\"/>\n" + "</properties>\n"
		+ "<testcase classname=\"KVDriver\" name=\"bad\" time=\"T\">\n"
		+ "<failure message=\"step 1: Automation/Evidence/check-contracts.json: case &quot;case_b&quot; failed: "
		  "lost&#9;one\">step 1: Automation/Evidence/check-contracts.json: case &quot;case_b&quot; failed: "
		  "lost&#9;one</failure>\n</testcase>\n"
		+ "<testcase classname=\"bad/Automation/Evidence/check-contracts.json\" name=\"case_b\">\n"
		+ "<failure message=\"failed: lost&#9;one\">lost&#9;one</failure>\n</testcase>\n"
		+ "</testsuite>\n</testsuites>\n";
	EXPECT_EQ(Xml, Golden);
}

TEST(FDriverJUnit, EscapesMarkupAndReplacesWhatXmlCannotHold)
{
	// The control character 01 can't appear in XML 1.0 even as a reference, so it becomes a
	// question mark, while tab and the line-end characters have references that a parser turns
	// back.
	EXPECT_EQ(KVDriver::EscapeXml("a<b>&\"c\"'\t\r\n\x01z"), "a&lt;b&gt;&amp;&quot;c&quot;&apos;&#9;&#13;&#10;?z");
}

// The good scenario would leave a folder under runs if it started, so each row checks that this
// folder is absent as well as the exit code. GameNotExecutable names the table file as the game:
// it exists but was created without execute permission.
TEST_F(FDriverMain, BadInvocationsAndTablesRunNothing)
{
	const std::string Good = WriteTable({{"scenarios", {Scenario("good", {FJson{{"run", FArgs{"-SI.pid=p"}}}})}}});
	const std::string Bad = Work + "/bad.json";
	// The first scenario is valid and the second is the number 3. The driver must refuse the table
	// as a whole and not run the part it understood.
	std::ofstream(Bad, std::ios::binary) << "{\"scenarios\": [{\"name\": \"x\", \"steps\": [{\"run\": []}]}, 3]}";
	const struct
	{
		const char* Name;
		std::vector<std::string> Args;
	} Rows[] = {
		{"BadTable", {"--table", Bad}},
		{"MissingTable", {"--table", Work + "/none.json"}},
		{"UnknownScenario", {"--table", Good, "--scenario", "nope"}},
		{"UnknownOption", {"--table", Good, "--shell", "sh"}},
		{"OptionWithoutValue", {"--table"}},
		{"GameNotExecutable", {"--table", Good, "--game", Work + "/table.json"}},
	};
	for (const auto& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		EXPECT_EQ(Main(Row.Args), KVDriver::ExitBadInvocation);
		EXPECT_FALSE(std::filesystem::exists(Work + "/runs/good")) << Printed;
	}
}

TEST(FDriverEvidence, DecodesTheGameEncodingsAndRefusesTheirNearMisses)
{
	// Whatever the input encoding, the decoded text is UTF-8. The refused rows are half a
	// surrogate pair, an odd number of bytes, high bytes under the automatic rule, and overlong,
	// surrogate or cut-off UTF-8. UTF-16 strings that contain zero bytes need their explicit
	// lengths, and some are split after the byte-order mark because C is a hex digit and would
	// join the escape.
	const struct
	{
		const char* Name;
		std::string Bytes;
		KVDriver::EEvidenceEncoding Encoding;
		bool bOk;
		std::string Text;
	} Rows[] = {
		{"Ascii", "{}", KVDriver::EEvidenceEncoding::Auto, true, "{}"},
		{"Utf16Accent",
			std::string("\xFF\xFE"
						"C\0a\0\xED\0",
				8),
			KVDriver::EEvidenceEncoding::Auto, true, "Ca\xC3\xAD"},
		{"Utf16Pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), KVDriver::EEvidenceEncoding::Auto, true,
			"\xF0\x9F\x98\x80"},
		{"Utf16LoneSurrogate", std::string("\xFF\xFE\x3D\xD8", 4), KVDriver::EEvidenceEncoding::Auto, false, ""},
		{"Utf16OddLength",
			std::string("\xFF\xFE"
						"C\0a",
				5),
			KVDriver::EEvidenceEncoding::Auto, false, ""},
		{"Utf8InAuto", "Ca\xC3\xAD", KVDriver::EEvidenceEncoding::Auto, false, ""},
		{"Utf8", "Ca\xC3\xAD", KVDriver::EEvidenceEncoding::Utf8, true, "Ca\xC3\xAD"},
		{"Utf8Overlong", "\xC0\xAF", KVDriver::EEvidenceEncoding::Utf8, false, ""},
		{"Utf8Surrogate", "\xED\xA0\x80", KVDriver::EEvidenceEncoding::Utf8, false, ""},
		{"Utf8Truncated", "a\xE2\x82", KVDriver::EEvidenceEncoding::Utf8, false, ""},
	};
	for (const auto& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		std::string Text;
		std::string Error;
		EXPECT_EQ(KVDriver::DecodeEvidenceText(Row.Bytes, Row.Encoding, Text, Error), Row.bOk) << Error;
		// After a refusal the contents of Text are not checked, so nothing is promised about them.
		if (Row.bOk)
		{
			EXPECT_EQ(Text, Row.Text);
		}
	}
}

// The repeat sits inside a case and not at the top level, so the check has to cover nested
// objects. The same key in two different objects is no repeat. Without the refusal one case could
// state both pass and fail.
TEST(FDriverEvidence, RepeatedKeysAreRefused)
{
	KVDriver::FJson Object;
	std::string Error;
	EXPECT_FALSE(KVDriver::ParseObject("{\"a\": {\"pass\": true, \"pass\": false}}", Object, Error));
	EXPECT_NE(Error.find("repeated"), std::string::npos);
	EXPECT_TRUE(KVDriver::ParseObject("{\"a\": {\"pass\": true}, \"b\": {\"pass\": true}}", Object, Error));
}
} // namespace
