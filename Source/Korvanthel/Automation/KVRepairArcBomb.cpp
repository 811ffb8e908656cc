// The arc-bomb groups of the repair check: an enemy's arcing bomb whose flight ends inside one tick detonates
// once. Against a protected objective ("station", "cargo", "down-station") the loss settles the run as failed
// exactly once, back in the base with the bank untouched; against the mech (any other value) it downs it, the
// critical downed snapshot holds no spent bomb and loads from disk, and detonating the spent bomb again (the
// same actor, in the same frame) changes nothing.

#include "Core/Rotator.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProjectile.h"
#include "Korvanthel/Automation/KVRepairCheck.h"
#include "Korvanthel/Automation/KVStoreCheckSupport.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/World/KVGameMode.h"

namespace
{
constexpr float IdleCooldownSeconds = 120.0f;
constexpr float OwnerDistanceH = 8.0f;
// About 0.0083 s, shorter than the 0.02 s of ExpiryTickSeconds, so a single Tick carries the bomb
// past the end of its flight.
constexpr float FlightSeconds = 1.0f / 120.0f;
constexpr float BombDamage = 10.0f;
constexpr float BombRangeH = 20.0f;
constexpr float BombRadiusH = 4.0f;
constexpr float ExpiryTickSeconds = 0.02f;
constexpr int32 StationFamily = 1;
constexpr int32 CargoFamily = 3;
constexpr int32 StationPropKind = 2;
constexpr int32 CargoPropKind = 4;
constexpr float PropRaiseH = 0.3f;
constexpr float ObjectiveHealth = 1.0f;
constexpr float FullHealth = 100.0f;
constexpr float LastHealth = 1.0f;

// The dispatcher passes the group value in lower case, which matches these spellings. A value
// outside the three, an empty one included, selects the mech case.
bool IsProtectedVariant(const FString& Variant)
{
	return Variant == TEXT("station") || Variant == TEXT("cargo") || Variant == TEXT("down-station");
}
} // namespace

namespace KVRepairTest
{
// Runs the whole scenario inside one call: fixture, save, one bomb tick, then the cases. The
// protected variants leave after their settlement case; the mech variant goes on to the reload and
// the second detonation. Without a profile or mech one failed case is recorded, so the evidence
// still shows that the group was reached.
void RunArcBombGroup(AKVGameMode& Mode, float HeightUnit, const FString& Variant)
{
	UKVGameInstance* const Running = Mode.GetRunningGameInstance();
	if (Running == nullptr || Running->Profile.Get() == nullptr || Mode.Robot == nullptr)
	{
		Mode.RecordCase(TEXT("initial_fixture_is_valid"), false, TEXT("No running profile or mech"));
		return;
	}
	UKVProfile& Profile = *Running->Profile;
	FKVRun& Run = Profile.Run;
	const double H = HeightUnit;
	AKVPawn& Mech = *Mode.Robot;

	AKVEnemy* const Owner = SpawnAtPoint(Mode, FVector(OwnerDistanceH * H, 0.0, 0.0));
	if (Owner != nullptr)
	{
		Owner->State.Cooldown = IdleCooldownSeconds;
	}
	FKVShotState Bomb;
	// Enemy, bomb and prop draw their ids from the same run counter, so they differ from each
	// other.
	Bomb.Id = Run.NextId++;
	Bomb.OwnerId = Owner != nullptr ? Owner->State.Id : 0;
	Bomb.Hostile = true;
	Bomb.HostileArea = true;
	Bomb.FlightRemaining = FlightSeconds;
	Bomb.Damage = BombDamage;
	Bomb.Remaining = BombRangeH * H;
	Bomb.Radius = BombRadiusH * H;
	// Start and blast target are the same point, 1 H above the mech and well within the 4 H
	// radius. The bomb has no distance to cover, so the flight timer is what ends it.
	Bomb.Location = Mech.GetActorLocation() + FVector(0.0, 0.0, H);
	Bomb.BlastTarget = Bomb.Location;

	const bool bProtected = IsProtectedVariant(Variant);
	bool bObjective = true;
	if (bProtected)
	{
		bObjective = !Run.Objectives.IsEmpty();
		if (bObjective)
		{
			// "down-station" shares the station's family and prop kind; it differs only in the
			// mech's health. The prop below refers to this entry through Objective 0, which is why
			// an empty objective list makes the fixture invalid.
			Run.Objectives[0].Family = Variant == TEXT("cargo") ? CargoFamily : StationFamily;
			Run.Objectives[0].Started = true;
		}
		FKVPropState Prop;
		Prop.Rotation = FRotator(0.0, 0.0, 0.0);
		Prop.Id = Run.NextId++;
		Prop.Kind = Variant == TEXT("cargo") ? CargoPropKind : StationPropKind;
		Prop.Objective = 0;
		Prop.Index = 0;
		Prop.Location = Origin + FVector(H, 0.0, PropRaiseH * H);
		// One point of health against a bomb damage of 10.
		Prop.Health = ObjectiveHealth;
		Prop.Progress = 0.0f;
		Prop.Used = false;
		Prop.Active = true;
		(void)Mode.SpawnProp(Prop);
		// The bomb moves from above the mech to 1 H above the prop. The prop stands 1 H from the
		// origin, so the mech placed there is still inside the 4 H radius; "down-station" gives it
		// 1 health so that objective and mech are both at their last point when the bomb goes off.
		Bomb.Location = Prop.Location + FVector(0.0, 0.0, H);
		Bomb.BlastTarget = Bomb.Location;
		Mech.State.Health = Variant == TEXT("down-station") ? LastHealth : FullHealth;
	}
	else
	{
		Mech.State.Health = LastHealth;
	}

	// The bank and the settled runs as they stand before the bomb exists.
	const TArray<int32> Bank = Profile.Resources;
	// Taken before the bomb is spawned, because the settlement case compares against this count
	// after the tick.
	const int32 Settled = Profile.ResolvedRuns.Num();
	AKVProjectile* const Shot = Mode.SpawnProjectile(Bomb);
	(void)Mode.SaveRun(true);
	Mode.RecordCase(TEXT("initial_fixture_is_valid"), Shot != nullptr && bObjective && !Running->bSaveBlocked,
		bObjective ? TEXT("Live arc is valid before its timer expires")
				   : TEXT("Missing record: the run has no objective"));

	if (Shot != nullptr)
	{
		Shot->Tick(ExpiryTickSeconds);
	}
	Mode.RecordCase(TEXT("expiry_does_not_block_saving"), !Running->bSaveBlocked, Running->SaveError);

	if (bProtected)
	{
		// The count must match exactly: with 3 settled runs before, 4 passes, while 3 (no
		// settlement) and 5 (a double one) both fail.
		Mode.RecordCase(TEXT("protected_loss_resolves_once"),
			Mode.bInBase && !Profile.Run.Active && Profile.ResolvedRuns.Num() == Settled + 1
				&& Profile.Resources == Bank,
			TEXT("Destroyed protected objective resolves failure once, returns to base and preserves bank"));
		// The run is over here, so the downed-mech cases below have nothing to examine.
		return;
	}

	Mode.RecordCase(TEXT("expiry_downs_player"), Mech.State.Downed,
		TEXT("Expiration, not direct actor impact, causes knockdown"));
	Mode.RecordCase(TEXT("resolved_bomb_absent_from_checkpoint"), Profile.Run.Shots.IsEmpty(),
		TEXT("Critical downed snapshot cannot contain the spent arc"));

	// A second instance does the loading, so the flags tested come from its own Profile and not
	// from the live objects of this run.
	UKVGameInstance* const Loader = KVStoreChecks::NewLoader(Running, *Running);
	const bool bLoaded = Loader->LoadProfile();
	const UKVProfile* const Loaded = Loader->Profile.Get();
	Mode.RecordCase(TEXT("critical_down_checkpoint_reloads"),
		bLoaded && !Loader->bSaveBlocked && Loaded != nullptr && Loaded->Run.Player.Downed
			&& Loaded->Run.Shots.IsEmpty(),
		TEXT("Critical downed checkpoint is actually readable from disk without replayable bomb"));

	// The mech is put back on its feet with full health before the second detonation. Were it left
	// downed, unchanged health could merely mean that a downed mech takes no damage.
	const float Damage = Profile.Run.DamageTaken;
	Mech.State.Downed = false;
	Mech.State.Health = FullHealth;
	AActor* Spent = Shot;
	if (Mode.RepairCheckHook)
	{
		Mode.RepairCheckHook(TEXT("arc_bomb:before_second_detonation"), Spent);
	}
	// If no shot was spawned the cast gives null, and the case below fails instead of passing for
	// want of a detonation.
	AKVProjectile* const Again = Cast<AKVProjectile>(Spent);
	if (Again != nullptr)
	{
		Again->DetonateHostileArea();
	}
	Mode.RecordCase(TEXT("spent_bomb_cannot_damage_twice"),
		Again != nullptr && Profile.Run.DamageTaken == Damage && Mech.State.Health == FullHealth,
		TEXT("Re-entrant resolution is idempotent even when the target can take damage again"));
}
} // namespace KVRepairTest
