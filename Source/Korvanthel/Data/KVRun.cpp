/*
 * Moves a run field by field so that the source keeps its scalars but loses its text and arrays.
 * The constructor starts from the default member values and delegates to the assignment.
 */
#include "Korvanthel/Data/KVRun.h"

#include <utility>

FKVRun::FKVRun(FKVRun&& Other) noexcept
{
	*this = std::move(Other);
}

FKVRun& FKVRun::operator=(FKVRun&& Other) noexcept
{
	// Without this return, a self-move would reach the Empty() call below and lose the outcome
	// text.
	if (this == &Other)
	{
		return *this;
	}
	// Each field is listed by hand, so a field added to FKVRun must be added here too, or moves
	// will silently drop it.
	GeneratorRevision = Other.GeneratorRevision;
	RouteVariant = Other.RouteVariant;
	TechnicalSamples = Other.TechnicalSamples;
	PreviewDesign = Other.PreviewDesign;
	TrialScene = Other.TrialScene;
	Id = Other.Id;
	Resolution = std::move(Other.Resolution);
	// A moved-from string is only "valid but unspecified"; the source must read as empty.
	Other.Resolution.Empty();
	Active = Other.Active;
	Lab = Other.Lab;
	BossDead = Other.BossDead;
	Carrying = Other.Carrying;
	Fallback = Other.Fallback;
	Seed = Other.Seed;
	LootSeed = Other.LootSeed;
	NextId = Other.NextId;
	Stage = Other.Stage;
	Focus = Other.Focus;
	Hazards = Other.Hazards;
	Spawned = Other.Spawned;
	ShotsFired = Other.ShotsFired;
	HeatLocks = Other.HeatLocks;
	MeleeKills = Other.MeleeKills;
	DamageTaken = Other.DamageTaken;
	Elapsed = Other.Elapsed;
	Loadout.BalanceRevision = Other.Loadout.BalanceRevision;
	Loadout.Element = Other.Loadout.Element;
	Loadout.ReferenceHeight = Other.Loadout.ReferenceHeight;
	Loadout.ReferenceWidth = Other.Loadout.ReferenceWidth;
	// TArray's move leaves the source empty.
	Loadout.Slots = std::move(Other.Loadout.Slots);
	Player = Other.Player;
	Chunks = std::move(Other.Chunks);
	Objectives = std::move(Other.Objectives);
	Enemies = std::move(Other.Enemies);
	Props = std::move(Other.Props);
	Shots = std::move(Other.Shots);
	Loot = std::move(Other.Loot);
	Mods = std::move(Other.Mods);
	return *this;
}
