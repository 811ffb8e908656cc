/*
 * Calls LogEvent on a game instance that writes to a temporary folder under a hand-driven clock,
 * then compares the bytes of the log. An event becomes one JSON object on its own line, ended by
 * CR LF and added after the earlier ones. Time, flags and run id are taken from the instance and
 * its profile at the moment of the call, and SaveDir decides whether anything is written.
 */
#include "Korvanthel/Persistence/KVEventLog.h"

#include "Core/FileHelper.h"
#include "Core/FileManager.h"
#include "Core/JsonSerializer.h"
#include "Core/ManualClock.h"
#include "Core/ScopedClockOverride.h"

#include "Korvanthel/KVModule.h"
#include "Korvanthel/Persistence/KVGameInstance.h"

#include "Engine/Core/FileTestSupport.h"
#include "Game/Support/KVActiveRunFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr int64 EventUtcMs = 1772694489045; // 2026-03-05T07:08:09.045Z

// A file that cannot be read gives the same empty string as an empty file. The bytes are taken
// raw, so the CR LF endings stay visible to the comparisons.
std::string ReadBytes(const FString& Path)
{
	TArray<uint8> Bytes;
	if (!FFileHelper::LoadFileToArray(Bytes, Path))
	{
		return std::string();
	}
	return std::string(reinterpret_cast<const char*>(Bytes.GetData()), static_cast<size_t>(Bytes.Num()));
}

class FKVEventLogTest : public testing::Test
{
protected:
	void SetUp() override
	{
		KVRegisterModule();
		ASSERT_TRUE(Temp.IsValid());
		Instance = NewGameInstanceObject(nullptr);
		Instance->SaveDir = Temp.Path();
	}

	FString LogPath() const { return Temp.Child(KVEventLogFileName); }

	FTempDirectory Temp;
	// Must stay above ClockGuard, which is built from it. Members are destroyed in reverse order,
	// so the override ends while the clock still exists.
	FManualClock Clock{EventUtcMs};
	FScopedClockOverride ClockGuard{Clock};
	UKVGameInstance* Instance = nullptr;
};

TEST_F(FKVEventLogTest, AppendsOneCondensedLinePerEventInCallOrder)
{
	Instance->Profile = KVActiveRunFixture::NewActiveRunProfile();
	Instance->bQaProfile = true;
	Instance->LogEvent(KVEventKind::MissionStart, TEXT("Semilla 73129"));
	// 1001 ms moves 09.045 to 10.046, which changes both the seconds and the milliseconds in the
	// second line.
	Clock.AdvanceMilliseconds(1001);
	Instance->bAutomation = true;
	// Saving blocked does not stop the log.
	Instance->bSaveBlocked = true;
	Instance->LogEvent(KVEventKind::Extract, TEXT("EXTRACTED"));

	EXPECT_EQ(ReadBytes(LogPath()),
		"{\"utc\":\"2026-03-05T07:08:09.045Z\",\"kind\":\"mission_start\",\"detail\":\"Semilla 73129\",\"qa\":true,"
		"\"automation\":false,\"runId\":\"0123ABCD89ABCDEFDEADBEEF00000001\"}\r\n"
		"{\"utc\":\"2026-03-05T07:08:10.046Z\",\"kind\":\"extract\",\"detail\":\"EXTRACTED\",\"qa\":true,"
		"\"automation\":true,\"runId\":\"0123ABCD89ABCDEFDEADBEEF00000001\"}\r\n");
}

TEST_F(FKVEventLogTest, RunIdIsEmptyWithoutAProfileAndZerosBeforeAnyRun)
{
	struct FRunIdCase
	{
		const char* Name;
		UKVProfile* Profile;
		std::string ExpectedRunId;
	};
	const FRunIdCase Cases[] = {
		{"NoProfile", nullptr, ""},
		{"NeverStarted", NewProfileObject(nullptr), "00000000000000000000000000000000"},
		{"ActiveRun", KVActiveRunFixture::NewActiveRunProfile(), "0123ABCD89ABCDEFDEADBEEF00000001"},
	};
	for (const FRunIdCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Instance->Profile = Case.Profile;
		Instance->LogEvent(KVEventKind::HumanFeedback, TEXT("ok"));
		const std::string Bytes = ReadBytes(LogPath());
		ASSERT_FALSE(Bytes.empty());
		// The rows share one log file that keeps growing, so only its end belongs to the current
		// row.
		const std::string Expected = "\"runId\":\"" + Case.ExpectedRunId + "\"}\r\n";
		ASSERT_GE(Bytes.size(), Expected.size());
		EXPECT_EQ(Bytes.substr(Bytes.size() - Expected.size()), Expected);
	}
}

TEST_F(FKVEventLogTest, DetailWithQuotesBackslashesLineBreaksAndAccentsRoundTrips)
{
	const FString Detail = TEXT("Dijo \"listo\" en C:\\Relé\r\nseñal ñ");
	Instance->LogEvent(KVEventKind::HumanFeedback, Detail);

	const std::string Bytes = ReadBytes(LogPath());
	// The literal is split after \xB1 because a hex escape takes in every hex digit that follows,
	// and the "a" of "al" is one.
	EXPECT_EQ(Bytes,
		"{\"utc\":\"2026-03-05T07:08:09.045Z\",\"kind\":\"human_feedback\",\"detail\":\"Dijo \\\"listo\\\" en "
		"C:\\\\Rel\xC3\xA9\\r\\nse\xC3\xB1"
		"al \xC3\xB1\",\"qa\":false,\"automation\":false,\"runId\":\"\"}\r\n");

	const FString Line = FString::FromUtf8(Bytes.substr(0, Bytes.size() - 2));
	TSharedPtr<FJsonObject> Parsed;
	ASSERT_TRUE(FJsonSerializer::DeserializeObject(Line, Parsed));
	EXPECT_EQ(Parsed->GetStringField(TEXT("detail")), Detail);
}

TEST_F(FKVEventLogTest, WritesNothingWithoutAProfileFolder)
{
	// LogPath is built from Temp, not from SaveDir, so the check below still looks in the real
	// folder.
	Instance->SaveDir.Empty();
	Instance->LogEvent(KVEventKind::Failure, TEXT("x"));
	EXPECT_FALSE(IFileManager::Get().FileExists(LogPath()));
}
} // namespace
