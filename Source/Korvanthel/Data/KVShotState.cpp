/*
 * Implements the move of a shot's state, with the constructor delegating to the assignment so that
 * the field list exists once.
 */
#include "Korvanthel/Data/KVShotState.h"

#include <utility>

FKVShotState::FKVShotState(FKVShotState&& Other) noexcept
{
	*this = std::move(Other);
}

FKVShotState& FKVShotState::operator=(FKVShotState&& Other) noexcept
{
	if (this == &Other)
	{
		return *this;
	}
	// A field added to the struct must be added here too: the defaulted copy would carry it, but a
	// move would silently lose it.
	Id = Other.Id;
	OwnerId = Other.OwnerId;
	Hostile = Other.Hostile;
	Geometry = Other.Geometry;
	Behavior = Other.Behavior;
	Element = Other.Element;
	Location = Other.Location;
	Velocity = Other.Velocity;
	Acceleration = Other.Acceleration;
	BlastTarget = Other.BlastTarget;
	FlightRemaining = Other.FlightRemaining;
	HostileArea = Other.HostileArea;
	Damage = Other.Damage;
	Remaining = Other.Remaining;
	Radius = Other.Radius;
	Penetrated = Other.Penetrated;
	// TArray's move leaves the source empty.
	Hits = std::move(Other.Hits);
	return *this;
}
