/*
 * Checks the save fault checkpoint, the line it writes and the profile fingerprint inside that
 * line. The fixture prepares a game instance whose hold is replaced by a recorder. Its tests put
 * options on the command line, call SaveFaultCheckpoint, and look at the ready file and the
 * recorded phases. Two further tests call FormatFaultReadyLine and ProfileFingerprint directly,
 * without a game instance.
 */
#include "Korvanthel/Persistence/KVSaveFaultCheckpoint.h"

#include "Core/CommandLine.h"
#include "Core/FileHelper.h"
#include "Core/FileManager.h"
#include "Core/JsonSerializer.h"
#include "Core/Paths.h"

#include "Korvanthel/KVModule.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/Persistence/KVProfileFingerprint.h"

#include "Engine/Core/FileTestSupport.h"
#include "Game/Support/KVActiveRunFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A failed load comes back as an empty vector, so a missing ready file shows up as a mismatch
// against the expected text.
std::vector<uint8> ReadBytes(const FString& Path)
{
	TArray<uint8> Bytes;
	if (!FFileHelper::LoadFileToArray(Bytes, Path))
	{
		return {};
	}
	return std::vector<uint8>(Bytes.GetData(), Bytes.GetData() + Bytes.Num());
}

std::vector<uint8> AsciiBytes(const std::string& Text)
{
	return std::vector<uint8>(Text.begin(), Text.end());
}

// Byte-order mark, then each UTF-16 unit low byte first.
std::vector<uint8> Utf16LeWithBom(const FString& Text)
{
	std::vector<uint8> Bytes = {0xFF, 0xFE};
	for (int32 Index = 0; Index < Text.Len(); ++Index)
	{
		// For example á is 0x00E1 and is stored as E1 00; an ASCII letter gets a zero high byte.
		const uint16 Unit = static_cast<uint16>(Text[Index]);
		Bytes.push_back(static_cast<uint8>(Unit & 0xFF));
		Bytes.push_back(static_cast<uint8>(Unit >> 8));
	}
	return Bytes;
}

class FKVSaveFaultCheckpointTest : public testing::Test
{
protected:
	void SetUp() override
	{
		KVRegisterModule();
		ASSERT_TRUE(Temp.IsValid());
		Instance = NewGameInstanceObject(nullptr);
		// A folder that does not exist yet: the checkpoint creates Evidence with its parents.
		Instance->SaveDir = Temp.Child(TEXT("Automation"));
		Instance->bAutomation = true;
		Instance->FaultPhase = TEXT("staged");
		Instance->Profile = KVActiveRunFixture::NewActiveRunProfile();
		// Records the phase the checkpoint holds at, so a test can count the holds. The lambda
		// captures the fixture and must not run after the fixture is gone.
		Instance->FaultHoldOverride = [this](const FString& Phase) { HeldPhases.Add(Phase); };
	}

	// The command line is shared by the whole process, so one test's token would otherwise reach
	// the next test.
	void TearDown() override { FCommandLine::Reset(); }

	FString ReadyPath() const { return FPaths::Combine(Instance->SaveDir, KVEvidenceFolderName, KVFaultReadyFileName); }

	std::string Fingerprint() const { return ProfileFingerprint(Instance->Profile.Get(), nullptr).ToUtf8(); }

	FTempDirectory Temp;
	UKVGameInstance* Instance = nullptr;
	TArray<FString> HeldPhases;
};

TEST_F(FKVSaveFaultCheckpointTest, WritesTheAsciiReadyLineAndHoldsAtTheChosenPhase)
{
	FCommandLine::Set(TEXT("-KRVLAutoTest -KRVLFaultToken=run-42,b -Other"));
	// Upper case here against lower case in the call: the match ignores case, and the file carries
	// the caller's spelling. The token must also survive its comma and end at the space before
	// -Other.
	Instance->FaultPhase = TEXT("STAGED");
	Instance->SaveFaultCheckpoint(TEXT("staged"));

	ASSERT_EQ(HeldPhases.Num(), 1);
	EXPECT_EQ(HeldPhases[0], FString(TEXT("staged")));
	EXPECT_EQ(ReadBytes(ReadyPath()),
		AsciiBytes("{\"phase\":\"staged\",\"token\":\"run-42,b\",\"sequence\":14,\"epoch\":6,\"fingerprint\":\""
			+ Fingerprint() + "\"}"));
	// The profile itself is not touched by the fingerprint's duplicate.
	EXPECT_EQ(Instance->Profile->Sequence, 14);
	EXPECT_EQ(Instance->Profile->MaxObservedUtc, 1700001234.5);
}

TEST_F(FKVSaveFaultCheckpointTest, WritesUtf16WithByteOrderMarkForANonAsciiToken)
{
	FCommandLine::Set(TEXT("-KRVLFaultToken=Maná-ñ"));
	Instance->SaveFaultCheckpoint(TEXT("Staged"));

	const FString Expected = FString(TEXT("{\"phase\":\"Staged\",\"token\":\"Maná-ñ\",\"sequence\":14,\"epoch\":6,"))
		+ TEXT("\"fingerprint\":\"") + FString::FromUtf8(Fingerprint()) + TEXT("\"}");
	// One character outside ASCII switches the entire file to UTF-16, including the keys and the
	// fingerprint.
	EXPECT_EQ(ReadBytes(ReadyPath()), Utf16LeWithBom(Expected));
}

TEST_F(FKVSaveFaultCheckpointTest, WithoutTheTokenOptionTheTokenIsEmpty)
{
	FCommandLine::Set(TEXT("-KRVLAutoTest"));
	Instance->SaveFaultCheckpoint(TEXT("staged"));
	const std::vector<uint8> Bytes = ReadBytes(ReadyPath());
	const std::string Text(Bytes.begin(), Bytes.end());
	// The field stays in the line with an empty value.
	EXPECT_NE(Text.find("\"token\":\"\","), std::string::npos) << Text;
}

TEST_F(FKVSaveFaultCheckpointTest, DoesNothingUnlessAutomatedAndAtThePhase)
{
	struct FIdleCase
	{
		const char* Name;
		bool bAutomation;
		const TCHAR* FaultPhase;
		const TCHAR* Phase;
	};
	const FIdleCase Cases[] = {
		{"NotAutomated", false, TEXT("staged"), TEXT("staged")},
		{"OtherPhase", true, TEXT("staged"), TEXT("marker")},
		{"PhasePrefix", true, TEXT("publication"), TEXT("publication-partial")},
		{"NoFaultPhase", true, TEXT(""), TEXT("")},
	};
	// The cases run on one instance and one folder, which must stay absent throughout. PhasePrefix
	// shows that the whole phase name is compared, and NoFaultPhase that two empty names do not
	// count as a match.
	for (const FIdleCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Instance->bAutomation = Case.bAutomation;
		Instance->FaultPhase = Case.FaultPhase;
		Instance->SaveFaultCheckpoint(Case.Phase);
		EXPECT_EQ(HeldPhases.Num(), 0);
		EXPECT_FALSE(IFileManager::Get().DirectoryExists(Instance->SaveDir));
	}
}

TEST(FKVFaultReadyLine, EscapesTheTokenAndPhaseSoTheFileStaysJson)
{
	const FString Tokens[] = {TEXT("plain"), TEXT("a\"b"), TEXT("back\\slash"), TEXT("line\r\nbreak\ttab"),
		TEXT("\"\\\"")};
	for (const FString& Token : Tokens)
	{
		SCOPED_TRACE(Token.ToUtf8());
		// The sequence is negative, the epoch exceeds 32 bits and the fingerprint begins with
		// zeros: 0x00ABCDEF must print as eight digits, not six.
		const FString Line = FormatFaultReadyLine(TEXT("re\"port"), Token, -1, 9000000000LL, 0x00ABCDEFu);
		TSharedPtr<FJsonObject> Parsed;
		ASSERT_TRUE(FJsonSerializer::DeserializeObject(Line, Parsed)) << Line.ToUtf8();
		EXPECT_EQ(Parsed->GetStringField(TEXT("token")), Token);
		EXPECT_EQ(Parsed->GetStringField(TEXT("phase")), FString(TEXT("re\"port")));
		EXPECT_EQ(Parsed->GetNumberField(TEXT("sequence")), -1.0);
		EXPECT_EQ(Parsed->GetNumberField(TEXT("epoch")), 9000000000.0);
		EXPECT_EQ(Parsed->GetStringField(TEXT("fingerprint")), FString(TEXT("00ABCDEF")));
	}
	// Parsing alone would accept other spacing or another field order, so this pins the exact
	// text.
	EXPECT_EQ(FormatFaultReadyLine(TEXT("marker"), TEXT("a\"b\\"), 2, 1, 0xFFFFFFFFu),
		FString(TEXT("{\"phase\":\"marker\",\"token\":\"a\\\"b\\\\\",\"sequence\":2,\"epoch\":1,"
					 "\"fingerprint\":\"FFFFFFFF\"}")));
}

TEST(FKVProfileFingerprint, IgnoresTheSaveCountersAndFollowsTheInventory)
{
	KVRegisterModule();
	UKVProfile* const Profile = KVActiveRunFixture::NewActiveRunProfile();
	const FString Base = ProfileFingerprint(Profile, nullptr);
	ASSERT_EQ(Base.Len(), 8);
	for (const TCHAR Digit : {Base[0], Base[1], Base[2], Base[3], Base[4], Base[5], Base[6], Base[7]})
	{
		EXPECT_TRUE((Digit >= TEXT('0') && Digit <= TEXT('9')) || (Digit >= TEXT('A') && Digit <= TEXT('F')));
	}

	Profile->Sequence += 5;
	Profile->CriticalEpoch += 2;
	Profile->MaxObservedUtc += 60.0;
	EXPECT_EQ(ProfileFingerprint(Profile, nullptr), Base);
	EXPECT_NE(ObjectCrc(Profile), 0u);

	// The content decides: 20000 becomes 19999 and changes the fingerprint, and putting the unit
	// back restores the first value.
	Profile->Resources[5] -= 1;
	const FString Spent = ProfileFingerprint(Profile, nullptr);
	EXPECT_NE(Spent, Base);
	Profile->Resources[5] += 1;
	EXPECT_EQ(ProfileFingerprint(Profile, nullptr), Base);

	// Unlike MaxObservedUtc, this clock field takes part in the fingerprint.
	Profile->QaClockOffset += 1.0;
	EXPECT_NE(ProfileFingerprint(Profile, nullptr), Base);
	EXPECT_EQ(ProfileFingerprint(nullptr, nullptr), FString(TEXT("00000000")));
}
} // namespace
