// The mech's weapon step against an analytic oracle of shot times (interval, heat per shot, the 0.5 s cooling
// delay, dissipation, the overheat lock and its release at 30 %), in real engine frames at fixed rates, and the
// direct probes of the thermal boundaries, the saved weapon state, the fire restrictions and a 2 s hitch.

#include "Korvanthel/Actors/KVPawn.h"

#include "CoreUObject/SaveGameSystem.h"
#include "Game/Actors/KVMechFixture.h"

#include "Korvanthel/Data/KVMechStats.h"
#include "Korvanthel/Data/KVProfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Used both for the build and for the expected heat and interval; if the two differed, the oracle
// would model another weapon.
constexpr int32 OracleRevision = 2;
// Not a whole number of frames at any tested rate (182.055 at 15 Hz), so rounding in the summed
// time cannot add or drop the last frame.
constexpr double HoldSeconds = 12.137;
// Longer than the hold, so the oracle's list reaches past the last shot the mech can fire.
constexpr double OracleSeconds = 15.0;

// The hand for geometry g and behaviour b: slot 19 holds design 19, 25 or 26, slot 20 design 20, 27 or 28.
FKVLoadout MakeHandLoadout(int32 Geometry, int32 Behavior)
{
	FKVLoadout Loadout = KVMechTest::MakeBaseLoadout();
	Loadout.BalanceRevision = OracleRevision;
	Loadout.Slots[19].Part = Geometry == 0 ? 19 : Geometry + 24;
	Loadout.Slots[20].Part = Behavior == 0 ? 20 : Behavior + 26;
	return Loadout;
}

// Shot times of a held trigger from t = 0 until the first at or after 15 s, modelled event by event.
std::vector<double> OracleShotTimes(double Interval, double HeatPerShot, double Capacity, double Dissipation)
{
	std::vector<double> Times;
	double Time = 0.0;
	// The first shot leaves at time zero, so its heat is already there when the loop looks for the
	// second.
	double Heat = HeatPerShot;
	Times.push_back(Time);
	while (Time < OracleSeconds)
	{
		const double NextByInterval = Time + Interval;
		// At or above capacity the next shot waits for the 0.5 s delay and then for cooling down
		// to 30 %. With capacity 100, dissipation 20 and heat 100, that is 0.5 + 70 / 20 = 4 s.
		const double NextByHeat =
			Heat >= Capacity ? Time + 0.5 + (Heat - 0.3 * Capacity) / Dissipation : NextByInterval;
		const double Next = std::max(NextByInterval, NextByHeat);
		// Only time beyond the 0.5 s delay cools. In the 4 s example 3.5 s remove 70, and the new
		// shot raises the remaining 30 by its own heat. An interval of 0.5 s or less removes
		// nothing.
		const double Cooling = std::max(Next - Time - 0.5, 0.0);
		Heat = std::max(Heat - Cooling * Dissipation, 0.0) + HeatPerShot;
		Time = Next;
		Times.push_back(Time);
	}
	return Times;
}

// Replaces the whole state, not only the weapon's part: downed, protection and the dash timers
// return to their defaults too. Health comes from the current stats, so call it after ApplyBuild.
// The trigger flag bFireHeld lives on the mech itself and is not touched.
void ResetWeapon(AKVPawn& Mech)
{
	FKVPlayerState Fresh;
	Fresh.Health = Mech.Stats.Stats[EKVMechStat::Health];
	Fresh.Location = Mech.State.Location;
	Mech.State = Fresh;
}

struct FTimingCase
{
	int32 Geometry;
	int32 Behavior;
	int32 Rate;
};

std::vector<FTimingCase> MakeTimingCases()
{
	std::vector<FTimingCase> Cases;
	for (const int32 Rate : {15, 30, 60, 120, 144})
	{
		for (int32 Hand = 0; Hand < 9; ++Hand)
		{
			// Counts through the nine pairs in base three; hand 5 is geometry 1 with behaviour 2.
			// Five rates give 45 cases.
			Cases.push_back({Hand / 3, Hand % 3, Rate});
		}
	}
	return Cases;
}

class FKVPawnWeaponTiming : public FKVMechFixture, public testing::WithParamInterface<FTimingCase>
{
};

TEST_P(FKVPawnWeaponTiming, HeldFireMatchesTheOracleShotForShotWithinOneFrame)
{
	const FTimingCase& Case = GetParam();
	Mech->ApplyBuild(MakeHandLoadout(Case.Geometry, Case.Behavior), TArray<FKVModCopy>());
	ASSERT_TRUE(Mech->Stats.Valid);
	// Confirms that the build yields the intended pair before the oracle is computed from the
	// case's numbers.
	ASSERT_EQ(Mech->Stats.Geometry, Case.Geometry);
	ASSERT_EQ(Mech->Stats.Behavior, Case.Behavior);
	ResetWeapon(*Mech);
	FKVRun& Run = GI->Profile->Run;
	Run.Active = true;
	const double HeatPerShot = WeaponHeat(Case.Geometry, Case.Behavior, OracleRevision);
	const double Capacity = Mech->Stats.Stats[EKVMechStat::HeatCapacity];
	const std::vector<double> Oracle = OracleShotTimes(WeaponInterval(Case.Geometry, OracleRevision), HeatPerShot,
		Capacity, Mech->Stats.Stats[EKVMechStat::Dissipation]);

	Mech->OnFirePressed();
	const float Step = 1.0f / static_cast<float>(Case.Rate);
	double Elapsed = 0.0;
	int32 Seen = 0;
	double MaxPhaseError = 0.0;
	while (Elapsed < HoldSeconds)
	{
		Frame(Step);
		Elapsed += Step;
		const int32 Fired = Run.ShotsFired;
		if (Fired > Seen)
		{
			// Allowing one shot per frame at most also keeps the comparison by index in step with
			// the oracle.
			ASSERT_EQ(Fired, Seen + 1) << "two shots in one frame at " << Elapsed;
			ASSERT_LT(static_cast<size_t>(Fired - 1), Oracle.size());
			// A shot is seen only at the end of its frame, so it may appear up to one frame late.
			// The largest error over the whole hold is kept, so lateness that adds up from shot to
			// shot fails.
			MaxPhaseError = std::max(MaxPhaseError, std::abs(Elapsed - Oracle[Fired - 1]));
			Seen = Fired;
		}
	}
	Mech->OnFireReleased();
	int32 Expected = 0;
	for (const double Time : Oracle)
	{
		// The small tolerance counts a shot that falls on the final frame's end despite rounding.
		Expected += Time <= Elapsed + 1e-6 ? 1 : 0;
	}
	EXPECT_EQ(Run.ShotsFired, Expected);
	EXPECT_LE(MaxPhaseError, 1.0 / Case.Rate + 0.001);
	// Two locks ensure that the hold covers at least one full cycle of overheating, release and
	// firing again.
	EXPECT_GE(Run.HeatLocks, 2);
	EXPECT_GE(Mech->State.Heat, 0.0f);
	// A shot starts only below capacity, so heat can exceed capacity by less than one shot's heat.
	EXPECT_LT(Mech->State.Heat, HeatPerShot + Capacity);
}

INSTANTIATE_TEST_SUITE_P(Hands, FKVPawnWeaponTiming, testing::ValuesIn(MakeTimingCases()),
	[](const testing::TestParamInfo<FTimingCase>& Info)
	{
		return "G" + std::to_string(Info.param.Geometry) + "B" + std::to_string(Info.param.Behavior) + "At"
			+ std::to_string(Info.param.Rate) + "Hz";
	});

// The probes run on the last hand (Area, Frenado), calling the per-frame update directly.
class FKVPawnWeaponProbe : public FKVMechFixture
{
protected:
	void SetUp() override
	{
		FKVMechFixture::SetUp();
		Mech->ApplyBuild(MakeHandLoadout(2, 2), TArray<FKVModCopy>());
		ASSERT_TRUE(Mech->Stats.Valid);
		GI->Profile->Run.Active = true;
		ResetWeapon(*Mech);
		Capacity = Mech->Stats.Stats[EKVMechStat::HeatCapacity];
		Dissipation = Mech->Stats.Stats[EKVMechStat::Dissipation];
	}

	float Capacity = 0.0f;
	float Dissipation = 0.0f;
};

// The first update leaves 0.01 s of the delay. The second spends that and cools only for its other
// 0.01 s, not for the full 0.02 s.
TEST_F(FKVPawnWeaponProbe, CrossingTheCoolingDelayCoolsOnlyTheEligiblePart)
{
	Mech->State.Heat = 80.0f;
	Mech->State.CoolWait = 0.5f;
	Mech->Tick(0.49f);
	EXPECT_EQ(Mech->State.Heat, 80.0f);
	Mech->Tick(0.02f);
	EXPECT_NEAR(Mech->State.Heat, 80.0f - Dissipation * 0.01f, 0.001f);
}

TEST_F(FKVPawnWeaponProbe, HeatAboveCapacityIsKeptAndReleasedAtThirtyPercentAfterTheDelay)
{
	Mech->State.Heat = Capacity + 12.0f;
	Mech->State.Overheated = true;
	Mech->State.CoolWait = 0.5f;
	// Ends 0.01 s before the release, which is due after the delay plus the cooling time. With
	// capacity 100 and dissipation 20 the cooling takes 82 / 20 = 4.1 s, so the release is at 4.6
	// s and this update stops at 4.59 s.
	Mech->Tick(((Capacity + 12.0f) - 0.3f * Capacity) / Dissipation + 0.49f);
	EXPECT_TRUE(Mech->State.Overheated);
	Mech->Tick(0.02f);
	EXPECT_FALSE(Mech->State.Overheated);
	EXPECT_NEAR(Mech->State.Heat, 0.3f * Capacity - Dissipation * 0.01f, 0.002f);
}

TEST_F(FKVPawnWeaponProbe, TheSavedWeaponStateComesBackUnchanged)
{
	Mech->State.ShotWait = 0.2f;
	Mech->State.Heat = 73.0f;
	Mech->State.CoolWait = 0.31f;
	Mech->State.Overheated = true;
	GI->Profile->Run.Player = Mech->CaptureState();
	TArray<uint8> Bytes;
	ASSERT_TRUE(FSaveGameSystem::SaveGameToMemory(GI->Profile, Bytes));
	const UKVProfile* Loaded = Cast<UKVProfile>(FSaveGameSystem::LoadGameFromMemory(Bytes));
	ASSERT_NE(Loaded, nullptr);
	// Wipes the live state, so the values checked below can only come from the loaded bytes.
	ResetWeapon(*Mech);
	Mech->RestoreState(Loaded->Run.Player);
	EXPECT_EQ(Mech->State.Heat, 73.0f);
	EXPECT_EQ(Mech->State.ShotWait, 0.2f);
	EXPECT_EQ(Mech->State.CoolWait, 0.31f);
	EXPECT_TRUE(Mech->State.Overheated);
	EXPECT_FALSE(Mech->bFireHeld);
}

// Fired refers to the live counter, so each check reads its current value. The reset between the
// two halves clears the downed flag and leaves protection as the only obstacle. The last call
// shows that FireShot refuses by itself, without the held-trigger path.
TEST_F(FKVPawnWeaponProbe, HeldFireCannotAttackWhileDownedOrProtected)
{
	const int32& Fired = GI->Profile->Run.ShotsFired;
	Mech->State.Downed = true;
	Mech->OnFirePressed();
	const int32 Before = Fired;
	Mech->Tick(0.2f);
	EXPECT_EQ(Fired, Before);
	ResetWeapon(*Mech);
	Mech->State.Protection = 1.0f;
	Mech->OnFirePressed();
	Mech->Tick(0.2f);
	EXPECT_EQ(Fired, Before);
	Mech->FireShot();
	EXPECT_EQ(Fired, Before);
}

// A long update must not catch up on missed shots. The heat equals exactly one shot's, so the two
// seconds cool nothing of the new shot, and both waits start in full.
TEST_F(FKVPawnWeaponProbe, ATwoSecondHitchFiresOnceWithFreshHeatAndWaits)
{
	const int32& Fired = GI->Profile->Run.ShotsFired;
	Mech->OnFirePressed();
	const int32 Before = Fired;
	Mech->Tick(2.0f);
	EXPECT_EQ(Fired - Before, 1);
	EXPECT_NEAR(Mech->State.Heat, WeaponHeat(2, 2, OracleRevision), 0.001f);
	EXPECT_NEAR(Mech->State.ShotWait, WeaponInterval(2, OracleRevision), 0.001f);
	EXPECT_NEAR(Mech->State.CoolWait, 0.5f, 0.001f);
	Mech->Tick(0.01f);
	EXPECT_EQ(Fired, Before + 1);
	Mech->OnFireReleased();
	Mech->Tick(0.01f);
	EXPECT_EQ(Fired, Before + 1);
}

// The fan takes three ids from the run's counter, yet the shot count, the heat and the sound are
// those of a single shot.
TEST_F(FKVPawnWeaponProbe, OnePullOfTheFanCountsOneShotAndOneShotsHeat)
{
	Mech->ApplyBuild(MakeHandLoadout(1, 0), TArray<FKVModCopy>());
	ResetWeapon(*Mech);
	const int32 NextId = GI->Profile->Run.NextId;
	Mech->FireShot();
	EXPECT_EQ(GI->Profile->Run.ShotsFired, 1);
	EXPECT_FLOAT_EQ(Mech->State.Heat, WeaponHeat(1, 0, OracleRevision));
	EXPECT_EQ(GI->Profile->Run.NextId, NextId + 3);
	EXPECT_EQ(Mech->FireKick, 1.0f);
	EXPECT_EQ(CountSound(TEXT("Shot")), 1);
}

TEST_F(FKVPawnWeaponProbe, TheShotThatReachesCapacityFiresLocksAndCountsAHeatLock)
{
	// Starts below capacity, so the shot is allowed, and the tiny surplus makes the sum reach
	// capacity despite float rounding.
	Mech->State.Heat = Capacity - WeaponHeat(2, 2, OracleRevision) + 0.00005f;
	Mech->FireShot();
	EXPECT_TRUE(Mech->State.Overheated);
	EXPECT_EQ(GI->Profile->Run.HeatLocks, 1);
	EXPECT_EQ(GI->Profile->Run.ShotsFired, 1);
	EXPECT_EQ(SoundNames()[0], FString(TEXT("/Game/Prototype/S_Heat.S_Heat@0.50")));
	// Now locked, the second call must leave the shot count at one.
	Mech->FireShot();
	EXPECT_EQ(GI->Profile->Run.ShotsFired, 1);
}
} // namespace
