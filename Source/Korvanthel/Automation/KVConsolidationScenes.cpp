// The consolidation check's route cases: the two route variants generated twice over 120 seeds and three height
// units, and the added cover of 36 real deployed scenes tested against every enemy capsule and objective box.

#include "Core/Array.h"
#include "Core/Map.h"
#include "Engine/Actor.h"
#include "Engine/CapsuleComponent.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/Automation/KVCheckFixture.h"
#include "Korvanthel/Automation/KVConsolidationCheck.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/World/KVGameMode.h"
#include "Korvanthel/World/KVRoute.h"

#include <iterator>
#include <set>

namespace
{
constexpr int32 LayoutSeedCount = 120;
// These are 0.75, 1 and 1.5 times the middle unit of 350.
constexpr float LayoutHeightUnits[] = {262.5f, 350.0f, 525.0f};
// Must equal one of the units above exactly, or nothing is inserted into Distinct and the layout
// case fails.
constexpr float DistinctnessHeightUnit = 350.0f; // seed 1 at this unit must differ between the variants
constexpr int32 MinChunks = 10;
constexpr int32 MaxChunks = 12;
constexpr int32 Variants[] = {1, 2};
constexpr int32 PriorityCount = 6;
constexpr int32 FamilyCount = 6;

int32 VariantSeedMask(int32 Variant)
{
	return Variant == 1 ? KVRoute::Variant1SeedMask : KVRoute::Variant2SeedMask;
}
} // namespace

namespace KVConsolidationTest
{
// Generates 120 x 2 x 3 = 720 pairs, each from the same inputs twice, and passes only if both
// routes of a pair agree. A fallback is no failure in itself: the two flags need only be equal.
void RecordVariantLayouts(AKVGameMode& Mode)
{
	bool bPairsHeld = true;
	std::set<FString> Distinct;
	for (int32 Seed = 1; Seed <= LayoutSeedCount; ++Seed)
	{
		for (const int32 Variant : Variants)
		{
			for (const float HeightUnit : LayoutHeightUnits)
			{
				// XOR with a fixed mask keeps the 120 seeds distinct within a variant, and all
				// three height units get the same route seed.
				const int32 RouteSeed = Seed ^ VariantSeedMask(Variant);
				bool bFirstFallback = false;
				bool bSecondFallback = false;
				const TArray<FKVChunk> First =
					GenerateRoute(RouteSeed, HeightUnit, bFirstFallback, KVRoute::MaxAttemptBudget);
				const TArray<FKVChunk> Second =
					GenerateRoute(RouteSeed, HeightUnit, bSecondFallback, KVRoute::MaxAttemptBudget);
				const FString Fingerprint = RouteFingerprint(First);
				bPairsHeld = bPairsHeld && First.Num() >= MinChunks && First.Num() <= MaxChunks
					&& Second.Num() >= MinChunks && Second.Num() <= MaxChunks && bFirstFallback == bSecondFallback
					&& Fingerprint.Equals(RouteFingerprint(Second), ESearchCase::IgnoreCase);
				if (Seed == 1 && HeightUnit == DistinctnessHeightUnit)
				{
					// Reached twice, once per variant, so a final size of 2 means the fingerprints
					// differ. Lower case matches the case-blind comparison above.
					Distinct.insert(Fingerprint.ToLower());
				}
			}
		}
	}
	Mode.RecordCase(TEXT("two_variant_layouts_720"), bPairsHeld && Distinct.size() == 2,
		TEXT("120 seeds x two variants x three scales: deterministic distinct layouts; physical navigation tested "
			 "separately"));
}

bool BoxesTouch(const FBox& A, const FBox& B)
{
	// Each axis needs both comparisons: X ranges 0..100 and 100..200 meet at 100 and count, while
	// 0..100 and 101..200 do not. An invalid box touches nothing.
	return A.IsValid() && B.IsValid() && A.Min.X <= B.Max.X && B.Min.X <= A.Max.X && A.Min.Y <= B.Max.Y
		&& B.Min.Y <= A.Max.Y && A.Min.Z <= B.Max.Z && B.Min.Z <= A.Max.Z;
}

// Adds to InOut without resetting it, so a hit in one scene keeps the whole scan failed, while
// Message keeps only the latest hit. The loops go on after a hit so that Covers stays a full
// count.
void ScanVariantCovers(const AKVGameMode& Mode, int32 Variant, int32 Priority, int32 BodyExtreme, FKVCoverScan& InOut)
{
	const FName CoverTag(AKVGameMode::VariantCoverTag);
	for (const AActor* Cover : Mode.Scenery)
	{
		if (!IsValid(Cover) || !Cover->ActorHasTag(CoverTag))
		{
			continue;
		}
		++InOut.Covers;
		const FBox CoverBox = Cover->GetComponentsBoundingBox(true);
		for (const AKVEnemy* Enemy : Mode.Enemies)
		{
			const UCapsuleComponent* Capsule = IsValid(Enemy) ? Enemy->GetCapsuleComponent() : nullptr;
			if (Capsule != nullptr && BoxesTouch(CoverBox, Capsule->GetBounds()))
			{
				InOut.bFailed = true;
				InOut.Message =
					FString::Printf(TEXT("Cover/enemy overlap variant=%d priority=%d scale=%d kind=%d at %s"), Variant,
						Priority, BodyExtreme, Enemy->State.Kind, *Enemy->GetActorLocation().ToString());
			}
		}
		for (const AKVProp* Prop : Mode.Props)
		{
			if (IsValid(Prop) && BoxesTouch(CoverBox, Prop->GetComponentsBoundingBox(true)))
			{
				InOut.bFailed = true;
				InOut.Message =
					FString::Printf(TEXT("Cover/objective overlap variant=%d priority=%d scale=%d kind=%d at %s"),
						Variant, Priority, BodyExtreme, Prop->State.Kind, *Prop->GetActorLocation().ToString());
			}
		}
	}
}

// Goes through 2 x 6 x 3 = 36 deployments and judges them together: one cover somewhere and six
// different objective families over the whole set are enough, not in each scene.
void RecordVariantCovers(AKVGameMode& Mode)
{
	UKVGameInstance* const Running = Mode.GetRunningGameInstance();
	FKVCoverScan Scan;
	std::set<int32> Families;
	if (Running == nullptr || Running->Profile.Get() == nullptr)
	{
		Scan.bFailed = true;
		Scan.Message = TEXT("No running profile");
	}
	else
	{
		const FKVLoadout KeptLoadout = Running->Profile->Loadout;
		const int32 KeptPriority = Running->PriorityObjectiveCycle;
		for (const int32 Variant : Variants)
		{
			for (int32 Priority = 0; Priority < PriorityCount; ++Priority)
			{
				for (int32 Body = 0; Body < static_cast<int32>(std::size(KVCheckFixture::BodyScales)); ++Body)
				{
					Running->Preferences.RouteVariant = Variant;
					Running->PriorityObjectiveCycle = Priority;
					Running->Profile->Loadout.ReferenceHeight = KVCheckFixture::BodyScales[Body].ReferenceHeight;
					Running->Profile->Loadout.ReferenceWidth = KVCheckFixture::BodyScales[Body].ReferenceWidth;
					// Seeds run from 73129 at priority 0 to 5 x 137 + 73129 = 73814 at priority 5,
					// the same for both variants and all three bodies. The preference, priority
					// and body size are set beforehand because the deploy must use them.
					if (!KVCheckFixture::SettleBuildAndDeploy(Mode, Priority * SceneSeedStep + SceneSeedBase))
					{
						Scan.bFailed = true;
						Scan.Message = FString::Printf(TEXT("Deploy rejected variant=%d priority=%d scale=%d: %s"),
							Variant, Priority, Body, *Running->Notice);
						// Skips the scan, which would otherwise look at whatever scenery the
						// refused deploy left standing.
						continue;
					}
					for (const FKVObjective& Objective : Running->Profile->Run.Objectives)
					{
						Families.insert(Objective.Family);
					}
					ScanVariantCovers(Mode, Variant, Priority, Body, Scan);
				}
			}
		}
		// The last expedition is settled before the kept loadout and priority go back.
		// RouteVariant is left at 2, so cases that need a variant set their own.
		if (Running->Profile->Run.Active)
		{
			(void)Running->ResolveRun(false, KVCheckFixture::LeftoverResolution);
		}
		Running->Profile->Loadout = KeptLoadout;
		Running->PriorityObjectiveCycle = KeptPriority;
	}
	const int32 FamiliesSeen = static_cast<int32>(Families.size());
	Mode.RecordCase(TEXT("variant_cover_clear_of_spawns_and_objectives"),
		!Scan.bFailed && Scan.Covers >= 1 && FamiliesSeen == FamilyCount,
		FString::Printf(TEXT("36 real scenes, valid priorities 0..5, three body extremes; covers=%d families=%d. %s"),
			Scan.Covers, FamiliesSeen,
			Scan.Message.IsEmpty() ? TEXT("All added cover clear of enemy capsules and objective bounds")
								   : *Scan.Message));
}
} // namespace KVConsolidationTest
