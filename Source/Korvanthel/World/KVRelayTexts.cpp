/*
 * Serves the fixed Spanish route texts and builds a one-line progress text from a run's relay
 * objective. The briefing and inscriptions are copied from constant strings into a new FString on
 * each call. The progress line and the yes/no query share one lookup that takes the first Control
 * objective, so the query is true exactly when the line is not empty.
 */
#include "Korvanthel/World/KVRelayTexts.h"

#include "Core/MathUtility.h"

#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVRun.h"

namespace
{
// ProgressFormat spells out its "/2" instead of taking it from this constant, so the two must
// change together.
constexpr int32 RelaysPerObjective = 2;

const TCHAR* const BriefingText =
	TEXT("LA CUENCA DE LOS RELÉS\nAbre un paso seguro para la ruta de carga. Sigue el "
		 "destino del mapa y completa el objetivo actual. El botín llega al almacén al confirmar la extracción.");

const TCHAR* const InscriptionTexts[] = {
	TEXT("PASO DE SERVICIO: la señal junto al relé identifica una ruta de carga; su luz no confirma una captura. "
		 "El progreso del objetivo indica el control real."),
	TEXT("BASTIDOR REPARADO: un refuerzo distinto cruza la junta. Permite reconocer mantenimiento anterior; no "
		 "identifica a su fabricante ni atribuye ese trabajo al T0."),
	TEXT("PUNTO DE CARGA: dos franjas de desgaste terminan junto al soporte. Indican uso repetido; no prueban quién "
		 "transitó ni el destino de las facciones de Tesmari."),
};
constexpr int32 InscriptionCount = static_cast<int32>(sizeof(InscriptionTexts) / sizeof(InscriptionTexts[0]));

const TCHAR* const ProgressFormat = TEXT("PASO DE SERVICIO | relés asegurados %d/2 | %s");
const TCHAR* const CompleteHint = TEXT("continúa al siguiente destino");
const TCHAR* const PresenceHint = TEXT("captura por presencia en orden; la oposición disputa");

const FKVObjective* FindFirstRelayObjective(const FKVRun& Run)
{
	// The result points into Run.Objectives, so it holds only while that array is left unchanged.
	return Run.Objectives.FindByPredicate(
		[](const FKVObjective& Objective) { return Objective.Family == EKVObjectiveFamily::Control; });
}
} // namespace

FString GetRouteBriefingText()
{
	return FString(BriefingText);
}

FString GetRouteInscriptionText(int32 Index)
{
	if (Index < 0 || Index >= InscriptionCount)
	{
		return FString();
	}
	return FString(InscriptionTexts[Index]);
}

bool HasRelayObjective(const FKVRun& Run)
{
	return FindFirstRelayObjective(Run) != nullptr;
}

FString FormatRelayProgressLine(const FKVRun& Run)
{
	const FKVObjective* Relay = FindFirstRelayObjective(Run);
	if (Relay == nullptr)
	{
		return FString();
	}
	if (Relay->Complete)
	{
		return FString::Printf(ProgressFormat, RelaysPerObjective, CompleteHint);
	}
	// Step 5 shows 2/2 and Step -1 shows 0/2, but the presence hint stays until Complete is set.
	const int32 Secured = FMath::Clamp(Relay->Step, 0, RelaysPerObjective);
	return FString::Printf(ProgressFormat, Secured, PresenceHint);
}
