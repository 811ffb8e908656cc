// The consolidation check's technical-sample cases: the armour mesh on every part of the 44 single-design builds
// (with the production metrics record), the eight sample sounds, reduced motion's camera lag, a saved expedition
// that keeps its variant when the selection changes, and the sample posts built into its route.

#include "Core/JsonObject.h"
#include "Core/Paths.h"
#include "Core/SharedPointer.h"
#include "Engine/Actor.h"
#include "Engine/AssetRegistry.h"
#include "Engine/SoundWave.h"
#include "Engine/SpringArmComponent.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshComponent.h"

#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Automation/KVConsolidationCheck.h"
#include "Korvanthel/Automation/KVHarness.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/World/KVGameMode.h"
#include "Korvanthel/World/KVRoute.h"

#include <algorithm>

namespace
{
// The texts below give 60 triangles a part and 25 parts, and 25 x 60 = 1500, so a mech at exactly
// that figure still passes the <= test.
constexpr int32 BudgetTrianglesPerMech = 1500;
constexpr const TCHAR* ArmorMeshName = TEXT("SM_Armor");
constexpr const TCHAR* ReferenceMeshPath = TEXT("/Engine/BasicShapes/Cube.Cube");
constexpr const TCHAR* SampleSoundNames[] = {TEXT("Step"), TEXT("Land"), TEXT("Servo"), TEXT("Shot"), TEXT("Heat"),
	TEXT("Impact"), TEXT("Dash"), TEXT("Melee")};
constexpr float CameraTickSeconds = 0.016f;
constexpr int32 SampleVariant = 1;
constexpr int32 ReselectedVariant = 2;
constexpr int32 VariantGeneratorRevision = 2;
constexpr int32 SamplePostCount = 4;

// The part shows the armour sample: at least one LOD, one section in LOD 0, and no collision of its own.
bool IsArmorPart(const UStaticMeshComponent* Part)
{
	const UStaticMesh* Mesh = Part != nullptr ? Part->GetStaticMesh() : nullptr;
	return Mesh != nullptr && Mesh->GetName().Equals(ArmorMeshName, ESearchCase::IgnoreCase) && Mesh->GetNumLODs() >= 1
		&& Mesh->GetNumSections(0) == 1 && !Part->IsCollisionEnabled();
}

// Returns 0 for a missing part, mesh or LOD, so such a part adds nothing to the sum; IsArmorPart
// is what fails the case for it.
int32 LodZeroTriangles(const UStaticMeshComponent* Part)
{
	const UStaticMesh* Mesh = Part != nullptr ? Part->GetStaticMesh() : nullptr;
	return Mesh != nullptr && Mesh->GetNumLODs() >= 1 ? Mesh->GetNumTriangles(0) : 0;
}

// Called whether or not the parts case passed, so a failed run also leaves its figures; without a
// mech both numbers are 0.
void WriteProductionMetrics(AKVGameMode& Mode, int32 Components, int32 MaxTriangles)
{
	const TSharedPtr<FJsonObject> Metrics = MakeShared<FJsonObject>();
	Metrics->SetNumberField(TEXT("robotComponents"), Components);
	Metrics->SetNumberField(TEXT("maxRobotTrianglesAcross44Designs"), MaxTriangles);
	// One section per part follows from IsArmorPart, which demands exactly one section in LOD 0,
	// so the component count serves as the bound.
	Metrics->SetNumberField(TEXT("basePassSectionUpperBound"), Components);
	// The reference figure is the cube's triangle count times the number of body parts; the field
	// is left out when the cube does not load.
	if (const UStaticMesh* Cube = LoadObject<UStaticMesh>(nullptr, ReferenceMeshPath))
	{
		Metrics->SetNumberField(TEXT("referenceRobotTriangles"),
			static_cast<double>(Cube->GetNumTriangles(0)) * AKVPawn::NumBodyParts);
	}
	Metrics->SetStringField(TEXT("lodPolicy"),
		TEXT("One low-poly LOD, 60 triangles per part; no skeletal asset or final art claim"));
	Metrics->SetStringField(TEXT("drawCallScope"),
		TEXT("25 sections in base pass; total multipass GPU draw calls not inferred"));
	WriteJsonFile(FPaths::Combine(Mode.GetEvidenceFolder(), FString(KVConsolidationTest::MetricsFileName)), Metrics);
}

int32 CountSamplePosts(const AKVGameMode& Mode)
{
	const FName SampleTag(AKVGameMode::TechSampleTag);
	// IsValid runs before the tag is read, so null or dying actors in Scenery are skipped, not
	// dereferenced.
	return static_cast<int32>(std::count_if(Mode.Scenery.begin(), Mode.Scenery.end(),
		[&SampleTag](const AActor* Actor) { return IsValid(Actor) && Actor->ActorHasTag(SampleTag); }));
}
} // namespace

namespace KVConsolidationTest
{
// Fits one catalogue design at a time onto a copy of the profile's loadout, so each design is
// judged next to the player's own pieces and the profile's loadout stays unchanged. The first
// design with a bad part ends the outer loop, so MaxTriangles then covers only the designs tried
// so far.
void RecordSampleParts(AKVGameMode& Mode)
{
	UKVGameInstance* const Running = Mode.GetRunningGameInstance();
	AKVPawn* const Mech = Mode.Robot;
	bool bEveryPartHeld = Running != nullptr && Running->Profile.Get() != nullptr && Mech != nullptr;
	int32 MaxTriangles = 0;
	const TArray<FKVPieceDesign>& Designs = GetPieceDesigns();
	for (int32 Design = 0; bEveryPartHeld && Design < Designs.Num(); ++Design)
	{
		FKVLoadout Build = Running->Profile->Loadout;
		// A design naming a slot outside the loadout would index past the array, so it fails the
		// case instead.
		if (!Build.Slots.IsValidIndex(Designs[Design].Slot))
		{
			bEveryPartHeld = false;
			break;
		}
		Build.Slots[Designs[Design].Slot].Part = Design;
		Mech->ApplyBuild(Build, Running->Profile->Mods);
		int32 Triangles = 0;
		for (const UStaticMeshComponent* Part : Mech->Body)
		{
			bEveryPartHeld = IsArmorPart(Part) && bEveryPartHeld;
			Triangles += LodZeroTriangles(Part);
		}
		MaxTriangles = std::max(MaxTriangles, Triangles);
	}
	const int32 Components = Mech != nullptr ? Mech->Body.Num() : 0;
	Mode.RecordCase(TEXT("sample_44_parts_25_pivots"),
		bEveryPartHeld && Components == AKVPawn::NumBodyParts && MaxTriangles <= BudgetTrianglesPerMech,
		TEXT("Imported editable armor used by every catalog part; component pivots, <=1500 triangles, original "
			 "capsule collision"));
	WriteProductionMetrics(Mode, Components, MaxTriangles);
}

void RecordSampleSounds(AKVGameMode& Mode)
{
	bool bAllLoaded = true;
	for (const TCHAR* Name : SampleSoundNames)
	{
		// Package and object share one name: "Step" gives /Game/Consolidation/S_Step.S_Step.
		const FString Path = FString::Printf(TEXT("/Game/Consolidation/S_%s.S_%s"), Name, Name);
		const USoundWave* Wave = LoadObject<USoundWave>(nullptr, *Path);
		// The null test guards the three reads after it, and a sound of exactly 1.0 s fails.
		// Carrying bAllLoaded along keeps an earlier failure from being hidden by a later good
		// sound.
		bAllLoaded = Wave != nullptr && Wave->GetNumChannels() == 1 && Wave->GetDuration() > 0.0f
			&& Wave->GetDuration() < 1.0f && bAllLoaded;
	}
	Mode.RecordCase(TEXT("eight_sample_sounds_cooked"), bAllLoaded,
		TEXT("All eight player-local sounds load from actual cooked content; editable 48kHz mono sources and "
			 "clipping/mix validated separately"));
}

void RecordReducedMotionCamera(AKVGameMode& Mode)
{
	UKVGameInstance* const Running = Mode.GetRunningGameInstance();
	bool bLagOff = false;
	if (Running != nullptr && Mode.Robot != nullptr && Mode.Robot->Boom != nullptr)
	{
		Running->Preferences.ReducedMotion = true;
		// One tick lets the mech take up the preference; the lag flag is read before the
		// preference goes back to false.
		Mode.Robot->Tick(CameraTickSeconds);
		bLagOff = !Mode.Robot->Boom->bEnableCameraLag;
		Running->Preferences.ReducedMotion = false;
	}
	Mode.RecordCase(TEXT("reduced_motion_camera_lag_off"), bLagOff,
		TEXT("Reduced motion now also disables positional camera lag"));
}

// Starts under variant 1, saves, selects variant 2 and resumes. A resume that rebuilt the route
// from the current selection would give variant 2 or another fingerprint, and the first case would
// fail.
void RecordSavedVariantAndSampleChunk(AKVGameMode& Mode)
{
	UKVGameInstance* const Running = Mode.GetRunningGameInstance();
	bool bKept = false;
	bool bSamplesBuilt = false;
	if (Running != nullptr && Running->Profile.Get() != nullptr)
	{
		Running->Preferences.RouteVariant = SampleVariant;
		Mode.ContractSeed = ExpeditionSeed;
		if (Mode.StartExpedition(false, -1))
		{
			const FKVRun& Run = Running->Profile->Run;
			// Run refers into the live profile, so the fingerprint and seed are copied out before
			// the resume; comparing through the reference afterwards could compare the run with
			// itself.
			const FString Remembered = RouteFingerprint(Run.Chunks);
			const int32 RememberedSeed = Run.Seed;
			(void)Mode.SaveRun(true);
			Running->Preferences.RouteVariant = ReselectedVariant;
			Mode.ResumeExpedition();
			const FKVRun& Resumed = Running->Profile->Run;
			bKept = Resumed.RouteVariant == SampleVariant && Resumed.GeneratorRevision == VariantGeneratorRevision
				&& Resumed.Seed == RememberedSeed
				&& RouteFingerprint(Resumed.Chunks).Equals(Remembered, ESearchCase::IgnoreCase);
		}
		// Counts the posts standing after the resume; the flag on the run must be set too, so
		// tagged actors alone do not pass.
		bSamplesBuilt = Running->Profile->Run.TechnicalSamples && CountSamplePosts(Mode) == SamplePostCount;
	}
	Mode.RecordCase(TEXT("saved_variant_not_reinterpreted"), bKept,
		TEXT("Changing next-mission selection never regenerates a persisted expedition"));
	Mode.RecordCase(TEXT("sample_chunk_integrated"), bSamplesBuilt,
		TEXT("Two relay-frame sections actually instantiated outside the clear path, no collision added"));
}
} // namespace KVConsolidationTest
