// KVRestoreRoundTrip: one side of the restore round trip, the real game in a headless world of its own process.
//
//     KVRestoreRoundTrip save <save-root> <out-folder>
//     KVRestoreRoundTrip restore <save-root> <out-folder>
//
// "save": a -KRVLAutoTest start on <save-root>, the expedition of seed 73129 deployed (and saved critically),
// written as "fresh.txt"; then the mech set down by the first objective, 20 frames of 1/60 s, one awake enemy hurt
// and another destroyed through the enemies' own damage, one trigger pull, 40 more frames; then the run saved
// critically through the profile store (SaveRun, which captures the world and calls SaveProfile) and the saved
// records written as "saved.txt". The normal shutdown follows (its own save captures the same world).
// "restore": a -KRVLAutoTest start on the same root (start-up loads the profile with LoadProfile), then the restore
// build, BuildExpedition(true), and before any further frame the records of the spawned actors (their places
// read from the actors) with the game mode's loot stream as "restored-actors.txt", and the run's own records as
// "restored-run.txt".
// Every list: one line per enemy, prop and shot in order with every saved field (doubles with 17 digits, floats
// with 9, so equal text means equal values), then "run next_id=.. spawned=.. loot=..".
// Exit codes: 0 written, 1 the game did not start, deploy, save, load or write, 2 bad invocation.

#include "Core/Vector.h"
#include "Core/Rotator.h"

#include "Korvanthel/Actors/KVEnemy.h"
#include "Korvanthel/Actors/KVPawn.h"
#include "Korvanthel/Actors/KVProjectile.h"
#include "Korvanthel/Actors/KVProp.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/World/KVGameMode.h"

#include "KVHeadlessGame.h"

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <string>

namespace
{
constexpr int32 RoundTripSeed = 73129;
constexpr float FramesPerSecond = 60.0f;
constexpr int32 ApproachFrames = 20;           // the enemies near the mech wake and start to move
constexpr int32 PlayFrames = 200;              // they walk, count their cooldowns down and attack
constexpr int32 FlightFrames = 2;              // the mech's shot is still in flight when the run is saved
constexpr int32 FirstObjectiveSector = 2;      // the sector of the first objective's props and enemies
constexpr double MechBackFromObjectiveH = 4.0; // where the mech is set down, before the sector's centre
constexpr double MechRaiseInH = 0.5;           // the mech's start height above the floor, as at deployment
constexpr double MechRaiseCm = 5.0;
constexpr float HurtAmount = 7.5f;
constexpr float DestroyAmount = 100000.0f;

int Fail(const std::string& Text)
{
	std::fprintf(stderr, "KVRestoreRoundTrip: %s\n", Text.c_str());
	return 1;
}

std::string Format(const char* Pattern, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* Pattern, ...)
{
	char Buffer[1024];
	va_list Arguments;
	va_start(Arguments, Pattern);
	std::vsnprintf(Buffer, sizeof(Buffer), Pattern, Arguments);
	va_end(Arguments);
	return Buffer;
}

std::string Text(const FVector& V)
{
	return Format("(%.17g,%.17g,%.17g)", V.X, V.Y, V.Z);
}

std::string Text(const FRotator& R)
{
	return Format("(%.17g,%.17g,%.17g)", R.Pitch, R.Yaw, R.Roll);
}

std::string Text(float Value)
{
	return Format("%.9g", static_cast<double>(Value));
}

std::string Text(const TArray<int32>& Values)
{
	std::string Result = "[";
	for (int32 Index = 0; Index < Values.Num(); ++Index)
	{
		Result += (Index > 0 ? "," : "") + std::to_string(Values[Index]);
	}
	return Result + "]";
}

std::string EnemyLine(const FKVEnemyState& E)
{
	return Format("enemy id=%d kind=%d room=%d wave=%d", E.Id, E.Kind, E.Room, E.Wave) + " loc=" + Text(E.Location)
		+ " rot=" + Text(E.Rotation) + " health=" + Text(E.Health) + " cooldown=" + Text(E.Cooldown)
		+ " windup=" + Text(E.Windup) + " exposure=" + Text(E.Exposure) + " slow=" + Text(E.Slow)
		+ " slow_immune=" + Text(E.SlowImmune) + " slow_strength=" + Text(E.SlowStrength)
		+ Format(" attack=%d phase=%d adds=%d", E.Attack, E.Phase, E.AddsUsed) + " aim=" + Text(E.Aim)
		+ Format(" dead=%d", E.Dead ? 1 : 0);
}

std::string PropLine(const FKVPropState& P)
{
	return Format("prop id=%d kind=%d objective=%d index=%d", P.Id, P.Kind, P.Objective, P.Index)
		+ " loc=" + Text(P.Location) + " rot=" + Text(P.Rotation) + " health=" + Text(P.Health)
		+ " progress=" + Text(P.Progress) + Format(" used=%d active=%d", P.Used ? 1 : 0, P.Active ? 1 : 0)
		+ " resources=" + Text(P.Resources) + " mods=" + Text(P.Mods);
}

std::string ShotLine(const FKVShotState& S)
{
	std::string Hits = "[";
	for (int32 Index = 0; Index < S.Hits.Num(); ++Index)
	{
		Hits += (Index > 0 ? "," : "") + std::to_string(S.Hits[Index].Id) + ":" + Text(S.Hits[Index].Amount);
	}
	return Format("shot id=%d owner=%d hostile=%d geometry=%d behavior=%d element=%d", S.Id, S.OwnerId,
			   S.Hostile ? 1 : 0, S.Geometry, S.Behavior, S.Element)
		+ " loc=" + Text(S.Location) + " vel=" + Text(S.Velocity) + " acc=" + Text(S.Acceleration)
		+ " blast=" + Text(S.BlastTarget) + " flight=" + Text(S.FlightRemaining)
		+ Format(" area=%d", S.HostileArea ? 1 : 0) + " damage=" + Text(S.Damage) + " remaining=" + Text(S.Remaining)
		+ " radius=" + Text(S.Radius) + Format(" penetrated=%d", S.Penetrated) + " hits=" + Hits + "]";
}

std::string RunLine(const FKVRun& Run, int32 LootState)
{
	return Format("run next_id=%d spawned=%d loot=%d", Run.NextId, Run.Spawned, LootState);
}

// The run's own records and counters, with its saved loot state.
std::string RunRecords(const FKVRun& Run)
{
	std::string Lines;
	for (const FKVEnemyState& Enemy : Run.Enemies)
	{
		Lines += EnemyLine(Enemy) + "\n";
	}
	for (const FKVPropState& Prop : Run.Props)
	{
		Lines += PropLine(Prop) + "\n";
	}
	for (const FKVShotState& Shot : Run.Shots)
	{
		Lines += ShotLine(Shot) + "\n";
	}
	return Lines + RunLine(Run, Run.LootSeed) + "\n";
}

// The records of the game mode's live actors, each placed where its actor stands, and the loot stream's state.
std::string ActorRecords(const AKVGameMode& Mode, const FKVRun& Run)
{
	std::string Lines;
	for (const AKVEnemy* Enemy : Mode.Enemies)
	{
		FKVEnemyState Seen = Enemy->State;
		Seen.Location = Enemy->GetActorLocation();
		Seen.Rotation = Enemy->GetActorRotation();
		Lines += EnemyLine(Seen) + "\n";
	}
	for (const AKVProp* Prop : Mode.Props)
	{
		FKVPropState Seen = Prop->State;
		Seen.Location = Prop->GetActorLocation();
		Lines += PropLine(Seen) + "\n";
	}
	for (const AKVProjectile* Shot : Mode.Shots)
	{
		if (!Shot->bResolved)
		{
			FKVShotState Seen = Shot->State;
			Seen.Location = Shot->GetActorLocation();
			Lines += ShotLine(Seen) + "\n";
		}
	}
	return Lines + RunLine(Run, Mode.LootStream.GetCurrentSeed()) + "\n";
}

bool WriteText(const std::string& Path, const std::string& Lines)
{
	std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
	Out << Lines;
	Out.close();
	return !Out.fail();
}

// The first enemy after Skip that is awake (shown) and alive, or null.
AKVEnemy* FindAwakeEnemy(const AKVGameMode& Mode, const AKVEnemy* Skip)
{
	for (AKVEnemy* Enemy : Mode.Enemies)
	{
		if (Enemy != Skip && !Enemy->IsHidden() && !Enemy->State.Dead && Mode.IsEnemyActive(Enemy))
		{
			return Enemy;
		}
	}
	return nullptr;
}

int Save(const std::string& SaveRoot, const std::string& OutFolder)
{
	FKVHeadlessGame Game;
	std::string Why;
	if (!Game.StartAndDeploy(SaveRoot, FramesPerSecond, RoundTripSeed, Why))
	{
		return Fail(Why);
	}
	AKVGameMode& Mode = *Game.GetMode();
	const FKVRun& Run = Game.GetInstance()->Profile->Run;
	if (!WriteText(OutFolder + "/fresh.txt", RunRecords(Run)))
	{
		return Fail("fresh.txt could not be written into " + OutFolder);
	}

	const double H = Mode.GetHeightUnit();
	Mode.Robot->SetActorLocation(
		Mode.GetSectorPoint(FirstObjectiveSector, FVector(-MechBackFromObjectiveH * H, 0.0, 0.0))
		+ FVector(0.0, 0.0, MechRaiseInH * H + MechRaiseCm));
	Game.Tick(ApproachFrames);
	AKVEnemy* const Hurt = FindAwakeEnemy(Mode, nullptr);
	AKVEnemy* const Destroyed = FindAwakeEnemy(Mode, Hurt);
	if (Hurt == nullptr || Destroyed == nullptr)
	{
		return Fail("fewer than two enemies woke by the first objective");
	}
	(void)Hurt->ApplyDamage(HurtAmount, 0, 0, false, nullptr);
	if (!Destroyed->ApplyDamage(DestroyAmount, 0, 0, false, nullptr))
	{
		return Fail("the enemy to destroy survived");
	}
	Game.Tick(PlayFrames);
	Mode.Robot->FireShot();
	Game.Tick(FlightFrames);
	if (!Mode.SaveRun(true))
	{
		return Fail("the played run did not save: " + Game.GetInstance()->SaveError.ToUtf8());
	}
	if (!WriteText(OutFolder + "/saved.txt", RunRecords(Run)))
	{
		return Fail("saved.txt could not be written into " + OutFolder);
	}
	Game.Stop();
	std::printf("KVRestoreRoundTrip: saved seed %d into %s\n", RoundTripSeed, SaveRoot.c_str());
	return 0;
}

int Restore(const std::string& SaveRoot, const std::string& OutFolder)
{
	FKVHeadlessGame Game;
	std::string Why;
	if (!Game.Start(SaveRoot, FramesPerSecond, Why))
	{
		return Fail(Why);
	}
	UKVGameInstance& Instance = *Game.GetInstance();
	if (Instance.Profile == nullptr || Instance.bSaveBlocked || !Instance.Profile->Run.Active)
	{
		return Fail("start-up did not load a profile with its active run: " + Instance.SaveError.ToUtf8());
	}
	AKVGameMode& Mode = *Game.GetMode();
	Mode.BuildExpedition(true);
	const FKVRun& Run = Instance.Profile->Run;
	if (!WriteText(OutFolder + "/restored-actors.txt", ActorRecords(Mode, Run))
		|| !WriteText(OutFolder + "/restored-run.txt", RunRecords(Run)))
	{
		return Fail("the restored lists could not be written into " + OutFolder);
	}
	Game.Stop();
	std::printf("KVRestoreRoundTrip: restored from %s\n", SaveRoot.c_str());
	return 0;
}
} // namespace

int main(int ArgC, char** ArgV)
{
	const std::string Command = ArgC == 4 ? ArgV[1] : "";
	if (Command == "save")
	{
		return Save(ArgV[2], ArgV[3]);
	}
	if (Command == "restore")
	{
		return Restore(ArgV[2], ArgV[3]);
	}
	std::fprintf(stderr, "usage: KVRestoreRoundTrip save|restore <save-root> <out-folder>\n");
	return 2;
}
