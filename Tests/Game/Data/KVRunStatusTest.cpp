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

struct FStatusCase
{
	const char* Name;
	bool bHasId;
	bool bActive;
	bool bLab;
	bool bBossDead;
	int32 Stage;
	const char16_t* Resolution;
	bool bSaveBlocked;
	bool bResumed;
	const char16_t* ExpectedCode;
	const char16_t* ExpectedText;
};

const FStatusCase StatusCases[] = {
	{"BlockedBeatsExtraction", true, false, false, false, 4, u"EXTRACTED", true, true, u"SAVE_PENDING",
		u"RESULTADO PENDIENTE DE GUARDADO. No se confirma extracción ni depósito. Conserva los archivos y vuelve a abrir para recuperar el último estado válido."},
	{"NoId", false, true, false, false, 0, u"", false, true, u"NO_EXPEDITION", u"No hay una expedición registrada."},
	{"TrainingActiveResumed", true, true, true, true, 4, u"", false, true, u"TRAINING_ACTIVE",
		u"EXPEDICIÓN REANUDADA. Conserva su semilla y estado; la extracción debe confirmarse de nuevo.\nENSAYO EN CURSO, SIN RECOMPENSAS. El resultado no acredita una intervención en la Cuenca."},
	{"GuardianDownAtExtraction", true, true, false, true, 4, u"", false, false, u"BOSS_DEFEATED_EXTRACTION_PENDING",
		u"COLOSO VENCIDO. Extracción pendiente: acércate al círculo y confírmala. Vencerlo no deposita el botín."},
	{"GuardianDownBeforeStageFour", true, true, false, true, 3, u"", false, false, u"INCOMPLETE",
		u"MISIÓN INCOMPLETA. El botín sigue pendiente; no se ha depositado en el almacén."},
	{"IncompleteResumed", true, true, false, false, 1, u"", false, true, u"INCOMPLETE",
		u"EXPEDICIÓN REANUDADA. Conserva su semilla y estado; la extracción debe confirmarse de nuevo.\nMISIÓN INCOMPLETA. El botín sigue pendiente; no se ha depositado en el almacén."},
	{"ExtractedLowerCase", true, false, false, true, 4, u"extracted", false, false, u"EXTRACTED",
		u"EXTRACCIÓN CONFIRMADA. Se depositaron 15 unidades de recursos y 2 mods de esta expedición. Lo depositado corresponde solo a esta salida; no acredita control territorial ni el destino de Tesmari."},
	{"SettledResumedHasNoPrefix", true, false, false, false, 0, u"Training", false, true, u"TRAINING",
		u"ENSAYO TERMINADO, SIN RECOMPENSAS. No hay depósito ni conquista atribuible a esta prueba."},
	{"Failed", true, false, false, false, 2, u"FAILED", false, false, u"FAILED",
		u"EXPEDICIÓN FALLIDA. El botín de la salida no se depositó; la caída no acredita muerte humana ni Retorno."},
	{"Abandoned", true, false, false, false, 2, u"ABANDONED", false, false, u"ABANDONED",
		u"EXPEDICIÓN ABANDONADA. El botín de la salida no se depositó; equipo y almacén se conservan."},
	{"EmptyResolutionIsLegacy", true, false, false, false, 0, u"", false, false, u"UNKNOWN_LEGACY",
		u"REGISTRO ANTERIOR SIN RESULTADO ATRIBUIBLE. No se infiere extracción, fracaso ni depósito."},
	{"OtherResolutionIsLegacy", true, false, false, false, 0, u"EXTRACTED ", false, false, u"UNKNOWN_LEGACY",
		u"REGISTRO ANTERIOR SIN RESULTADO ATRIBUIBLE. No se infiere extracción, fracaso ni depósito."},
};

TEST(KVRunStatus, CodesAndSummariesFollowTheRunState)
{
	for (const FStatusCase& Case : StatusCases)
	{
		SCOPED_TRACE(Case.Name);
		FKVRun Run;
		if (Case.bHasId)
		{
			Run.Id = FGuid(1u, 2u, 3u, 4u);
		}
		Run.Active = Case.bActive;
		Run.Lab = Case.bLab;
		Run.BossDead = Case.bBossDead;
		Run.Stage = Case.Stage;
		Run.Resolution = FString(Case.Resolution);
		Run.Loot = {10, 0, 5, 0, 0, 0};
		Run.Mods = {3, 7};
		const FKVRun Before = Run;
		EXPECT_EQ(Text(GetRunStatusCode(Run, Case.bSaveBlocked)), std::u16string(Case.ExpectedCode));
		EXPECT_EQ(Text(GetExpeditionStatusText(Run, Case.bSaveBlocked, Case.bResumed)), std::u16string(Case.ExpectedText));
		EXPECT_EQ(Run.Resolution, Before.Resolution);
		EXPECT_EQ(Run.Loot, Before.Loot);
	}
}

TEST(KVRunStatus, ExtractedSummaryCountsLootAndModsOfTheRun)
{
	FKVRun Run;
	Run.Id = FGuid(9u, 0u, 0u, 0u);
	Run.Resolution = TEXT("EXTRACTED");
	Run.Loot = {2147483647, 2147483647, 0, 0, 0, 0};
	const FString Summary = GetExpeditionStatusText(Run, false, false);
	EXPECT_TRUE(Summary.Contains(TEXT("Se depositaron 4294967294 unidades de recursos y 0 mods")));
}
} // namespace
