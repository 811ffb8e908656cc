// The objective readouts the HUD and the menu share, in a headless game deployed on seed 73129 whose first
// objective is rebuilt as each family in turn: the instruction line per family, the point the HUD marks, the
// height bands at their exact boundaries (relay and cargo judged 0.3 H lower), the guardian and extraction
// stages, training and an invalid contract, and the live Interact key. Expected texts are the readouts' own
// wording; family names are the catalogue's Spanish names.

#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/World/KVGameMode.h"

#include "Game/Support/KVGameModeFixture.h"

#include <cmath>
#include <string>

namespace
{
constexpr int32 Interact = 10; // index of "Interact" among the bindable actions

class FKVObjectiveReadoutTest : public FKVGameModeFixture
{
protected:
	void Deploy()
	{
		StartGameInBase();
		GameMode->ContractSeed = 73129;
		ASSERT_TRUE(GameMode->StartExpedition(false, -1));
	}

	// The first objective becomes Family, fresh, and the level is built again from the seeds for it.
	void MakeFirstObjective(int32 Family)
	{
		FKVRun& Run = Instance->Profile->Run;
		Run.Stage = 0;
		Run.Carrying = false;
		FKVObjective& Objective = Run.Objectives[0];
		Objective = FKVObjective();
		Objective.Family = Family;
		GameMode->BuildExpedition(false);
	}

	const AKVProp* FirstProp(int32 Kind, int32 Index = -1) const
	{
		for (const AKVProp* Prop : GameMode->Props)
		{
			if (Prop->State.Objective == 0 && Prop->State.Kind == Kind && (Index < 0 || Prop->State.Index == Index))
			{
				return Prop;
			}
		}
		return nullptr;
	}

	// The mech stood so that the target's judged height lies Units H above its feet, as the readout computes the
	// difference (feet = location - 0.5 H), nudged by whole ulps until the computed difference is at least the
	// asked one: a boundary case is then exactly on the boundary, not a rounding below it.
	void StandBelowTarget(double Units, double JudgedDrop)
	{
		const float H = GameMode->Robot->Stats.HeightUnit;
		const double TargetZ =
			GameMode->GetObjectiveTargetLocation().Z - static_cast<double>(static_cast<float>(JudgedDrop) * H);
		const double Wanted = static_cast<double>(static_cast<float>(Units) * H);
		FVector Location = GameMode->Robot->GetActorLocation();
		Location.Z = TargetZ - Wanted + 0.5 * H;
		while (TargetZ - (Location.Z - 0.5 * H) < Wanted)
		{
			Location.Z = std::nextafter(Location.Z, -1e300);
		}
		GameMode->Robot->TeleportTo(Location, GameMode->Robot->GetActorRotation());
	}
};

struct FFamilyRow
{
	int32 Family;
	const TCHAR* Head;   // "1/3 " + the family's name + " | "
	const TCHAR* Detail; // the start of the detail on a fresh objective
};

TEST_F(FKVObjectiveReadoutTest, EachFamilyNamesItselfAndExplainsWhatToDo)
{
	Deploy();
	const FFamilyRow Rows[] = {
		{0, TEXT("1/3 Destruccion | "), TEXT("acopladores 0/2 | nucleo bloqueado: destruye los acopladores")},
		{1, TEXT("1/3 Defensa | "), TEXT("oleada 1/3 | quedan ")},
		{2, TEXT("1/3 Control | "), TEXT("rele 1/2 | +0% | captura por presencia, no con interactuar")},
		{3, TEXT("1/3 Transporte | "), TEXT("busca la carga | [E] acoplar, despues transportala")},
		{4, TEXT("1/3 Exploracion | "), TEXT("0/3 senales registradas | busca las pistas de proximidad")},
		{5, TEXT("1/3 Supervivencia | "), TEXT("oleada 1/3 | quedan ")},
	};
	for (const FFamilyRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Family);
		MakeFirstObjective(Row.Family);
		const FString Line = GameMode->GetObjectiveInstruction();
		ASSERT_TRUE(Line.StartsWith(Row.Head, ESearchCase::CaseSensitive)) << Line.ToUtf8();
		const FString Detail = Line.Mid(FString(Row.Head).Len());
		EXPECT_TRUE(Detail.StartsWith(Row.Detail, ESearchCase::CaseSensitive)) << Line.ToUtf8();
		EXPECT_GT(Detail.Len(), 20);
	}
}

TEST_F(FKVObjectiveReadoutTest, TheMarkedPointFollowsTheFamilyAndItsProgress)
{
	Deploy();
	// Destruction and exploration: the objective's own point.
	for (const int32 Family : {0, 4})
	{
		MakeFirstObjective(Family);
		EXPECT_EQ(GameMode->GetObjectiveTargetLocation(), GameMode->GetObjectivePoint(0)) << Family;
	}
	// Transport: the cargo until it is coupled, then the delivery terminal.
	MakeFirstObjective(3);
	const AKVProp* Cargo = FirstProp(EKVPropKind::Cargo);
	const AKVProp* Delivery = FirstProp(EKVPropKind::Delivery);
	ASSERT_NE(Cargo, nullptr);
	ASSERT_NE(Delivery, nullptr);
	EXPECT_EQ(GameMode->GetObjectiveTargetLocation(), Cargo->GetActorLocation());
	Instance->Profile->Run.Carrying = true;
	EXPECT_EQ(GameMode->GetObjectiveTargetLocation(), Delivery->GetActorLocation());
	EXPECT_TRUE(GameMode->GetObjectiveInstruction().EndsWith(TEXT("carga ACOPLADA | [E] en terminal: entregar")));
	// Control: the relay of the current step.
	MakeFirstObjective(2);
	Instance->Profile->Run.Objectives[0].Step = 1;
	const AKVProp* SecondRelay = FirstProp(EKVPropKind::Relay, 1);
	ASSERT_NE(SecondRelay, nullptr);
	EXPECT_EQ(GameMode->GetObjectiveTargetLocation(), SecondRelay->GetActorLocation());
	// Survival's second wave sends a revision-2 build on to the connected sector; revision 1 stays.
	MakeFirstObjective(5);
	FKVRun& Run = Instance->Profile->Run;
	Run.Objectives[0].Wave = 1;
	Run.Loadout.BalanceRevision = 2;
	EXPECT_EQ(GameMode->GetObjectiveTargetLocation(), GameMode->GetSectorPoint(3, FVector()));
	EXPECT_TRUE(GameMode->GetObjectiveInstruction().EndsWith(TEXT(" | avanza al sector conectado")));
	Run.Loadout.BalanceRevision = 1;
	EXPECT_EQ(GameMode->GetObjectiveTargetLocation(), GameMode->GetObjectivePoint(0));
	// The guardian at sector 8, the extraction at sector 9.
	Run.Stage = 3;
	EXPECT_EQ(GameMode->GetObjectiveTargetLocation(), GameMode->GetSectorPoint(8, FVector()));
	Run.Stage = 4;
	EXPECT_EQ(GameMode->GetObjectiveTargetLocation(), GameMode->GetSectorPoint(9, FVector()));
}

struct FHeightRow
{
	int32 Family;
	double JudgedDrop; // H the readout lowers this family's target by
	double Units;      // judged height above the feet
	const TCHAR* Expected;
};

TEST_F(FKVObjectiveReadoutTest, HeightBandsTurnAtExactlySixTenthsOfH)
{
	Deploy();
	const FHeightRow Rows[] = {
		{0, 0.0, 0.59, TEXT("MISMA COTA")},
		{0, 0.0, 0.6, TEXT("ARRIBA 0.6 H")},
		{0, 0.0, -0.59, TEXT("MISMA COTA")},
		{0, 0.0, -2.0, TEXT("ABAJO 2.0 H")},
		// Relay and cargo are judged 0.3 H below their props: 0.6 H judged is 0.9 H to the prop itself.
		{2, 0.3, 0.6, TEXT("ARRIBA 0.6 H")},
		{2, 0.3, 0.59, TEXT("MISMA COTA")},
		{3, 0.3, 0.6, TEXT("ARRIBA 0.6 H")},
		{3, 0.3, 0.0, TEXT("MISMA COTA")},
	};
	for (const FHeightRow& Row : Rows)
	{
		SCOPED_TRACE(testing::Message() << "family " << Row.Family << " at " << Row.Units);
		MakeFirstObjective(Row.Family);
		StandBelowTarget(Row.Units, Row.JudgedDrop);
		EXPECT_EQ(GameMode->GetHeightReadout().ToUtf8(), FString(Row.Expected).ToUtf8());
	}
	// A relay 1.0 H above the feet reads 0.7 H: judged by the prop's own height it would read 1.0 H.
	MakeFirstObjective(2);
	StandBelowTarget(1.0, 0.0);
	EXPECT_EQ(GameMode->GetHeightReadout().ToUtf8(), "ARRIBA 0.7 H");
}

TEST_F(FKVObjectiveReadoutTest, StagesTrainingAndBrokenContractsHaveTheirOwnLines)
{
	Deploy();
	FKVRun& Run = Instance->Profile->Run;
	Run.Stage = 3;
	EXPECT_EQ(GameMode->GetObjectiveInstruction(),
		FString(TEXT("4/4 GUARDIAN | esquiva los avisos, golpea durante su exposicion")));
	Run.Stage = 4;
	EXPECT_EQ(GameMode->GetObjectiveInstruction(),
		FString(TEXT("SALIDA [E] | aun debes confirmar la extraccion para asegurar el botin")));
	GameMode->bExtracting = true;
	GameMode->ExtractionSeconds = 3.0f;
	EXPECT_EQ(GameMode->GetObjectiveInstruction(),
		FString(TEXT("EXTRACCION | quedan 7.0 s | mantente dentro, puedes combatir")));
	GameMode->ExtractionSeconds = 12.0f;
	EXPECT_EQ(GameMode->GetObjectiveInstruction(),
		FString(TEXT("EXTRACCION | quedan 0.0 s | mantente dentro, puedes combatir")));
	GameMode->bExtracting = false;

	Run.Stage = 0;
	Run.Lab = true;
	Run.TrialScene = 1;
	EXPECT_EQ(GameMode->GetObjectiveInstruction(),
		FString(TEXT("ENSAYO FIJO 2/3 | SIN RECOMPENSAS | ESC: repetir o volver a base")));
	Run.Lab = false;
	Run.TrialScene = -1;

	Run.Objectives.Empty();
	EXPECT_EQ(GameMode->GetObjectiveInstruction(),
		FString(TEXT("Contrato invalido: vuelve a la base sin modificar tu perfil.")));
	EXPECT_EQ(GameMode->GetObjectiveTargetLocation(), GameMode->Robot->GetActorLocation());
}

TEST_F(FKVObjectiveReadoutTest, TheInteractKeyIsTheLiveBinding)
{
	Deploy();
	MakeFirstObjective(3);
	ASSERT_TRUE(Instance->RebindAction(Interact, EKeys::K));
	EXPECT_TRUE(
		GameMode->GetObjectiveInstruction().EndsWith(TEXT("busca la carga | [K] acoplar, despues transportala")))
		<< GameMode->GetObjectiveInstruction().ToUtf8();
	Instance->Profile->Run.Stage = 4;
	EXPECT_TRUE(GameMode->GetObjectiveInstruction().StartsWith(TEXT("SALIDA [K] |")));
}
} // namespace
