/*
 * Drives loading and saving of preferences against files in a test folder. The load table places a
 * current file and a backup in various states and checks which record wins, with profile-mirrored
 * defaults as the last resort. The save table makes one or two good saves, installs a fault,
 * attempts a changed record and compares the files with the bytes captured just before the
 * attempt. In both tables the working and confirmed records must end up equal. Smaller tests cover
 * sensitivity clamping, reloading in a second instance, refused saves and effect gain.
 */
#include "Korvanthel/Persistence/KVGameInstance.h"

#include "Core/FileManager.h"
#include "Core/HeldFileReader.h"
#include "Core/MathUtility.h"

#include "Game/Support/KVPreferencesTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
using namespace KVPreferencesTestSupport;

// Texts written out from the preference rules, not taken from the code.
constexpr const char* RecoveredNotice =
	"Ajustes danados: recuperados ajustes seguros. Tu inventario y expedicion no se han modificado.";
constexpr const char* SavedNotice = "Ajustes confirmados y guardados.";
constexpr const char* NotAppliedSuffix = " No se aplicaron los cambios; se conservan los últimos ajustes confirmados.";
constexpr const char* EarlierNotice = "Aviso anterior";

// A valid non-default record, and a second one, for the two files.
FKVPreferences RecordA()
{
	FKVPreferences Record;
	Record.MasterVolume = 0.4f;
	Record.TextScale = 1.3f;
	Record.InvertY = true;
	Record.Keys[9] = EKeys::V;
	Record.Video = {1600, 900, 2, 0, 120};
	return Record;
}

// Sets different fields from RecordA and another video tuple, so a loaded record shows which of
// the two files it came from.
FKVPreferences RecordB()
{
	FKVPreferences Record;
	Record.EffectsVolume = 0.5f;
	Record.RouteVariant = 1;
	Record.Video = {1920, 1080, 1, 3, 144};
	return Record;
}

// The defaults with the fixture profile's mouse settings.
FKVPreferences DefaultsWithProfileMouse()
{
	// These three values must stay equal to the ones the load test writes into the profile before
	// loading.
	FKVPreferences Record;
	Record.Sensitivity = 1.75f;
	Record.InvertY = true;
	Record.ReducedMotion = true;
	return Record;
}

// Compared with a row's text to tell "create a directory here" from "write these bytes", so it
// must never be the real content of a file in the table.
constexpr const char* DirectoryInTheWay = "<dir>";

// One starting state of the folder and the result of loading it. When a presence flag is false
// nothing is placed and the matching text is ignored, so a missing file differs from an empty one.
struct FLoadCase
{
	const char* Name;
	std::string Current; // file bytes, or DirectoryInTheWay for a directory at the path
	std::string Backup;
	bool bCurrentPresent;
	bool bBackupPresent;
	std::function<FKVPreferences()> Expected;
	bool bRecovered;
};

std::vector<FLoadCase> MakeLoadCases()
{
	const std::string A = FileTextOf(RecordA());
	const std::string B = FileTextOf(RecordB());
	// JSON cut off after a key, so it cannot be parsed.
	const std::string Corrupt = "{\"schema\": 1, \"sensitivity\": ";
	// Pads valid text with trailing spaces to 65537 bytes, one more than 65536. The JSON itself
	// stays well formed, so size is the reason to reject it. A must be shorter than that, because
	// the unsigned subtraction would otherwise wrap.
	const std::string TooLarge = A + std::string(65537 - A.size(), ' ');
	// Having no files at all is a normal first start, not a recovery. A missing current file
	// beside a backup does count as one, even when the backup is corrupt too and the defaults are
	// used.
	return {
		{"NoFiles", "", "", false, false, DefaultsWithProfileMouse, false},
		{"CurrentValid", A, "", true, false, RecordA, false},
		{"CurrentValidBackupValid", A, B, true, true, RecordA, false},
		{"CurrentCorruptBackupValid", Corrupt, B, true, true, RecordB, true},
		{"CurrentMissingBackupValid", "", B, false, true, RecordB, true},
		{"CurrentTooLargeBackupValid", TooLarge, B, true, true, RecordB, true},
		{"BothCorrupt", Corrupt, Corrupt, true, true, DefaultsWithProfileMouse, true},
		{"CurrentCorruptNoBackup", Corrupt, "", true, false, DefaultsWithProfileMouse, true},
		{"CurrentMissingBackupCorrupt", "", Corrupt, false, true, DefaultsWithProfileMouse, true},
		{"DirectoryAtCurrent", DirectoryInTheWay, "", true, false, DefaultsWithProfileMouse, true},
	};
}

class FKVLoadPreferencesTest : public FPreferencesTest, public testing::WithParamInterface<FLoadCase>
{
};

TEST_P(FKVLoadPreferencesTest, LoadsTheCurrentFileOrRecoversWithTheNotice)
{
	const FLoadCase& Case = GetParam();
	// Puts one file into its starting state: nothing, a directory, or the given bytes.
	const auto Place = [this](const char* File, const std::string& Bytes, bool bPresent)
	{
		if (!bPresent)
		{
			return;
		}
		if (Bytes == DirectoryInTheWay)
		{
			std::filesystem::create_directories(At(File));
		}
		else
		{
			FKVTestFolder::WriteFile(At(File), Bytes);
		}
	};
	Place(CurrentFile, Case.Current, Case.bCurrentPresent);
	Place(BackupFile, Case.Backup, Case.bBackupPresent);
	Instance->Profile->Sensitivity = 1.75f;
	Instance->Profile->InvertY = true;
	Instance->Profile->ReducedMotion = true;
	// Whatever the instance held before must not leak into the result.
	Instance->Preferences = RecordB();
	Instance->Preferences.AimToggle = true;
	Instance->Preferences.DismissedHints = 7;
	Instance->Notice = FString::FromUtf8(EarlierNotice);
	// A leftover trial with its own deadline and pending tuple; loading must end it and set the
	// pending tuple from the loaded record.
	Instance->bGraphicsTrialActive = true;
	Instance->GraphicsTrialDeadline = 5.0;
	Instance->PendingVideo = {1920, 1080, 0, 0, 0};

	Instance->LoadPreferences();

	EXPECT_EQ(Instance->Preferences, Case.Expected());
	EXPECT_EQ(Instance->ConfirmedPreferences, Instance->Preferences);
	EXPECT_EQ(Instance->bPreferencesRecovered, Case.bRecovered);
	// The notice is replaced only on recovery; an ordinary load leaves the earlier text alone.
	EXPECT_EQ(Instance->Notice.ToUtf8(), Case.bRecovered ? RecoveredNotice : EarlierNotice);
	EXPECT_FALSE(Instance->bGraphicsTrialActive);
	EXPECT_EQ(Instance->GraphicsTrialDeadline, 0.0);
	EXPECT_EQ(Instance->PendingVideo, Instance->Preferences.Video);
	// Loading reads the mouse settings from the profile but must leave its sequence as it was.
	EXPECT_EQ(Instance->Profile->Sequence, ProfileSequence);
}

// The row's name becomes part of the test name, so names must be unique within the table and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, FKVLoadPreferencesTest, testing::ValuesIn(MakeLoadCases()),
	[](const testing::TestParamInfo<FLoadCase>& Info) { return std::string(Info.param.Name); });

using FKVPreferencesMirrorTest = FPreferencesTest;

TEST_F(FKVPreferencesMirrorTest, TakesTheProfileSensitivityClampedOrOneWhenNotFinite)
{
	struct FCase
	{
		float ProfileSensitivity;
		float Expected;
	};
	// The range is 0.25 to 3: 5.0 becomes 3.0 and 0.1 becomes 0.25. Infinity gives 1.0, not 3.0,
	// so the check for finite values has to come before the clamp.
	const FCase Cases[] = {
		{2.0f, 2.0f},
		{5.0f, 3.0f},
		{0.1f, 0.25f},
		{std::numeric_limits<float>::quiet_NaN(), 1.0f},
		{std::numeric_limits<float>::infinity(), 1.0f},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.ProfileSensitivity);
		Instance->Profile->Sensitivity = Case.ProfileSensitivity;
		Instance->LoadPreferences();
		EXPECT_EQ(Instance->Preferences.Sensitivity, Case.Expected);
		EXPECT_FALSE(Instance->bPreferencesRecovered);
	}

	// With no profile to mirror, the result is the plain defaults, and nothing from the previous
	// load may remain.
	Instance->Profile = nullptr;
	Instance->LoadPreferences();
	EXPECT_EQ(Instance->Preferences, FKVPreferences::Defaults());
}

// What a file holds after the attempt, relative to the two files before it.
enum class EFileAfter : uint8
{
	Absent,
	OldCurrent, // the current file's bytes before the attempt
	OldBackup,  // the backup's bytes before the attempt
	Attempted,  // the writer's text of the attempted record
	Directory,  // the directory a fault put there
};

// What stands in the way of the attempt. Most values disturb a file or block the instance after
// the baseline saves; InvalidVideo and TextScaleOutOfRange spoil the attempted record instead.
enum class EFault : uint8
{
	None,
	DirectoryAtStaged,
	ReadOnlyBackup,
	ReadOnlyCurrent,
	DirectoryAtBackup,
	HeldBackup,
	HeldCurrent,
	CorruptCurrent,
	Blocked,
	BlockedWithReason,
	InvalidVideo,
	TextScaleOutOfRange,
};

// One save attempt: the state before it, the fault, and what must be left at the current, backup
// and staged paths.
struct FSaveCase
{
	const char* Name;
	bool bBackupBefore; // two confirmed saves before the attempt, else one (no backup yet)
	EFault Fault;
	bool bSaved;
	const char* Reason; // failure text before the suffix; unused on success
	EFileAfter Current;
	EFileAfter Backup;
	EFileAfter Staged;
};

constexpr const char* BlockedReason = "Guardado bloqueado por la prueba.";

// The staged column shows how far a save got. Refusals for blocking or bad values leave no staged
// file, while failures at the backup or the current file leave the attempted text there. In every
// failing row the current file keeps its old bytes. A corrupt current file is replaced without
// being moved into the backup, so the last good backup survives.
const FSaveCase SaveCases[] = {
	{"NoFault", true, EFault::None, true, nullptr, EFileAfter::Attempted, EFileAfter::OldCurrent, EFileAfter::Absent},
	{"FirstBackup", false, EFault::None, true, nullptr, EFileAfter::Attempted, EFileAfter::OldCurrent,
		EFileAfter::Absent},
	{"ReadOnlyBackupIsReplaced", true, EFault::ReadOnlyBackup, true, nullptr, EFileAfter::Attempted,
		EFileAfter::OldCurrent, EFileAfter::Absent},
	{"ReadOnlyCurrentIsReplaced", true, EFault::ReadOnlyCurrent, true, nullptr, EFileAfter::Attempted,
		EFileAfter::OldCurrent, EFileAfter::Absent},
	{"CorruptCurrentNeverBecomesBackup", true, EFault::CorruptCurrent, true, nullptr, EFileAfter::Attempted,
		EFileAfter::OldBackup, EFileAfter::Absent},
	{"DirectoryAtStagedPath", true, EFault::DirectoryAtStaged, false, "No se pudieron escribir los ajustes.",
		EFileAfter::OldCurrent, EFileAfter::OldBackup, EFileAfter::Directory},
	{"UnreadableBackup", true, EFault::DirectoryAtBackup, false,
		"No se pudo verificar el respaldo anterior de ajustes.", EFileAfter::OldCurrent, EFileAfter::Directory,
		EFileAfter::Attempted},
	{"HeldBackup", true, EFault::HeldBackup, false, "No se pudo conservar el respaldo de ajustes.",
		EFileAfter::OldCurrent, EFileAfter::OldBackup, EFileAfter::Attempted},
	{"HeldCurrent", true, EFault::HeldCurrent, false,
		"No se pudieron publicar los ajustes; respaldo anterior conservado.", EFileAfter::OldCurrent,
		EFileAfter::OldBackup, EFileAfter::Attempted},
	{"HeldCurrentWithoutBackupBefore", false, EFault::HeldCurrent, false,
		"No se pudieron publicar los ajustes; respaldo anterior conservado.", EFileAfter::OldCurrent,
		EFileAfter::Absent, EFileAfter::Attempted},
	{"SavingBlocked", true, EFault::Blocked, false, "El perfil está protegido contra escritura.",
		EFileAfter::OldCurrent, EFileAfter::OldBackup, EFileAfter::Absent},
	{"SavingBlockedWithReason", true, EFault::BlockedWithReason, false, BlockedReason, EFileAfter::OldCurrent,
		EFileAfter::OldBackup, EFileAfter::Absent},
	{"VideoNotAllowed", true, EFault::InvalidVideo, false, "Ajustes no válidos.", EFileAfter::OldCurrent,
		EFileAfter::OldBackup, EFileAfter::Absent},
	{"TextScaleOutOfRange", true, EFault::TextScaleOutOfRange, false,
		"Ajustes fuera de rango; el archivo anterior permanece intacto.", EFileAfter::OldCurrent, EFileAfter::OldBackup,
		EFileAfter::Absent},
};

class FKVSavePreferencesTest : public FPreferencesTest, public testing::WithParamInterface<FSaveCase>
{
protected:
	// Absent and Directory have no bytes to compare and give an empty string; ExpectFile handles
	// both before it would ask for one.
	std::string Expected(EFileAfter After) const
	{
		switch (After)
		{
			case EFileAfter::OldCurrent:
				return OldCurrent;
			case EFileAfter::OldBackup:
				return OldBackup;
			case EFileAfter::Attempted:
				return AttemptedText;
			case EFileAfter::Absent:
			case EFileAfter::Directory:
				break;
		}
		return "";
	}

	// Returns void because a fatal ASSERT needs that. The ASSERT stops here when the file is
	// missing, before its bytes are read.
	void ExpectFile(const char* File, EFileAfter After) const
	{
		SCOPED_TRACE(File);
		switch (After)
		{
			case EFileAfter::Absent:
				EXPECT_FALSE(Exists(At(File)));
				break;
			case EFileAfter::Directory:
				EXPECT_TRUE(IsDirectory(At(File)));
				break;
			default:
				ASSERT_TRUE(Exists(At(File)));
				EXPECT_EQ(ReadBytes(At(File)), Expected(After));
				break;
		}
	}

	// Reference bytes for the EFileAfter values. The first two are read after the fault is
	// installed, so for CorruptCurrent the old current text is the damaged one.
	std::string OldCurrent;
	std::string OldBackup;
	std::string AttemptedText;
};

TEST_P(FKVSavePreferencesTest, PublishesOrRollsBackAsTheFailureTableSays)
{
	const FSaveCase& Case = GetParam();

	// Baseline: one or two confirmed saves, as the options page would leave them.
	Instance->Preferences.MasterVolume = 0.65f;
	Instance->Preferences.EffectsVolume = 0.8f;
	ASSERT_TRUE(Instance->SavePreferences()) << Instance->Notice.ToUtf8();
	if (Case.bBackupBefore)
	{
		// The second save moves the first into the backup: current then holds a master volume of
		// 0.75 and the backup 0.65. The differing bytes let the table tell OldCurrent from
		// OldBackup.
		Instance->Preferences.MasterVolume = 0.75f;
		ASSERT_TRUE(Instance->SavePreferences()) << Instance->Notice.ToUtf8();
	}
	// The record a failed attempt must return to.
	const FKVPreferences Before = Instance->ConfirmedPreferences;

	// Starts from the confirmed record and changes several fields. Sensitivity and ReducedMotion
	// are among them because the profile must follow these two when the save succeeds.
	FKVPreferences Attempt = Before;
	Attempt.TextScale = 1.15f;
	Attempt.Sensitivity = 2.0f;
	Attempt.ReducedMotion = true;
	Attempt.Keys[9] = EKeys::V;
	if (Case.Fault == EFault::InvalidVideo)
	{
		// 75 is not one of the allowed frame rates, so the record fails on its video tuple alone.
		Attempt.Video.Fps = 75;
	}
	if (Case.Fault == EFault::TextScaleOutOfRange)
	{
		Attempt.TextScale = 10.0f;
	}
	AttemptedText = FileTextOf(Attempt);

	// Declared outside the switch so the file stays open through SavePreferences; a reader local
	// to a case would release it too early.
	FHeldFileReader Reader;
	IFileManager& Files = IFileManager::Get();
	switch (Case.Fault)
	{
		case EFault::DirectoryAtStaged:
			std::filesystem::create_directories(At(StagedFile));
			break;
		case EFault::ReadOnlyBackup:
			ASSERT_TRUE(Files.SetReadOnly(PathOf(BackupFile), true));
			break;
		case EFault::ReadOnlyCurrent:
			ASSERT_TRUE(Files.SetReadOnly(PathOf(CurrentFile), true));
			break;
		case EFault::DirectoryAtBackup:
			// The file has to go first, since a directory cannot be created where a file of that
			// name exists.
			std::filesystem::remove(At(BackupFile));
			std::filesystem::create_directories(At(BackupFile));
			break;
		case EFault::HeldBackup:
			ASSERT_TRUE(Reader.Open(PathOf(BackupFile)));
			break;
		case EFault::HeldCurrent:
			ASSERT_TRUE(Reader.Open(PathOf(CurrentFile)));
			break;
		case EFault::CorruptCurrent:
			FKVTestFolder::WriteFile(At(CurrentFile), "{\"schema\": 1");
			break;
		case EFault::Blocked:
			Instance->bSaveBlocked = true;
			break;
		case EFault::BlockedWithReason:
			Instance->bSaveBlocked = true;
			// A recorded reason must appear in the notice instead of the general text about write
			// protection that the Blocked row expects.
			Instance->SaveError = FString::FromUtf8(BlockedReason);
			break;
		// Covers None and the two faults already built into the attempted record.
		default:
			break;
	}
	// Read after the fault and before the attempt, so the comparison covers what the save did and
	// not what the fault did. For a directory at the backup path the value goes unused.
	OldCurrent = ReadBytes(At(CurrentFile));
	OldBackup = ReadBytes(At(BackupFile));

	Instance->Preferences = Attempt;
	const bool bSaved = Instance->SavePreferences();
	Reader.Close();

	ASSERT_EQ(bSaved, Case.bSaved);
	// Reason is null in the successful rows; the conditional evaluates just the chosen branch, so
	// it is added to a string only for failures.
	const std::string ExpectedNotice =
		Case.bSaved ? std::string(SavedNotice) : Case.Reason + std::string(NotAppliedSuffix);
	EXPECT_EQ(Instance->Notice.ToUtf8(), ExpectedNotice);
	// Holds for both outcomes: success confirms the attempt, failure throws the edited values away
	// and restores the confirmed ones.
	EXPECT_EQ(Instance->Preferences, Instance->ConfirmedPreferences);
	EXPECT_EQ(Instance->ConfirmedPreferences, Case.bSaved ? Attempt : Before);
	ExpectFile(CurrentFile, Case.Current);
	ExpectFile(BackupFile, Case.Backup);
	ExpectFile(StagedFile, Case.Staged);
	// The temporary copy of the backup must be gone in every row, including those that fail
	// midway.
	ExpectFile(StagedBackupFile, EFileAfter::Absent);
	// The profile mirrors the confirmed mouse settings and is never saved here.
	EXPECT_EQ(Instance->Profile->Sequence, ProfileSequence);
	EXPECT_EQ(Instance->Profile->Sensitivity, Instance->ConfirmedPreferences.Sensitivity);
	EXPECT_EQ(Instance->Profile->ReducedMotion, Instance->ConfirmedPreferences.ReducedMotion);
}

INSTANTIATE_TEST_SUITE_P(Table, FKVSavePreferencesTest, testing::ValuesIn(SaveCases),
	[](const testing::TestParamInfo<FSaveCase>& Info) { return std::string(Info.param.Name); });

using FKVGameInstancePreferencesTest = FPreferencesTest;

TEST_F(FKVGameInstancePreferencesTest, WritesTheDefaultsWithoutByteOrderMarkAndReloadsThemInAFreshInstance)
{
	ASSERT_TRUE(Instance->SavePreferences());
	const std::string Bytes = ReadBytes(At(CurrentFile));
	EXPECT_EQ(Bytes, FileTextOf(FKVPreferences::Defaults()));
	// Searching backwards from position 0 can match only at the very start, so this is a prefix
	// test. A byte order mark would shift the text and fail it, as would bare line feeds or spaces
	// for indentation.
	EXPECT_EQ(Bytes.rfind("{\r\n\t\"schema\": 1,\r\n", 0), 0u);

	// A fresh process: whatever the profile mirrors, the file wins.
	UKVGameInstance* Reopened = NewGameInstanceObject(nullptr);
	Reopened->AddToRoot();
	Reopened->SaveDir = Instance->SaveDir;
	Reopened->Profile = NewProfileObject(Reopened);
	// 2.5 lies inside the accepted range, so a load that missed the file would take it over
	// unchanged.
	Reopened->Profile->Sensitivity = 2.5f;
	Reopened->LoadPreferences();
	EXPECT_EQ(Reopened->Preferences, FKVPreferences::Defaults());
	EXPECT_FALSE(Reopened->bPreferencesRecovered);
	Reopened->RemoveFromRoot();
}

TEST_F(FKVGameInstancePreferencesTest, RefusesToSaveWithoutAProfileFolder)
{
	// With no folder the save fails with the same text as a write error, and the edited volume is
	// dropped. Nothing was saved before, so the confirmed record is still the defaults.
	Instance->SaveDir.Empty();
	Instance->Preferences.MasterVolume = 0.5f;
	EXPECT_FALSE(Instance->SavePreferences());
	EXPECT_EQ(Instance->Notice.ToUtf8(), std::string("No se pudieron escribir los ajustes.") + NotAppliedSuffix);
	EXPECT_EQ(Instance->Preferences, FKVPreferences::Defaults());
}

TEST_F(FKVGameInstancePreferencesTest, RefusesAnyKeyCountButSixteen)
{
	// Removing the last entry leaves fifteen. The save refuses before writing the current file,
	// and restoring the confirmed record brings the count back to sixteen.
	Instance->Preferences.Keys.RemoveAt(15);
	EXPECT_FALSE(Instance->SavePreferences());
	EXPECT_EQ(Instance->Notice.ToUtf8(), std::string("Ajustes no válidos.") + NotAppliedSuffix);
	EXPECT_EQ(Instance->Preferences.Keys.Num(), 16);
	EXPECT_FALSE(Exists(At(CurrentFile)));
}

TEST_F(FKVGameInstancePreferencesTest, EffectGainMultipliesTheClampedGainByBothVolumes)
{
	// Floats near 0.2 are about 1.5e-8 apart, so those results must match exactly; near 0.07 the
	// gap is about 7.5e-9, which allows one step of rounding.
	constexpr float Tolerance = 1e-8f;
	Instance->Preferences.MasterVolume = 0.4f;
	Instance->Preferences.EffectsVolume = 0.5f;
	// 0.35 * 0.4 * 0.5 = 0.07. A gain of 2.0 is cut to 1 and gives 0.4 * 0.5 = 0.2, a negative one
	// becomes 0, and NaN counts as full gain, giving 0.2 again.
	EXPECT_NEAR(Instance->EffectGain(0.35f), 0.07f, Tolerance);
	EXPECT_NEAR(Instance->EffectGain(2.0f), 0.2f, Tolerance);
	EXPECT_EQ(Instance->EffectGain(-1.0f), 0.0f);
	EXPECT_NEAR(Instance->EffectGain(std::numeric_limits<float>::quiet_NaN()), 0.2f, Tolerance);
	Instance->Preferences.MasterVolume = 0.0f;
	EXPECT_EQ(Instance->EffectGain(1.0f), 0.0f);
	// Master goes back to 0.4 first, so the silence checked next comes from the effects volume
	// alone.
	Instance->Preferences.MasterVolume = 0.4f;
	Instance->Preferences.EffectsVolume = 0.0f;
	EXPECT_EQ(Instance->EffectGain(1.0f), 0.0f);
}
} // namespace
