// The navigation repair group's verdict on two evidence files: equal bytes pass; a changed byte, a length
// difference, an empty first file, a missing file or missing arguments fail.

#include "DriverVerdict.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
struct FSameEvidenceRow
{
	const char* Name;
	const char* First;  // nullptr: the file is not written
	const char* Second; // nullptr: the file is not written
	bool bArgs;
	const char* FaultPart; // empty for a pass
};

const FSameEvidenceRow SameEvidenceRows[] = {
	{"Equal", "{\r\n\t\"a\": 1\r\n}", "{\r\n\t\"a\": 1\r\n}", true, ""},
	{"OneByteChanged", "{\"a\": 1}", "{\"a\": 2}", true, "differ from byte 6"},
	{"SecondLonger", "{}", "{}\r\n", true, "differ from byte 2 (2 and 4 bytes)"},
	{"FirstEmpty", "", "", true, "is empty"},
	{"SecondMissing", "{}", nullptr, true, "b.json"},
	{"NoArguments", "{}", "{}", false, "args must name"},
};

void WriteFile(const std::filesystem::path& Path, const char* Text)
{
	if (Text != nullptr)
	{
		std::ofstream(Path, std::ios::binary) << Text;
	}
}

TEST(FNavigationSameEvidenceVerdict, PassesOnlyOnTheSameBytes)
{
	const KVDriver::FVerdictFunction Verdict = KVDriver::FindVerdict("navigation_same_evidence");
	ASSERT_NE(Verdict, nullptr);
	for (const FSameEvidenceRow& Row : SameEvidenceRows)
	{
		SCOPED_TRACE(Row.Name);
		const std::filesystem::path Root =
			std::filesystem::temp_directory_path() / ("kv-same-evidence-" + std::string(Row.Name));
		std::filesystem::remove_all(Root);
		std::filesystem::create_directories(Root);
		WriteFile(Root / "a.json", Row.First);
		WriteFile(Root / "b.json", Row.Second);
		KVDriver::FVerdictContext Context;
		Context.Root = Root.string();
		if (Row.bArgs)
		{
			Context.Args = KVDriver::FJson{{"first", "a.json"}, {"second", "b.json"}};
		}
		const std::string Fault = Verdict(Context);
		if (std::string(Row.FaultPart).empty())
		{
			EXPECT_EQ(Fault, "");
		}
		else
		{
			EXPECT_NE(Fault.find(Row.FaultPart), std::string::npos) << Fault;
		}
		std::filesystem::remove_all(Root);
	}
}
} // namespace
