// The arc case of the repair check (-KRVLRepairCase=arc), one phase per process on one profile folder, named by
// -KRVLArcPhase= (compared ignoring case): "prepare" saves an enemy's arcing bomb in mid-flight and writes the
// receipt "arc-expected.json"; "resume" restores it in a new process, lands it exactly once and saves; any other
// value reopens once more and finds neither a replay nor an inventory change. Every phase freezes the checkpoint
// actors first, records its cases in "arc-" + phase + ".json" and asks to quit.

#include "Core/CommandLine.h"
#include "Core/MathUtility.h"
#include "Core/Parse.h"
#include "Core/Paths.h"
#include "Core/SharedPointer.h"
#include "Engine/GameEngine.h"
#include "Engine/World.h"
#include "Movement/CharacterMovementComponent.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProjectile.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/Automation/KVCheckFixture.h"
#include "Korvanthel/Automation/KVHarness.h"
#include "Korvanthel/Automation/KVRepairCheck.h"
#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/World/KVGameMode.h"

#include <cmath>
#include <cstdio>

namespace
{
constexpr const TCHAR* PhaseOption = TEXT("KRVLArcPhase=");
constexpr const TCHAR* ReceiptFileName = TEXT("arc-expected.json");
constexpr float FrozenCooldownSeconds = 120.0f;
constexpr int32 BomberKind = 2;
// Distances ending in H are multiples of the height unit: with H = 200 the bomber stands 400 from
// the mech.
constexpr float BomberDistanceH = 2.0f;
constexpr float BombDamage = 10.0f;
constexpr float BombRadiusH = 0.5f;
constexpr float FirstFlightTickSeconds = 0.1f;
constexpr float LandingTickSeconds = 1.0f / 60.0f;
// A bound on the landing loop: 240 ticks of 1/60 s are 4 s of flight, after which a bomb that has
// not landed fails its case instead of looping on.
constexpr int32 MaxLandingTicks = 240;
constexpr double FlightTolerance = 0.00001;
// Looser than the flight tolerance because vectors travel through the receipt as rounded text,
// while the flight time is stored as a number.
constexpr double VectorTolerance = 0.01;
constexpr double HealthTolerance = 0.01;
constexpr float FullHealth = 100.0f;

// The receipt's vector text (FVector::ToString) read back; false for any other text.
bool ParseVectorText(const FString& Text, FVector& OutValue)
{
	double X = 0.0;
	double Y = 0.0;
	double Z = 0.0;
	char Rest = 0;
	const std::string Utf8 = Text.ToUtf8();
	// The trailing %c detects leftover text. "X=1.000 Y=2.000 Z=3.000" converts three values and
	// passes; the same text followed by "abc" converts four, and one without Z converts two, so
	// both are refused with OutValue untouched.
	if (std::sscanf(Utf8.c_str(), "X=%lf Y=%lf Z=%lf%c", &X, &Y, &Z, &Rest) != 3)
	{
		return false;
	}
	OutValue = FVector(X, Y, Z);
	return true;
}

// The checkpoint frozen: the mech stopped with its movement tick off, every live enemy idle (cooldown 120 s) with
// its actor and movement ticks off, every prop's and projectile's actor tick off.
void FreezeCheckpointActors(AKVGameMode& Mode)
{
	// For the mech only the movement component is stopped; its actor tick is left as it was.
	if (AKVPawn* const Mech = Mode.Robot)
	{
		if (UCharacterMovementComponent* const Movement = Mech->GetCharacterMovement())
		{
			Movement->StopMovementImmediately();
			Movement->SetComponentTickEnabled(false);
		}
	}
	for (AKVEnemy* const Enemy : Mode.Enemies)
	{
		if (!IsValid(Enemy))
		{
			continue;
		}
		Enemy->State.Cooldown = FrozenCooldownSeconds;
		Enemy->SetActorTickEnabled(false);
		if (UCharacterMovementComponent* const Movement = Enemy->GetCharacterMovement())
		{
			Movement->SetComponentTickEnabled(false);
		}
	}
	for (AKVProp* const Prop : Mode.Props)
	{
		if (IsValid(Prop))
		{
			Prop->SetActorTickEnabled(false);
		}
	}
	// With their own ticks off, projectiles advance only through the explicit Tick calls in this
	// case, so the flight time does not depend on frame rate.
	for (AKVProjectile* const Shot : Mode.Shots)
	{
		if (IsValid(Shot))
		{
			Shot->SetActorTickEnabled(false);
		}
	}
}

// Looks the shot up by its saved id, since its place in the list need not survive a reload.
// Returns null when no valid projectile carries the id.
AKVProjectile* FindLiveShot(const AKVGameMode& Mode, int32 Id)
{
	for (AKVProjectile* const Shot : Mode.Shots)
	{
		if (IsValid(Shot) && Shot->State.Id == Id)
		{
			return Shot;
		}
	}
	return nullptr;
}

// What the receipt promises, read back.
struct FArcReceipt
{
	int32 Id = 0;
	double Flight = 0.0;
	FVector Location;
	FVector Velocity;
	FVector Acceleration;
	// The text from InventoryFingerprint, compared as a whole, so a change anywhere in what it
	// covers shows without saying where.
	FString Inventory;
	// The run's id counter at the checkpoint; a higher value later means that something new was
	// given an id.
	int32 NextId = 0;
	// Health the mech should have left after the impact, not the size of the hit.
	double ExpectedHealth = 0.0;
	// The run's total DamageTaken after the impact, including damage from before the bomb.
	double ExpectedDamage = 0.0;
	bool bVectors = false; // the three vector texts parsed
};

// Missing numbers stay 0 and a missing inventory stays empty; nothing is reported here. Only the
// vectors carry a flag, which RunResume tests, and the other values are judged by the comparisons
// that use them.
FArcReceipt DecodeReceipt(const FJsonObject& Json)
{
	FArcReceipt Receipt;
	double Number = 0.0;
	Receipt.Id = Json.TryGetNumberField(TEXT("id"), Number) ? static_cast<int32>(Number) : 0;
	(void)Json.TryGetNumberField(TEXT("flight"), Receipt.Flight);
	FString Location;
	FString Velocity;
	FString Acceleration;
	Receipt.bVectors = Json.TryGetStringField(TEXT("location"), Location)
		&& Json.TryGetStringField(TEXT("velocity"), Velocity)
		&& Json.TryGetStringField(TEXT("acceleration"), Acceleration) && ParseVectorText(Location, Receipt.Location)
		&& ParseVectorText(Velocity, Receipt.Velocity) && ParseVectorText(Acceleration, Receipt.Acceleration);
	(void)Json.TryGetStringField(TEXT("inventory"), Receipt.Inventory);
	Receipt.NextId = Json.TryGetNumberField(TEXT("next_id"), Number) ? static_cast<int32>(Number) : 0;
	(void)Json.TryGetNumberField(TEXT("expected_health"), Receipt.ExpectedHealth);
	(void)Json.TryGetNumberField(TEXT("expected_damage"), Receipt.ExpectedDamage);
	return Receipt;
}

// Checks the live mech and the run's total together, so a second impact shows on both sides. If
// the bomb takes 10 from 100, the receipt expects health 90 and damage 10; a replay would give 80
// and 20.
bool HealthAndDamageMatch(const AKVGameMode& Mode, const FKVRun& Run, const FArcReceipt& Receipt)
{
	return Mode.Robot != nullptr && std::fabs(Mode.Robot->State.Health - Receipt.ExpectedHealth) <= HealthTolerance
		&& std::fabs(Run.DamageTaken - Receipt.ExpectedDamage) <= HealthTolerance;
}

// Deploys, freezes the world, spawns one bomber, launches its bomb, advances it by a single step
// and saves. The receipt is then written from the live objects, so that later processes compare
// against what was true at this checkpoint.
void RunPrepare(AKVGameMode& Mode, UKVGameInstance& Running, const FString& Phase)
{
	const bool bStarted = KVCheckFixture::SettleBuildAndDeploy(Mode, KVRepairTest::FixtureSeed);
	// Runs before the bomber and bomb exist, which is why both have their ticks switched off
	// separately below.
	FreezeCheckpointActors(Mode);
	AKVPawn* const Mech = Mode.Robot;
	FKVRun& Run = Running.Profile->Run;
	const float H = Mode.GetHeightUnit();

	FKVEnemyState Record;
	Record.Id = Run.NextId++;
	Record.Kind = BomberKind;
	Record.Room = 0;
	Record.Health = GetEnemyMaxHealth(BomberKind);
	Record.Cooldown = FrozenCooldownSeconds;
	Record.Location = Mech->GetActorLocation() + FVector(BomberDistanceH * H, 0.0, 0.0);
	AKVEnemy* const Bomber = Mode.SpawnEnemy(Record);
	AKVProjectile* Bomb = nullptr;
	if (Bomber != nullptr)
	{
		Bomber->SetActorTickEnabled(false);
		if (UCharacterMovementComponent* const Movement = Bomber->GetCharacterMovement())
		{
			Movement->SetComponentTickEnabled(false);
		}
		// The count before the launch is what tells a newly added bomb from a projectile that was
		// already listed.
		const int32 ShotsBefore = Mode.Shots.Num();
		Bomber->LaunchArcBomb(Mech->GetActorLocation(), BombDamage, BombRadiusH * H);
		// The bomb is the entry the launch appended; without one the case below fails and names it.
		if (Mode.Shots.Num() > ShotsBefore && IsValid(Mode.Shots.Last()))
		{
			Bomb = Mode.Shots.Last();
			Bomb->SetActorTickEnabled(false);
			// One step by hand puts the bomb in mid-flight, so the saved position and remaining
			// time differ from the launch values and a restart from launch would be noticed.
			Bomb->Tick(FirstFlightTickSeconds);
		}
	}
	(void)Mode.SaveRun(true);

	if (Bomb != nullptr)
	{
		const FKVShotState& Shot = Bomb->State;
		const int32 RunElement = Run.Loadout.Element;
		// The clamp keeps the resistance lookup within the table for any element number.
		const float Resistance = Mech->Stats.Resistances[FMath::Clamp(Shot.Element, 0, EKVElement::Num - 1)];
		// Worked out before the hit happens: multiplier 1, damage 10 and resistance 0.2 give 8, so
		// a mech at 100 with no earlier damage should end at 92 with a total of 8.
		const float Expected = ElementMultiplier(Shot.Element, RunElement) * Shot.Damage * (1.0f - Resistance);
		TSharedPtr<FJsonObject> Receipt = MakeShared<FJsonObject>();
		Receipt->SetNumberField(TEXT("id"), Shot.Id);
		Receipt->SetNumberField(TEXT("flight"), Shot.FlightRemaining);
		// Taken from the actor, while RunResume compares it with the location in the saved record;
		// agreement shows that the save captured the real position.
		Receipt->SetStringField(TEXT("location"), Bomb->GetActorLocation().ToString());
		Receipt->SetStringField(TEXT("velocity"), Shot.Velocity.ToString());
		Receipt->SetStringField(TEXT("acceleration"), Shot.Acceleration.ToString());
		Receipt->SetStringField(TEXT("inventory"), InventoryFingerprint(&Running, Phase));
		// Read after the launch and the save, so ids handed out up to the checkpoint are already
		// counted.
		Receipt->SetNumberField(TEXT("next_id"), Run.NextId);
		Receipt->SetNumberField(TEXT("expected_health"), Mech->State.Health - Expected);
		Receipt->SetNumberField(TEXT("expected_damage"), Expected + Run.DamageTaken);
		(void)WriteJsonFile(FPaths::Combine(Mode.GetEvidenceFolder(), ReceiptFileName), Receipt);
	}
	// The bomb must be the only saved shot, still have flight time left and not have hurt the
	// mech; full health is tested exactly.
	const bool bLive = bStarted && Bomb != nullptr && !Running.bSaveBlocked && Run.Shots.Num() == 1
		&& Bomb->State.FlightRemaining > 0.0f && Mech->State.Health == FullHealth;
	Mode.RecordCase(TEXT("arc_prepare_live_checkpoint"), bLive,
		Bomb != nullptr ? TEXT("Disk save during curved travel; no hit yet, actors frozen at the explicit checkpoint")
						: TEXT("Missing record: the launch left no bomb in the live projectiles"));
}

// Tests the loaded record first, then respawns the world, flies the bomb to its landing, saves,
// and compares health, damage and inventory with the receipt.
void RunResume(AKVGameMode& Mode, UKVGameInstance& Running, const FString& Phase, const FArcReceipt& Receipt)
{
	FKVRun& Run = Running.Profile->Run;
	// Points into the run's shot list, so it is used only before the resume and the save below,
	// which may rewrite that list.
	const FKVShotState* const Saved =
		Run.Shots.FindByPredicate([&Receipt](const FKVShotState& Shot) { return Shot.Id == Receipt.Id; });
	Mode.RecordCase(TEXT("arc_reopen_preserves_flight_state"),
		Saved != nullptr && Receipt.bVectors && std::fabs(Saved->FlightRemaining - Receipt.Flight) <= FlightTolerance
			&& Saved->Location.Equals(Receipt.Location, VectorTolerance)
			&& Saved->Velocity.Equals(Receipt.Velocity, VectorTolerance)
			&& Saved->Acceleration.Equals(Receipt.Acceleration, VectorTolerance),
		TEXT("New process restores remaining flight, position, velocity and gravity from disk"));

	Mode.ResumeExpedition();
	// The resume has created new actors with ticks of their own, so the freeze has to be repeated
	// before the bomb is advanced.
	FreezeCheckpointActors(Mode);
	AKVProjectile* const Bomb = FindLiveShot(Mode, Receipt.Id);
	for (int32 Tick = 0; Bomb != nullptr && Tick < MaxLandingTicks; ++Tick)
	{
		// Landing may destroy the actor as well as mark it resolved, so validity is tested before
		// each step.
		if (!IsValid(Bomb) || Bomb->bResolved)
		{
			break;
		}
		Bomb->Tick(LandingTickSeconds);
	}
	(void)Mode.SaveRun(true);
	// Run.Shots is read after the save, so an empty list means that the landed bomb is also gone
	// from the new checkpoint.
	Mode.RecordCase(TEXT("arc_resume_consumed_exactly_once"),
		Bomb != nullptr && Bomb->bResolved && Run.Shots.IsEmpty() && HealthAndDamageMatch(Mode, Run, Receipt),
		Bomb != nullptr
			? TEXT("Resumed actor produces one ordinary impact and no surviving shot in the next disk checkpoint")
			: TEXT("Missing record: no live projectile carries the receipt's shot id"));

	// Landing the bomb must leave both the fingerprint and the id counter at their checkpoint
	// values, so it may neither grant an item nor allocate an id.
	const FString Inventory = InventoryFingerprint(&Running, Phase);
	Mode.RecordCase(TEXT("arc_resume_inventory_unchanged"),
		Inventory == Receipt.Inventory && Run.NextId == Receipt.NextId,
		FString::Printf(TEXT("Pieces, mod GUIDs, loadout, recipes, resources, orders: CRC %s expected %s; allocator %d "
							 "expected %d"),
			*Inventory, *Receipt.Inventory, Run.NextId, Receipt.NextId));
}

// Resumes and saves without advancing anything, then expects the figures that already held after
// the landing. The receipt still dates from the first process, so a hit replayed during loading
// would lower health below its value.
void RunReopen(AKVGameMode& Mode, UKVGameInstance& Running, const FString& Phase, const FArcReceipt& Receipt)
{
	Mode.ResumeExpedition();
	FreezeCheckpointActors(Mode);
	(void)Mode.SaveRun(true);
	const FKVRun& Run = Running.Profile->Run;
	Mode.RecordCase(TEXT("arc_second_reopen_no_replay"),
		Run.Shots.IsEmpty() && HealthAndDamageMatch(Mode, Run, Receipt),
		TEXT("Third process confirms saved post-impact health and no replayable projectile"));
	Mode.RecordCase(TEXT("arc_second_reopen_inventory_unchanged"),
		InventoryFingerprint(&Running, Phase) == Receipt.Inventory && Run.NextId == Receipt.NextId,
		TEXT("Repeated reopening cannot duplicate rewards or mutate inventory"));
}
} // namespace

void AKVGameMode::RunArcCase()
{
	// Without the option the phase stays empty and takes the reopening branch, which needs a
	// receipt to exist.
	FString Phase;
	(void)FParse::Value(FCommandLine::Get(), PhaseOption, Phase);
	UKVGameInstance* const Running = GetRunningGameInstance();
	const FString Evidence = GetEvidenceFolder();
	if (Running != nullptr && Running->Profile.Get() != nullptr && Robot != nullptr)
	{
		if (Phase.Equals(TEXT("prepare"), ESearchCase::IgnoreCase))
		{
			RunPrepare(*this, *Running, Phase);
		}
		else
		{
			const TSharedPtr<FJsonObject> Json = ReadJsonFile(FPaths::Combine(Evidence, ReceiptFileName));
			// Without a readable receipt this failed case is the only one recorded, as there is
			// nothing to compare against.
			RecordCase(TEXT("arc_expected_receipt_loaded"), Json.IsValid(),
				TEXT("Receipt comes from the previous process, never reconstructed expected damage"));
			if (Json.IsValid())
			{
				const FArcReceipt Receipt = DecodeReceipt(*Json);
				if (Phase.Equals(TEXT("resume"), ESearchCase::IgnoreCase))
				{
					RunResume(*this, *Running, Phase, Receipt);
				}
				else
				{
					RunReopen(*this, *Running, Phase, Receipt);
				}
				// The save error text serves as the detail, so a blocked save explains itself in
				// the results. The prepare phase tests the same flag inside its own case.
				RecordCase(TEXT("arc_phase_save_not_blocked"), !Running->bSaveBlocked, Running->SaveError);
			}
		}
	}
	else
	{
		// Used for the prepare phase too, so a process that could not start still leaves a failed
		// case behind.
		RecordCase(TEXT("arc_expected_receipt_loaded"), false, TEXT("No running profile or mech"));
	}
	// Written on all paths and before the exit request, so the results are on disk when the
	// process is asked to end.
	WriteJsonFile(FPaths::Combine(Evidence, FString(TEXT("arc-")) + SafeFileNamePart(Phase) + TEXT(".json")),
		TestCases);
	const UWorld* const World = GetWorld();
	RequestAutomationExit(World != nullptr ? World->GetEngine() : nullptr);
}
