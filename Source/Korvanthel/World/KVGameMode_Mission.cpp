#include "Korvanthel/World/KVGameMode.h"

#include "Core/Assert.h"
#include "Core/MathUtility.h"
#include "Engine/PlayerController.h"
#include "Engine/World.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Persistence/KVGameInstance.h"

namespace
{
constexpr int32 HazardCold = 1;
constexpr int32 HazardMud = 2;
constexpr float ColdAccelerationLoss = 0.1f; // before the cold-acceleration protection
constexpr float MudAccelerationShare = 0.85f;
constexpr int32 ColdAccelerationProtection = 0;
constexpr float ColdMeleeLoss = 0.2f; // seconds added before the cold-melee protection
constexpr int32 ColdMeleeProtection = 1;

// The player's mech: the pawn of the first player controller when it is the game's.
const AKVPawn* FindMech(const UWorld* World)
{
	const APlayerController* Player = World != nullptr ? World->GetFirstPlayerController() : nullptr;
	return Player != nullptr ? Cast<AKVPawn>(Player->GetPawn()) : nullptr;
}
} // namespace

void AKVGameMode::FailExpedition(const FString& Message) {}

float AKVGameMode::GetHazardAccelerationFactor() const
{
	if (bInBase)
	{
		return 1.0f;
	}
	const UKVGameInstance* GI = Cast<UKVGameInstance>(GetGameInstance());
	const int32 Hazards = GI != nullptr && GI->Profile != nullptr ? GI->Profile->Run.Hazards : 0;
	const AKVPawn* Mech = Robot != nullptr ? Robot : FindMech(GetWorld());
	const float ColdProtection = Mech != nullptr ? Mech->Stats.Protections[ColdAccelerationProtection] : 0.0f;
	float Factor = 1.0f;
	if ((Hazards & HazardCold) != 0)
	{
		Factor = 1.0f - (1.0f - ColdProtection) * ColdAccelerationLoss;
	}
	if ((Hazards & HazardMud) != 0)
	{
		Factor *= MudAccelerationShare;
	}
	return Factor;
}

float AKVGameMode::GetMeleeCooldown() const
{
	const UKVGameInstance* GI = Cast<UKVGameInstance>(GetGameInstance());
	const int32 Hazards = GI != nullptr && GI->Profile != nullptr ? GI->Profile->Run.Hazards : 0;
	if (bInBase || (Hazards & HazardCold) == 0)
	{
		return 1.0f;
	}
	const AKVPawn* Mech = Robot != nullptr ? Robot : FindMech(GetWorld());
	const float MeleeProtection = Mech != nullptr ? Mech->Stats.Protections[ColdMeleeProtection] : 0.0f;
	return 1.0f + (1.0f - MeleeProtection) * ColdMeleeLoss;
}

bool AKVGameMode::IsEnemyActive(const AKVEnemy* Enemy) const
{
	return IsInExpedition() && Enemy != nullptr && !Enemy->State.Dead;
}

void AKVGameMode::SetStatusMessage(const FString& Text, float Seconds)
{
	StatusText = Text;
	StatusSeconds = Seconds;
}

void AKVGameMode::AddPendingMaterials(const TArray<int32>& Bundle)
{
	if (GI == nullptr || GI->Profile == nullptr)
	{
		return;
	}
	FKVRun& Run = GI->Profile->Run;
	if (!Run.Active || Run.Lab)
	{
		return;
	}
	const int32 Count = FMath::Min(FMath::Min(6, Bundle.Num()), Run.Loot.Num());
	for (int32 Index = 0; Index < Count; ++Index)
	{
		Run.Loot[Index] += Bundle[Index];
	}
}

bool AKVGameMode::IsInExpedition() const
{
	return !bInBase && GI != nullptr && GI->Profile != nullptr && GI->Profile->Run.Active && PendingFailure.IsEmpty();
}

void AKVGameMode::BeginImpact()
{
	++ImpactDepth;
}

void AKVGameMode::EndImpact()
{
	check(ImpactDepth > 0);
	--ImpactDepth;
}

bool AKVGameMode::SaveRun(bool bCritical)
{
	(void)bCritical;
	return false;
}

void AKVGameMode::CompleteObjective(int32 ObjectiveIndex)
{
	(void)ObjectiveIndex;
}
