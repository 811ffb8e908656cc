/*
 * Builds a table of named closures, each spoiling one spot of a profile so that validation can be
 * tried against it. A closure finds its record through a small lookup that gives null when the
 * record is absent, and then leaves the profile as it was. FindMissingRecord repeats those
 * presence tests by the prefix of the case name, so names, lookups and prefixes have to change
 * together. Each case needs a fresh profile copy, since nothing here undoes a mutation.
 */
#include "Korvanthel/Automation/KVMutationCase.h"

#include "Core/Guid.h"

#include "Korvanthel/Data/KVProfile.h"

#include <limits>

namespace
{
// Shared by the objective's Step and Wave, the enemy's Wave, the prop's Objective and the run's
// TrialScene. It has to stay above the valid range of all of them, or those cases stop testing
// anything.
constexpr int32 OutOfRangeStep = 99;
// Stands in both a prop's Mods and the run's PreviewDesign, so it must not become a real index in
// either.
constexpr int32 UnknownDesign = 99999;
constexpr float NonWalkableSlopeDeg = 90.0f;
constexpr float NegativeHitAmount = -2.0f;
constexpr float DashDirectionY = 0.5f;
constexpr int32 ResourceCount = 6;

// The pointer refers into the array and is good only until the array changes; the closures use it
// at once and do not keep it.
FKVObjective* FirstObjective(UKVProfile& Profile)
{
	return Profile.Run.Objectives.IsEmpty() ? nullptr : &Profile.Run.Objectives[0];
}
FKVEnemyState* FirstEnemy(UKVProfile& Profile)
{
	return Profile.Run.Enemies.IsEmpty() ? nullptr : &Profile.Run.Enemies[0];
}
FKVPropState* FirstProp(UKVProfile& Profile)
{
	return Profile.Run.Props.IsEmpty() ? nullptr : &Profile.Run.Props[0];
}
// Takes the last prop, so the profile under test must have its loot prop at the end. With a single
// prop this is the same record as FirstProp.
FKVPropState* LootProp(UKVProfile& Profile)
{
	return Profile.Run.Props.IsEmpty() ? nullptr : &Profile.Run.Props.Last();
}
FKVShotState* FirstShot(UKVProfile& Profile)
{
	return Profile.Run.Shots.IsEmpty() ? nullptr : &Profile.Run.Shots[0];
}
// Looks only into the first shot: hits held by a later shot do not count, and FindMissingRecord
// follows the same rule.
FKVHitRecord* FirstHit(UKVProfile& Profile)
{
	FKVShotState* const Shot = FirstShot(Profile);
	return Shot == nullptr || Shot->Hits.IsEmpty() ? nullptr : &Shot->Hits[0];
}

// Never null, because the player is a member of the run and not an array element; the same holds
// for Run below. The player and run cases therefore always change something.
FKVPlayerState* Player(UKVProfile& Profile)
{
	return &Profile.Run.Player;
}
FKVRun* Run(UKVProfile& Profile)
{
	return &Profile.Run;
}
// Index 1, so a run with one chunk gives null.
FKVChunk* SecondChunk(UKVProfile& Profile)
{
	return Profile.Run.Chunks.IsValidIndex(1) ? &Profile.Run.Chunks[1] : nullptr;
}
} // namespace

TArray<FKVMutationCase> BuildStateMutationCases()
{
	// Both values are captured by copy, because the closures outlive this call. NaN makes every
	// ordered comparison false, so a range test written as "below the minimum or above the
	// maximum" lets it through; these cases tell such a test from one that checks for finite
	// values.
	const float NaN = std::numeric_limits<float>::quiet_NaN();
	const double Infinity = std::numeric_limits<double>::infinity();
	TArray<FKVMutationCase> Cases;
	// Matches the number of Add calls below. It only sizes the allocation, so a new case works
	// without it, but the count is also stated in the header.
	Cases.Reserve(35);
	// The order of the calls is the order of the table. The prefix of Name matters, since
	// FindMissingRecord picks the record from it.
	const auto Add = [&Cases](const TCHAR* Name, TFunction<void(UKVProfile&)> Mutate) {
		Cases.Add(FKVMutationCase{FString(Name), std::move(Mutate)});
	};

	Add(TEXT("player_rotation"),
		[NaN](UKVProfile& Profile)
		{
			if (FKVPlayerState* const Record = Player(Profile))
			{
				FKVPlayerState& R = *Record;
				R.Rotation.Yaw = NaN;
			}
		});
	// Only X is NaN while Y gets an ordinary value, so a validator that looks at Y alone would
	// accept the direction.
	Add(TEXT("player_dash_direction"),
		[NaN](UKVProfile& Profile)
		{
			if (FKVPlayerState* const Record = Player(Profile))
			{
				FKVPlayerState& R = *Record;
				R.DashDirection.X = NaN;
				R.DashDirection.Y = DashDirectionY;
			}
		});
	Add(TEXT("player_dash_time"),
		[NaN](UKVProfile& Profile)
		{
			if (FKVPlayerState* const Record = Player(Profile))
			{
				FKVPlayerState& R = *Record;
				R.DashTime = NaN;
			}
		});
	Add(TEXT("player_landing_wait"),
		[NaN](UKVProfile& Profile)
		{
			if (FKVPlayerState* const Record = Player(Profile))
			{
				FKVPlayerState& R = *Record;
				R.LandingWait = NaN;
			}
		});
	Add(TEXT("player_down_time"),
		[NaN](UKVProfile& Profile)
		{
			if (FKVPlayerState* const Record = Player(Profile))
			{
				FKVPlayerState& R = *Record;
				R.DownTime = NaN;
			}
		});
	Add(TEXT("player_revive_progress"),
		[NaN](UKVProfile& Profile)
		{
			if (FKVPlayerState* const Record = Player(Profile))
			{
				FKVPlayerState& R = *Record;
				R.ReviveProgress = NaN;
			}
		});
	// A finite value that is wrong only by its sign, so a check for finite numbers does not catch
	// it.
	Add(TEXT("player_negative_reactivations"),
		[](UKVProfile& Profile)
		{
			if (FKVPlayerState* const Record = Player(Profile))
			{
				FKVPlayerState& R = *Record;
				R.Reactivations = -1;
			}
		});
	Add(TEXT("objective_capture"),
		[NaN](UKVProfile& Profile)
		{
			if (FKVObjective* const Record = FirstObjective(Profile))
			{
				FKVObjective& R = *Record;
				R.Capture = NaN;
			}
		});
	Add(TEXT("objective_delay"),
		[NaN](UKVProfile& Profile)
		{
			if (FKVObjective* const Record = FirstObjective(Profile))
			{
				FKVObjective& R = *Record;
				R.WaveDelay = NaN;
			}
		});
	Add(TEXT("objective_step"),
		[](UKVProfile& Profile)
		{
			if (FKVObjective* const Record = FirstObjective(Profile))
			{
				FKVObjective& R = *Record;
				R.Step = OutOfRangeStep;
			}
		});
	Add(TEXT("objective_signals"),
		[](UKVProfile& Profile)
		{
			if (FKVObjective* const Record = FirstObjective(Profile))
			{
				FKVObjective& R = *Record;
				R.Signals = -1;
			}
		});
	Add(TEXT("objective_wave"),
		[](UKVProfile& Profile)
		{
			if (FKVObjective* const Record = FirstObjective(Profile))
			{
				FKVObjective& R = *Record;
				R.Wave = OutOfRangeStep;
			}
		});
	Add(TEXT("objective_finished_time"),
		[NaN](UKVProfile& Profile)
		{
			if (FKVObjective* const Record = FirstObjective(Profile))
			{
				FKVObjective& R = *Record;
				R.FinishedAt = NaN;
			}
		});
	Add(TEXT("enemy_rotation"),
		[NaN](UKVProfile& Profile)
		{
			if (FKVEnemyState* const Record = FirstEnemy(Profile))
			{
				FKVEnemyState& R = *Record;
				R.Rotation.Yaw = NaN;
			}
		});
	// Spoils only the third component, which a check of the horizontal ones would miss.
	Add(TEXT("enemy_aim"),
		[NaN](UKVProfile& Profile)
		{
			if (FKVEnemyState* const Record = FirstEnemy(Profile))
			{
				FKVEnemyState& R = *Record;
				R.Aim.Z = NaN;
			}
		});
	Add(TEXT("enemy_cooldown"),
		[NaN](UKVProfile& Profile)
		{
			if (FKVEnemyState* const Record = FirstEnemy(Profile))
			{
				FKVEnemyState& R = *Record;
				R.Cooldown = NaN;
			}
		});
	Add(TEXT("enemy_windup"),
		[NaN](UKVProfile& Profile)
		{
			if (FKVEnemyState* const Record = FirstEnemy(Profile))
			{
				FKVEnemyState& R = *Record;
				R.Windup = NaN;
			}
		});
	Add(TEXT("enemy_slow"),
		[NaN](UKVProfile& Profile)
		{
			if (FKVEnemyState* const Record = FirstEnemy(Profile))
			{
				FKVEnemyState& R = *Record;
				R.Slow = NaN;
			}
		});
	Add(TEXT("enemy_wave"),
		[](UKVProfile& Profile)
		{
			if (FKVEnemyState* const Record = FirstEnemy(Profile))
			{
				FKVEnemyState& R = *Record;
				R.Wave = OutOfRangeStep;
			}
		});
	Add(TEXT("prop_rotation"),
		[NaN](UKVProfile& Profile)
		{
			if (FKVPropState* const Record = FirstProp(Profile))
			{
				FKVPropState& R = *Record;
				R.Rotation.Yaw = NaN;
			}
		});
	Add(TEXT("prop_health"),
		[NaN](UKVProfile& Profile)
		{
			if (FKVPropState* const Record = FirstProp(Profile))
			{
				FKVPropState& R = *Record;
				R.Health = NaN;
			}
		});
	Add(TEXT("prop_progress"),
		[NaN](UKVProfile& Profile)
		{
			if (FKVPropState* const Record = FirstProp(Profile))
			{
				FKVPropState& R = *Record;
				R.Progress = NaN;
			}
		});
	Add(TEXT("prop_objective_index"),
		[](UKVProfile& Profile)
		{
			if (FKVPropState* const Record = FirstProp(Profile))
			{
				FKVPropState& R = *Record;
				R.Objective = OutOfRangeStep;
			}
		});
	// The whole list is replaced by one entry, so the prop's earlier mods cannot affect the
	// result.
	Add(TEXT("loot_mod_index"),
		[](UKVProfile& Profile)
		{
			if (FKVPropState* const Record = LootProp(Profile))
			{
				FKVPropState& R = *Record;
				R.Mods = {UnknownDesign};
			}
		});
	Add(TEXT("loot_negative_resource"),
		[](UKVProfile& Profile)
		{
			if (FKVPropState* const Record = LootProp(Profile))
			{
				FKVPropState& R = *Record;
				// A prop can exist without resources; writing to element 0 would then be out of
				// bounds, so the case changes nothing.
				if (!R.Resources.IsEmpty())
				{
					R.Resources[0] = -1;
				}
			}
		});
	Add(TEXT("shot_remaining"),
		[NaN](UKVProfile& Profile)
		{
			if (FKVShotState* const Record = FirstShot(Profile))
			{
				FKVShotState& R = *Record;
				R.Remaining = NaN;
			}
		});
	Add(TEXT("shot_radius"),
		[NaN](UKVProfile& Profile)
		{
			if (FKVShotState* const Record = FirstShot(Profile))
			{
				FKVShotState& R = *Record;
				R.Radius = NaN;
			}
		});
	Add(TEXT("shot_hit_amount"),
		[NaN](UKVProfile& Profile)
		{
			if (FKVHitRecord* const Record = FirstHit(Profile))
			{
				FKVHitRecord& R = *Record;
				R.Amount = NaN;
			}
		});
	// Pairs with shot_hit_amount: the same field, but finite and negative, so the sign check is
	// tried apart from the NaN check.
	Add(TEXT("shot_negative_hit"),
		[](UKVProfile& Profile)
		{
			if (FKVHitRecord* const Record = FirstHit(Profile))
			{
				FKVHitRecord& R = *Record;
				R.Amount = NegativeHitAmount;
			}
		});
	Add(TEXT("run_elapsed"),
		[NaN](UKVProfile& Profile)
		{
			if (FKVRun* const Record = Run(Profile))
			{
				FKVRun& R = *Record;
				R.Elapsed = NaN;
			}
		});
	Add(TEXT("run_damage_taken"),
		[NaN](UKVProfile& Profile)
		{
			if (FKVRun* const Record = Run(Profile))
			{
				FKVRun& R = *Record;
				R.DamageTaken = NaN;
			}
		});
	Add(TEXT("run_preview_design"),
		[](UKVProfile& Profile)
		{
			if (FKVRun* const Record = Run(Profile))
			{
				FKVRun& R = *Record;
				R.PreviewDesign = UnknownDesign;
			}
		});
	Add(TEXT("run_trial_scene"),
		[](UKVProfile& Profile)
		{
			if (FKVRun* const Record = Run(Profile))
			{
				FKVRun& R = *Record;
				R.TrialScene = OutOfRangeStep;
			}
		});
	// Only the slope of the second chunk changes; its other fields stay as they were in the copy.
	Add(TEXT("chunk_nonwalkable_slope"),
		[](UKVProfile& Profile)
		{
			if (FKVChunk* const Record = SecondChunk(Profile))
			{
				FKVChunk& R = *Record;
				R.Slope = NonWalkableSlopeDeg;
			}
		});
	// Unlike the other cases, this one adds a record, so it works on a profile without orders. The
	// new Id keeps it from clashing with an existing order, and Cost holds six zeros, which leaves
	// the end time as the intended fault.
	Add(TEXT("nonfinite_order_time"),
		[Infinity](UKVProfile& Profile)
		{
			FKVOrder Order;
			Order.Id = FGuid::NewGuid();
			Order.Design = 0;
			Order.StartUtc = 0.0;
			// Infinity passes an "end is not before start" test, which NaN would fail, so only a
			// check for finite values rejects it.
			Order.EndUtc = Infinity;
			Order.Cost.Init(0, ResourceCount);
			Profile.Orders.Add(Order);
		});
	return Cases;
}

// Goes by the prefix of the case name alone. Names starting with "player_", "run_" or "nonfinite_"
// match no branch and give an empty string, since their mutations need no array element.
FString FindMissingRecord(const FString& CaseName, const UKVProfile& Profile)
{
	const FKVRun& Run = Profile.Run;
	if (CaseName.StartsWith(TEXT("objective_")) && Run.Objectives.IsEmpty())
	{
		return TEXT("first objective");
	}
	if (CaseName.StartsWith(TEXT("enemy_")) && Run.Enemies.IsEmpty())
	{
		return TEXT("first enemy");
	}
	if (CaseName.StartsWith(TEXT("prop_")) && Run.Props.IsEmpty())
	{
		return TEXT("first prop");
	}
	if (CaseName.StartsWith(TEXT("loot_")) && (Run.Props.IsEmpty() || Run.Props.Last().Resources.IsEmpty()))
	{
		return TEXT("loot prop");
	}
	if (CaseName.StartsWith(TEXT("shot_")) && Run.Shots.IsEmpty())
	{
		return TEXT("first shot");
	}
	// Reading Shots[0] depends on the test just above having returned for an empty array, so the
	// two must keep this order. "hit" selects shot_hit_amount and shot_negative_hit;
	// shot_remaining and shot_radius need only the shot.
	if (CaseName.StartsWith(TEXT("shot_")) && CaseName.Contains(TEXT("hit")) && Run.Shots[0].Hits.IsEmpty())
	{
		return TEXT("first hit record of the first shot");
	}
	if (CaseName.StartsWith(TEXT("chunk_")) && !Run.Chunks.IsValidIndex(1))
	{
		return TEXT("second sector");
	}
	return FString();
}
