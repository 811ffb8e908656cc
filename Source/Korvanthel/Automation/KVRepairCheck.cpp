#include "Korvanthel/World/KVGameMode.h"

#include "Core/CommandLine.h"
#include "Core/Parse.h"
#include "Engine/GameEngine.h"
#include "Engine/World.h"

#include "Korvanthel/Automation/KVCheckPlaceholder.h"

namespace
{
constexpr float StartAfterSeconds = 0.5f;
constexpr const TCHAR* RepairCaseOption = TEXT("KRVLRepairCase=");
constexpr const TCHAR* NavigationGroup = TEXT("navigation");
} // namespace

void AKVGameMode::RunRepairTest(float DeltaSeconds)
{
	FString Group;
	const bool bNavigation = FParse::Value(FCommandLine::Get(), RepairCaseOption, Group)
		&& Group.Equals(NavigationGroup, ESearchCase::IgnoreCase);
	if (!bNavigation)
	{
		RunCheckPlaceholder(*this, TEXT("-KRVLRepairTest"), KVCheckPlaceholder::OneStepPhase);
		return;
	}
	const UWorld* const World = GetWorld();
	const UGameEngine* const Engine = World != nullptr ? World->GetEngine() : nullptr;
	TestClock += Engine != nullptr ? static_cast<float>(Engine->GetAppDeltaSeconds()) : 0.0f;
	if (TestPhase != 0 || TestClock < StartAfterSeconds)
	{
		return;
	}
	TestPhase = 1;
	RunNavigationRepairCase();
}
