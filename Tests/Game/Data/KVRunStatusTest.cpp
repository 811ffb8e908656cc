/*
 * Checks the status code and the Spanish status text that are derived from a run. A table pairs
 * inputs with the expected code, prefix and summary; one test builds a fresh FKVRun from each row,
 * asks for both results and then compares several fields with a copy taken beforehand. The rows
 * also fix which state wins: a blocked save first, then a missing id, then the active states, and
 * last the resolution of a settled run. A second test covers very large loot totals.
 */
#include "Korvanthel/Data/KVRunStatus.h"

#include "Korvanthel/Data/KVRun.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::u16string Text(const FString& Value)
{
	return Value.GetStdString();
}

constexpr const char16_t* PendingText =
	u"RESULTADO PENDIENTE DE GUARDADO. No se confirma extracción ni depósito. Conserva los archivos y vuelve a abrir "
	u"para recuperar el último estado válido.";
constexpr const char16_t* NoExpeditionText = u"No hay una expedición registrada.";
// Ends in a newline because the summary follows it on the next line.
constexpr const char16_t* ResumedPrefix =
	u"EXPEDICIÓN REANUDADA. Conserva su semilla y estado; la extracción debe confirmarse de nuevo.\n";
constexpr const char16_t* TrainingActiveText =
	u"ENSAYO EN CURSO, SIN RECOMPENSAS. El resultado no acredita una intervención en la Cuenca.";
constexpr const char16_t* BossText =
	u"COLOSO VENCIDO. Extracción pendiente: acércate al círculo y confírmala. Vencerlo no deposita el botín.";
constexpr const char16_t* IncompleteText =
	u"MISIÓN INCOMPLETA. El botín sigue pendiente; no se ha depositado en el almacén.";
// The 15 and the 2 come from the run built in the table test: Loot adds up to 10 + 0 + 5 = 15 and
// Mods holds two entries. Changing either there means changing this text.
constexpr const char16_t* ExtractedText =
	u"EXTRACCIÓN CONFIRMADA. Se depositaron 15 unidades de recursos y 2 mods de esta expedición. Lo depositado "
	u"corresponde solo a esta salida; no acredita control territorial ni el destino de Tesmari.";
constexpr const char16_t* TrainingText =
	u"ENSAYO TERMINADO, SIN RECOMPENSAS. No hay depósito ni conquista atribuible a esta prueba.";
constexpr const char16_t* FailedText =
	u"EXPEDICIÓN FALLIDA. El botín de la salida no se depositó; la caída no acredita muerte humana ni Retorno.";
constexpr const char16_t* AbandonedText =
	u"EXPEDICIÓN ABANDONADA. El botín de la salida no se depositó; equipo y almacén se conservan.";
constexpr const char16_t* LegacyText =
	u"REGISTRO ANTERIOR SIN RESULTADO ATRIBUIBLE. No se infiere extracción, fracaso ni depósito.";

const FGuid SomeId(1u, 2u, 3u, 4u);

// The values from Id to Resolution are copied into the run, while bSaveBlocked and bResumed are
// passed as arguments beside it.
struct FStatusCase
{
	const char* Name;
	FGuid Id;
	bool bActive;
	bool bLab;
	bool bBossDead;
	// Counts together with bBossDead in an active run outside the lab: 4 and 5 give the
	// extraction-pending code, while 3 still gives INCOMPLETE.
	int32 Stage;
	// Decides the result only once the run is inactive. Letter case does not matter, so
	// "extracted" gives EXTRACTED, but "EXTRACTED " with its trailing space falls to
	// UNKNOWN_LEGACY.
	const char16_t* Resolution;
	bool bSaveBlocked;
	// Adds the prefix only when the run is active, has an id and its save is not blocked; the code
	// stays the same either way.
	bool bResumed;
	const char16_t* ExpectedCode;
	const char16_t* ExpectedPrefix; // u"" or the resumed prefix
	const char16_t* ExpectedSummary;
};

// Every run below holds Loot 10, 0, 5, 0, 0, 0 and two found mods.
const FStatusCase StatusCases[] = {
	{"BlockedBeatsExtraction", SomeId, false, false, false, 4, u"EXTRACTED", true, true, u"SAVE_PENDING", u"",
		PendingText},
	{"BlockedActiveResumedHasNoPrefix", SomeId, true, false, false, 2, u"", true, true, u"SAVE_PENDING", u"",
		PendingText},
	{"BlockedWithoutId", FGuid(), false, false, false, 0, u"", true, false, u"SAVE_PENDING", u"", PendingText},
	{"NoIdActiveResumed", FGuid(), true, false, false, 0, u"", false, true, u"NO_EXPEDITION", u"", NoExpeditionText},
	{"OnlyLastIdWordSet", FGuid(0u, 0u, 0u, 1u), true, false, false, 0, u"", false, false, u"INCOMPLETE", u"",
		IncompleteText},
	{"TrainingActiveResumed", SomeId, true, true, true, 4, u"", false, true, u"TRAINING_ACTIVE", ResumedPrefix,
		TrainingActiveText},
	{"GuardianDownAtExtraction", SomeId, true, false, true, 4, u"", false, false, u"BOSS_DEFEATED_EXTRACTION_PENDING",
		u"", BossText},
	{"GuardianDownPastStageFourResumed", SomeId, true, false, true, 5, u"", false, true,
		u"BOSS_DEFEATED_EXTRACTION_PENDING", ResumedPrefix, BossText},
	{"GuardianDownBeforeStageFour", SomeId, true, false, true, 3, u"", false, false, u"INCOMPLETE", u"",
		IncompleteText},
	{"GuardianAliveAtStageFour", SomeId, true, false, false, 4, u"", false, false, u"INCOMPLETE", u"", IncompleteText},
	{"IncompleteResumed", SomeId, true, false, false, 1, u"", false, true, u"INCOMPLETE", ResumedPrefix,
		IncompleteText},
	{"ActiveIgnoresResolution", SomeId, true, false, false, 1, u"EXTRACTED", false, false, u"INCOMPLETE", u"",
		IncompleteText},
	{"ExtractedLowerCase", SomeId, false, false, true, 4, u"extracted", false, false, u"EXTRACTED", u"", ExtractedText},
	{"SettledResumedHasNoPrefix", SomeId, false, false, false, 0, u"Training", false, true, u"TRAINING", u"",
		TrainingText},
	{"SettledLabFollowsResolution", SomeId, false, true, false, 2, u"failed", false, false, u"FAILED", u"", FailedText},
	{"Failed", SomeId, false, false, false, 2, u"FAILED", false, false, u"FAILED", u"", FailedText},
	{"AbandonedMixedCase", SomeId, false, false, false, 2, u"Abandoned", false, false, u"ABANDONED", u"",
		AbandonedText},
	{"EmptyResolutionIsLegacy", SomeId, false, false, false, 0, u"", false, false, u"UNKNOWN_LEGACY", u"", LegacyText},
	{"OtherResolutionIsLegacy", SomeId, false, false, false, 0, u"EXTRACTED ", false, false, u"UNKNOWN_LEGACY", u"",
		LegacyText},
	{"InProgressResolutionIsLegacy", SomeId, false, false, false, 0, u"IN_PROGRESS", false, true, u"UNKNOWN_LEGACY",
		u"", LegacyText},
};

TEST(KVRunStatus, CodesAndSummariesFollowTheRunState)
{
	for (const FStatusCase& Case : StatusCases)
	{
		SCOPED_TRACE(Case.Name);
		FKVRun Run;
		Run.Id = Case.Id;
		Run.Active = Case.bActive;
		Run.Lab = Case.bLab;
		Run.BossDead = Case.bBossDead;
		Run.Stage = Case.Stage;
		Run.Resolution = FString(Case.Resolution);
		Run.Loot = {10, 0, 5, 0, 0, 0};
		Run.Mods = {3, 7};
		// Taken before the two calls, so the checks below would notice if working out a status
		// altered the run.
		const FKVRun Before = Run;
		EXPECT_EQ(Text(GetRunStatusCode(Run, Case.bSaveBlocked)), std::u16string(Case.ExpectedCode));
		EXPECT_EQ(Text(GetExpeditionStatusText(Run, Case.bSaveBlocked, Case.bResumed)),
			std::u16string(Case.ExpectedPrefix) + Case.ExpectedSummary);
		EXPECT_EQ(Run.Id, Before.Id);
		EXPECT_EQ(Run.Active, Before.Active);
		EXPECT_EQ(Run.Resolution, Before.Resolution);
		EXPECT_EQ(Run.Loot, Before.Loot);
		EXPECT_EQ(Run.Mods, Before.Mods);
	}
}

TEST(KVRunStatus, ExtractedSummaryCountsLootAndModsOfTheRun)
{
	FKVRun Run;
	Run.Id = FGuid(9u, 0u, 0u, 0u);
	// Active keeps its default of false, so the resolution decides the text.
	Run.Resolution = TEXT("EXTRACTED");
	// 2147483647 + 2147483647 = 4294967294, which would wrap to -2 in 32 bits. Mods stays empty,
	// hence the "0 mods" expected below.
	Run.Loot = {2147483647, 2147483647, 0, 0, 0, 0};
	const FString Summary = GetExpeditionStatusText(Run, false, false);
	// The sum is taken wide, so two full amounts print their true total rather than a wrapped negative one.
	EXPECT_TRUE(Summary.Contains(TEXT("Se depositaron 4294967294 unidades de recursos y 0 mods")));
}
} // namespace
