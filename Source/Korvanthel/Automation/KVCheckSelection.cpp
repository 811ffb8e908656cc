/*
 * Turns the command line into row numbers of one shared table. MakeCheckTable fixes the rows and
 * their order, GetCheckTable keeps the single copy, and FromCommandLine searches it once for each
 * of groups A, C, D and E, while group B has one switch and becomes the bLive flag. The numbers
 * are positions in that table, so moving a row can change both which check wins and what a stored
 * number means.
 */
#include "Korvanthel/Automation/KVCheckSelection.h"

#include "Core/Parse.h"

#include "Korvanthel/World/KVGameMode.h"

namespace
{
constexpr const TCHAR* LiveSwitch = TEXT("KRVLLiveExpedition");

// The switches whose checks must go on while the menu holds the game paused (with or without automation).
constexpr const TCHAR* PausedTickSwitches[] = {TEXT("KRVLActivePersistenceTest"), TEXT("KRVLEnduranceTest"),
	TEXT("KRVLSettingsTest"), TEXT("KRVLClarityTest")};

// Order inside a group is precedence: with both -KRVLLoreTest (row 3) and -KRVLReportCache (row 1)
// given, RowA becomes 1.
TArray<FKVCheckRoute> MakeCheckTable()
{
	using namespace EKVCheckGroup;
	TArray<FKVCheckRoute> Table;
	Table.Add({TEXT("KRVLFirstExpedition"), A, &AKVGameMode::RunFirstExpeditionTest});
	Table.Add({TEXT("KRVLReportCache"), A, &AKVGameMode::RunReportCacheTest});
	Table.Add({TEXT("KRVLPreferenceReliability"), A, &AKVGameMode::RunPreferenceReliabilityTest});
	Table.Add({TEXT("KRVLLoreTest"), A, &AKVGameMode::RunLoreTest});
	Table.Add({TEXT("KRVLConsolidationTest"), A, &AKVGameMode::RunConsolidationTest});
	Table.Add({LiveSwitch, B, &AKVGameMode::RunLiveExpeditionTest});
	Table.Add({TEXT("KRVLActivePersistenceTest"), C, &AKVGameMode::RunActivePersistenceTest});
	Table.Add({TEXT("KRVLEnduranceTest"), C, &AKVGameMode::RunEnduranceTest});
	Table.Add({TEXT("KRVLClarityTest"), C, &AKVGameMode::RunClarityTest});
	Table.Add({TEXT("KRVLRepairTest"), C, &AKVGameMode::RunRepairTest});
	Table.Add({TEXT("KRVLEnemyTest"), D, &AKVGameMode::RunEnemyTest});
	Table.Add({TEXT("KRVLTraversalTest"), D, &AKVGameMode::RunTraversalTest});
	Table.Add({TEXT("KRVLWeaponTimingTest"), D, &AKVGameMode::RunWeaponTimingTest});
	Table.Add({TEXT("KRVLTransactionTest"), E, &AKVGameMode::RunTransactionTest});
	Table.Add({TEXT("KRVLExpeditionTest"), E, &AKVGameMode::RunExpeditionTest});
	Table.Add({TEXT("KRVLMovementTest"), E, &AKVGameMode::RunMovementTest});
	Table.Add({TEXT("KRVLStateValidation"), E, &AKVGameMode::RunStateValidationTest});
	Table.Add({TEXT("KRVLReadoutTest"), E, &AKVGameMode::RunReadoutTest});
	Table.Add({TEXT("KRVLSpatialTest"), E, &AKVGameMode::RunSpatialTest});
	Table.Add({TEXT("KRVLSettingsTest"), E, &AKVGameMode::RunSettingsTest});
	Table.Add({TEXT("KRVLRobustness"), E, &AKVGameMode::RunRobustnessSuite});
	// Must stay last, because GetDefaultRunRow takes the final row: 22 rows give index 21. Its
	// null switch cannot match, so RowE stays NoCheck when no group E switch is given.
	Table.Add({nullptr, E, &AKVGameMode::RunDefaultAutomation});
	return Table;
}

// The first row of Group whose switch is on the command line, or NoCheck.
int32 FindFirstPresent(const TCHAR* CommandLine, int32 Group)
{
	const TArray<FKVCheckRoute>& Table = KVCheckSelection::GetCheckTable();
	for (int32 Row = 0; Row < Table.Num(); ++Row)
	{
		// The null test comes before Param so that the default run's row, which is also in group
		// E, is passed over.
		if (Table[Row].Group == Group && Table[Row].Switch != nullptr && FParse::Param(CommandLine, Table[Row].Switch))
		{
			return Row;
		}
	}
	return KVCheckSelection::NoCheck;
}
} // namespace

const TArray<FKVCheckRoute>& KVCheckSelection::GetCheckTable()
{
	static const TArray<FKVCheckRoute> Table = MakeCheckTable();
	return Table;
}

int32 KVCheckSelection::GetDefaultRunRow()
{
	return GetCheckTable().Num() - 1;
}

FKVCheckSelection FKVCheckSelection::FromCommandLine(const TCHAR* CommandLine, bool bInAutomation)
{
	FKVCheckSelection Selection;
	Selection.bAutomation = bInAutomation;
	Selection.bLive = FParse::Param(CommandLine, LiveSwitch);
	Selection.RowA = FindFirstPresent(CommandLine, EKVCheckGroup::A);
	Selection.RowC = FindFirstPresent(CommandLine, EKVCheckGroup::C);
	Selection.RowD = FindFirstPresent(CommandLine, EKVCheckGroup::D);
	Selection.RowE = FindFirstPresent(CommandLine, EKVCheckGroup::E);
	for (const TCHAR* Switch : PausedTickSwitches)
	{
		Selection.bTickWhilePaused = Selection.bTickWhilePaused || FParse::Param(CommandLine, Switch);
	}
	// The live switch keeps the tick going in a pause only under automation, whereas the four
	// switches above do so even when bInAutomation is false.
	Selection.bTickWhilePaused = Selection.bTickWhilePaused || (bInAutomation && Selection.bLive);
	return Selection;
}
