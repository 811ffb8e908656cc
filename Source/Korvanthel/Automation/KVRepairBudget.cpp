// The budget group of the repair check: the enemy director lets at most two active enemies telegraph at once,
// counts only active enemies (within 7 H of the mech and among the eight nearest) and drops the reservations of
// enemies that stop being active: before their next tick, in every snapshot, on resume, when the nearest eight
// change, and for dormant windups a legitimate older snapshot still holds. Every enemy tick is the enemy's own
// with 0.01 s.

#include "Movement/CharacterMovementComponent.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Automation/KVRepairCheck.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/World/KVGameMode.h"

namespace
{
constexpr float TelegraphSeconds = 0.6f;
constexpr float EnemyTickSeconds = 0.01f;
constexpr float RangeExitH = 12.0f;
constexpr float ReplacementH = 13.0f;
constexpr float CrowdH = 3.0f;
constexpr float CrowdSpacingH = 0.2f;
constexpr int32 CrowdSize = 8;
constexpr float PairFarH = -1.0f;
constexpr float PairNearH = -0.8f;
constexpr int32 MaxTelegraphs = 2;

// The shift is relative to the mech's present place and along X only. Its velocity is dropped so
// that the distances a case relies on are not altered by leftover movement.
void MoveMechBy(AKVGameMode& Mode, double DeltaX)
{
	if (AKVPawn* const Mech = Mode.Robot)
	{
		(void)Mech->TeleportTo(Mech->GetActorLocation() + FVector(DeltaX, 0.0, 0.0), Mech->GetActorRotation());
		if (UCharacterMovementComponent* const Movement = Mech->GetCharacterMovement())
		{
			Movement->StopMovementImmediately();
		}
	}
}

// A failed spawn yields -1 here instead of a null dereference.
int32 IdOf(const AKVEnemy* Enemy)
{
	return Enemy != nullptr ? Enemy->State.Id : -1;
}

// Whether a saved (bSaved) or live enemy with one of the ids has a positive windup.
bool AnySavedWindup(const FKVRun& Run, std::initializer_list<int32> Ids)
{
	for (const FKVEnemyState& Record : Run.Enemies)
	{
		for (const int32 Id : Ids)
		{
			if (Record.Id == Id && Record.Windup > 0.0f)
			{
				return true;
			}
		}
	}
	return false;
}

bool AnyLiveWindup(const AKVGameMode& Mode, std::initializer_list<int32> Ids)
{
	for (const AKVEnemy* Enemy : Mode.Enemies)
	{
		// Entries that are null or being destroyed are passed over before their State is read.
		if (!IsValid(Enemy))
		{
			continue;
		}
		for (const int32 Id : Ids)
		{
			if (Enemy->State.Id == Id && Enemy->State.Windup > 0.0f)
			{
				return true;
			}
		}
	}
	return false;
}

// Writes the windup directly instead of letting the enemy earn it, so a case can place a
// reservation on an enemy whatever the director would allow.
void Arm(AKVEnemy* Enemy)
{
	if (Enemy != nullptr)
	{
		Enemy->State.Windup = TelegraphSeconds;
	}
}

// Advances this one enemy and nothing else in the world. A tick of 0.01 s is far too short to run
// down an armed windup of 0.6 s (0.59 s would be left), so a zero afterwards means it was
// cancelled.
void TickEnemy(AKVEnemy* Enemy)
{
	if (IsValid(Enemy))
	{
		Enemy->Tick(EnemyTickSeconds);
	}
}
} // namespace

namespace KVRepairTest
{
// Two scenarios follow one another: first the mech walks out of range of two armed enemies, then a
// crowd pushes an armed pair out of the nearest eight. Each uses the world and profile left by the
// step before it, so the cases cannot be reordered freely.
void RunBudgetGroup(AKVGameMode& Mode, float HeightUnit)
{
	UKVGameInstance* const Running = Mode.GetRunningGameInstance();
	if (Running == nullptr || Running->Profile.Get() == nullptr || Mode.Robot == nullptr)
	{
		Mode.RecordCase(TEXT("inactive_windups_do_not_reserve_budget"), false, TEXT("No running profile or mech"));
		return;
	}
	const double H = HeightUnit;
	const auto Saving = [Running]() { return !Running->bSaveBlocked; };

	AKVEnemy* const A = SpawnAtPoint(Mode, FVector(H, 0.0, 0.0));
	AKVEnemy* const B = SpawnAtPoint(Mode, FVector(-H, 0.0, 0.0));
	Arm(A);
	Arm(B);
	// A stands at 1 H and B at -1 H. With the mech at 12 H they are 11 H and 13 H away, both
	// beyond the 7 H limit.
	MoveMechBy(Mode, RangeExitH * H);
	Mode.RecordCase(TEXT("inactive_windups_do_not_reserve_budget"),
		A != nullptr && B != nullptr && Mode.CountWindingUpEnemies() == 0,
		TEXT("Range exit must release both global reservations even before enemy ticks"));

	(void)Mode.SaveRun(true);
	bool bNoneSaved = true;
	for (const FKVEnemyState& Record : Running->Profile->Run.Enemies)
	{
		bNoneSaved = bNoneSaved && Record.Windup <= 0.0f;
	}
	Mode.RecordCase(TEXT("snapshot_cancels_before_enemy_ticks"), bNoneSaved && Saving(),
		TEXT("Suspending immediately after a range exit cannot serialize stale reservations"));

	// Armed again because the count and save above are expected to have released the first
	// windups; otherwise the next case would pass without the ticks doing anything.
	Arm(A);
	Arm(B);
	TickEnemy(A);
	TickEnemy(B);
	Mode.RecordCase(TEXT("inactive_windups_cancelled"),
		A != nullptr && B != nullptr && A->State.Windup == 0.0f && B->State.Windup == 0.0f,
		TEXT("Disabled enemy cannot resume a stale anticipation"));

	// Offsets are measured from the fixture origin, so 13 H is only 1 H from the moved mech. The
	// enemy spawns without a cooldown and can start its windup on the first tick.
	AKVEnemy* const C = SpawnAtPoint(Mode, FVector(ReplacementH * H, 0.0, 0.0));
	TickEnemy(C);
	Mode.RecordCase(TEXT("replacement_enemy_can_anticipate"), C != nullptr && C->State.Windup > 0.0f,
		TEXT("Two distant inactive enemies cannot starve a newly active enemy"));

	(void)Mode.SaveRun(true);
	// Only A and B are looked up, since C is active and may rightly be saved with a windup.
	Mode.RecordCase(TEXT("suspend_has_no_inactive_reservations"),
		!AnySavedWindup(Running->Profile->Run, {IdOf(A), IdOf(B)}) && Saving(),
		TEXT("Durable snapshot contains no inactive pending attacks"));

	Mode.ClearWorld();
	Mode.ResumeExpedition();
	// Of the three enemies only C is in range, so one reservation is the most that may come back.
	Mode.RecordCase(TEXT("resume_has_only_active_reservations"), Mode.CountWindingUpEnemies() <= 1 && Saving(),
		TEXT("Resume cannot restore dormant attacks into the cap"));

	// The second scenario starts from an empty world, so the floor and the mech's position have to
	// be set up again.
	Mode.ClearWorld();
	Mode.bInBase = false;
	SpawnFixtureFloor(Mode, HeightUnit);
	PlaceMechAtOrigin(Mode, HeightUnit);
	// From the origin D is 1 H away, E 0.8 H, and the crowd between 3 H and about 3.3 H. The pair
	// and six of the crowd therefore form the nearest eight.
	AKVEnemy* const D = SpawnAtPoint(Mode, FVector(PairFarH * H, 0.0, 0.0));
	AKVEnemy* const E = SpawnAtPoint(Mode, FVector(PairNearH * H, 0.0, 0.0));
	for (int32 Index = 0; Index < CrowdSize; ++Index)
	{
		(void)SpawnAtPoint(Mode, FVector(CrowdH * H, CrowdSpacingH * H * Index, 0.0));
	}
	Arm(D);
	Arm(E);
	// Confirms the starting point: if the pair were inactive already, the swap case below would
	// prove nothing.
	Mode.RecordCase(TEXT("director_original_pair_active"), Mode.IsEnemyActive(D) && Mode.IsEnemyActive(E),
		TEXT("Original pair has reservations among the initial nearest eight"));

	// After the step to 3 H the crowd is 0 to 1.4 H away while D is at 4 H and E at 3.8 H. They
	// rank ninth and tenth yet stay inside 7 H, so rank and not range makes them inactive.
	MoveMechBy(Mode, CrowdH * H);
	Mode.RecordCase(TEXT("director_swap_releases_reservations"),
		D != nullptr && E != nullptr && !Mode.IsEnemyActive(D) && !Mode.IsEnemyActive(E)
			&& Mode.CountWindingUpEnemies() == 0,
		TEXT("A nearest-eight change releases both reservations while owners remain inside seven H"));

	// The loop runs over a copy, so a tick that changes Mode.Enemies cannot disturb the iteration.
	const TArray<AKVEnemy*> Live = Mode.Enemies;
	for (AKVEnemy* const Enemy : Live)
	{
		if (IsValid(Enemy) && !Enemy->State.Dead)
		{
			TickEnemy(Enemy);
		}
	}
	const int32 Telegraphs = Mode.CountWindingUpEnemies();
	// The lower bound matters as much as the cap: zero would mean that the old pair's reservations
	// still kept the crowd from winding up.
	Mode.RecordCase(TEXT("director_new_pair_within_cap"), Telegraphs >= 1 && Telegraphs <= MaxTelegraphs,
		TEXT("New active set can anticipate without exceeding the unchanged cap of two"));

	// A legitimate older snapshot: the pair's entries written back with dormant windups.
	(void)Mode.SaveRun(true);
	// The ids are read while the actors still exist; after ClearWorld the saved records and the
	// resumed enemies can be matched only by id.
	const int32 DId = IdOf(D);
	const int32 EId = IdOf(E);
	// The records are altered after SaveRun, whose snapshots are expected to drop dormant windups,
	// and SaveProfile then stores them as edited.
	for (FKVEnemyState& Record : Running->Profile->Run.Enemies)
	{
		if (Record.Id == DId || Record.Id == EId)
		{
			Record.Windup = TelegraphSeconds;
		}
	}
	(void)Running->SaveProfile(true);
	Mode.ClearWorld();
	Mode.ResumeExpedition();
	// The null tests keep the case from passing on two ids of -1 that match no enemy.
	Mode.RecordCase(TEXT("historical_dormant_cancelled_on_resume"),
		D != nullptr && E != nullptr && !AnyLiveWindup(Mode, {DId, EId})
			&& Mode.CountWindingUpEnemies() <= MaxTelegraphs && Saving(),
		TEXT("Legitimate old snapshot with dormant windups loads, then cancels them before resuming movement"));
}
} // namespace KVRepairTest
