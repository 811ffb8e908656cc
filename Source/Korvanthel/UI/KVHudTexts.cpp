/*
 * Turns small integer codes into the HUD's lines and holds two selection rules, for label priority
 * and for the nearest threat. Nothing is kept between calls except constant tables; the threat
 * totals live in the caller's variables. The caller sets the count to 0 and the nearest time to a
 * large value, then passes in its threats one by one.
 */
#include "Korvanthel/UI/KVHudTexts.h"

#include <cmath>

#include "Core/Name.h"

#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Persistence/KVGameInstance.h"

namespace
{
FString KeyOf(const UKVGameInstance* GameInstance, const TCHAR* Action)
{
	// Without a game instance the label is empty and the hint reads "[]".
	return GameInstance != nullptr ? GameInstance->GetKeyLabel(FName(Action)) : FString();
}
} // namespace

int32 KVUI::TargetLabelPriority(bool bLocked, bool bWindingUp, bool bGuardian, bool bFinishable)
{
	// The first match wins: a locked guardian that is winding up gets 0, not 1 or 2.
	if (bLocked)
	{
		return 0;
	}
	if (bWindingUp)
	{
		return 1;
	}
	if (bGuardian)
	{
		return 2;
	}
	return bFinishable ? 3 : 4;
}

const TArray<FString>& GetTerminalPages()
{
	static const TArray<FString> Pages = {TEXT("MISION"), TEXT("EQUIPO"), TEXT("FABRICA"), TEXT("OPCIONES")};
	return Pages;
}

void AccumulateNearestThreat(float Seconds, const FString& Cue, int32& InOutCount, float& InOutNearestSeconds,
	FString& InOutNearestCue)
{
	// Filtering comes before the count, so a NaN or an expired time does not raise it.
	if (!std::isfinite(Seconds) || Seconds <= 0.0f)
	{
		return;
	}
	++InOutCount;
	// Strictly less, so the earlier of two equal times keeps its cue: 0.8, 0.5, 0.5 counts 3 and
	// shows the second.
	if (Seconds < InOutNearestSeconds)
	{
		InOutNearestSeconds = Seconds;
		InOutNearestCue = Cue;
	}
}

FString GetHintTopicTitle(int32 Topic)
{
	// Indexed by topic number, so the order must follow EKVHintTopic and the bound below must
	// match the array's length.
	static const TCHAR* const Titles[] = {TEXT("Calor"), TEXT("Remate"), TEXT("Defensa"), TEXT("Pulso"),
		TEXT("Extraccion")};
	return Topic >= 0 && Topic < 5 ? FString(Titles[Topic]) : FString();
}

FString GetHintTopicText(int32 Topic, const UKVGameInstance* GameInstance)
{
	switch (Topic)
	{
		case 0:
			return TEXT("Suelta disparo para enfriar tras 0.5 s. Si se bloquea, baja al 30% para volver a disparar.");
		case 1:
			return TEXT("[") + KeyOf(GameInstance, TEXT("Melee"))
				+ TEXT("] remata a un enemigo debilitado cercano: recuperas 10% de salud, una vez por ataque.");
		case 2:
			return TEXT("[") + KeyOf(GameInstance, TEXT("Defense"))
				+ TEXT("] guardia: -40% de dano directo frontal, 3 s. No protege de zonas ni espalda; recarga 20 s.");
		case 3:
			return TEXT("[") + KeyOf(GameInstance, TEXT("Utility"))
				+ TEXT("] pulso: amenazas activas a 5 H durante 4 s, incluso tras cobertura. No revela objetivos; "
					   "recarga 20 s.");
		case 4:
			return TEXT("Ve al cuadro SALIDA y confirma con [") + KeyOf(GameInstance, TEXT("Interact"))
				+ TEXT("]. Permanece dentro 10 s para asegurar el botin.");
		default:
			return FString();
	}
}

FString GetThreatCueText(int32 EnemyKind, int32 GuardianAttack)
{
	switch (EnemyKind)
	{
		case 1:
			return TEXT("[!] EMBESTIDA: apartate de la trayectoria");
		case 2:
			return TEXT("[X] PREPARA BOMBA: evita el circulo anunciado");
		case 3:
			return TEXT("[!] GOLPE: gana distancia");
		case 5:
			// The attack matters for this kind alone.
			return GuardianAttack != 0 ? FString(TEXT("[!] GUARDIAN: sal de la zona marcada"))
									   : FString(TEXT("[!] GUARDIAN: evita la trayectoria o busca cobertura"));
		default:
			return TEXT("[!] DISPARO: esquiva la trayectoria o busca cobertura");
	}
}
