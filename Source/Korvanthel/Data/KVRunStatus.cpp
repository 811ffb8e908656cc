/*
 * Turns a run into a status code and then into the Spanish text shown for it. GetRunStatusCode
 * tests its conditions in a fixed order and the first match wins, so blocked saving hides whatever
 * the run itself says. GetExpeditionStatusText takes that code, finds its row in StatusRows, fills
 * in the banked amounts for an extraction and may add the resumed prefix.
 */
#include "Korvanthel/Data/KVRunStatus.h"

#include "Korvanthel/Data/KVRun.h"

namespace
{
struct FKVStatusRow
{
	const TCHAR* Code;
	const TCHAR* Summary;
};

// One row per code; the "EXTRACTED" summary takes the banked resource units and the banked mods.
constexpr FKVStatusRow StatusRows[] = {
	{TEXT("SAVE_PENDING"),
		TEXT("RESULTADO PENDIENTE DE GUARDADO. No se confirma extracción ni depósito. Conserva los archivos y ")
			TEXT("vuelve a abrir para recuperar el último estado válido.")},
	{TEXT("NO_EXPEDITION"), TEXT("No hay una expedición registrada.")},
	{TEXT("TRAINING_ACTIVE"),
		TEXT("ENSAYO EN CURSO, SIN RECOMPENSAS. El resultado no acredita una intervención en la Cuenca.")},
	{TEXT("BOSS_DEFEATED_EXTRACTION_PENDING"),
		TEXT("COLOSO VENCIDO. Extracción pendiente: acércate al círculo y confírmala. Vencerlo no deposita el ")
			TEXT("botín.")},
	{TEXT("INCOMPLETE"), TEXT("MISIÓN INCOMPLETA. El botín sigue pendiente; no se ha depositado en el almacén.")},
	{TEXT("EXTRACTED"),
		TEXT("EXTRACCIÓN CONFIRMADA. Se depositaron %lld unidades de recursos y %d mods de esta expedición. Lo ") TEXT(
			"depositado corresponde solo a esta salida; no acredita control territorial ni el destino de Tesmari.")},
	{TEXT("TRAINING"),
		TEXT("ENSAYO TERMINADO, SIN RECOMPENSAS. No hay depósito ni conquista atribuible a esta prueba.")},
	{TEXT("FAILED"),
		TEXT("EXPEDICIÓN FALLIDA. El botín de la salida no se depositó; la caída no acredita muerte humana ni ")
			TEXT("Retorno.")},
	{TEXT("ABANDONED"),
		TEXT("EXPEDICIÓN ABANDONADA. El botín de la salida no se depositó; equipo y almacén se conservan.")},
	{TEXT("UNKNOWN_LEGACY"),
		TEXT("REGISTRO ANTERIOR SIN RESULTADO ATRIBUIBLE. No se infiere extracción, fracaso ni depósito.")},
};

constexpr const TCHAR* ResumedPrefix =
	TEXT("EXPEDICIÓN REANUDADA. Conserva su semilla y estado; la extracción debe confirmarse de nuevo.\n");

// Settled resolutions in the order they are tried.
constexpr const TCHAR* SettledCodes[] = {TEXT("EXTRACTED"), TEXT("TRAINING"), TEXT("FAILED"), TEXT("ABANDONED")};

// A code without a row falls back to the first row, whose text confirms neither extraction nor
// deposit, so SAVE_PENDING must stay at the top of the table.
const TCHAR* FindSummary(const FString& Code)
{
	for (const FKVStatusRow& Row : StatusRows)
	{
		if (Code == Row.Code)
		{
			return Row.Summary;
		}
	}
	return StatusRows[0].Summary;
}
} // namespace

FString GetRunStatusCode(const FKVRun& Run, bool bSaveBlocked)
{
	if (bSaveBlocked)
	{
		return TEXT("SAVE_PENDING");
	}
	// This comes before the Active test, so a run with an all-zero id counts as no expedition even
	// when it is marked active.
	if (Run.Id.A == 0 && Run.Id.B == 0 && Run.Id.C == 0 && Run.Id.D == 0)
	{
		return TEXT("NO_EXPEDITION");
	}
	if (Run.Active)
	{
		if (Run.Lab)
		{
			return TEXT("TRAINING_ACTIVE");
		}
		// Both conditions are needed: a dead boss at stage 3 still gives INCOMPLETE, at stage 4 it
		// gives the pending extraction.
		return Run.BossDead && Run.Stage >= 4 ? TEXT("BOSS_DEFEATED_EXTRACTION_PENDING") : TEXT("INCOMPLETE");
	}
	for (const TCHAR* Code : SettledCodes)
	{
		if (Run.Resolution.Equals(Code, ESearchCase::IgnoreCase))
		{
			// Returns the list's spelling, not the run's, so a stored "extracted" comes out as
			// "EXTRACTED".
			return Code;
		}
	}
	return TEXT("UNKNOWN_LEGACY");
}

FString GetExpeditionStatusText(const FKVRun& Run, bool bSaveBlocked, bool bResumedThisProcess)
{
	const FString Code = GetRunStatusCode(Run, bSaveBlocked);
	// Returning here keeps the resumed prefix off these two texts, even for an active run.
	if (Code == TEXT("SAVE_PENDING") || Code == TEXT("NO_EXPEDITION"))
	{
		return FindSummary(Code);
	}
	FString Summary;
	if (Code == TEXT("EXTRACTED"))
	{
		// Summed wide so a corrupt run with huge amounts cannot wrap into a negative count.
		int64 Units = 0;
		for (const int32 Amount : Run.Loot)
		{
			Units += Amount;
		}
		// The row's text is the format string: its %lld and %d must match these two arguments in
		// type and order. Loot of 10, 20 and 5 prints as 35 units.
		Summary = FString::Printf(FindSummary(Code), static_cast<long long>(Units), Run.Mods.Num());
	}
	else
	{
		Summary = FindSummary(Code);
	}
	// The flag alone is not enough: once the run is settled, the prefix's demand to confirm
	// extraction again would be false.
	if (bResumedThisProcess && Run.Active)
	{
		return FString(ResumedPrefix) + Summary;
	}
	return Summary;
}
