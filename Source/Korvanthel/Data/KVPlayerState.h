#pragma once

// The saved state of the mech; the mech actor embeds one. Saved under the registered name "KVPlayerState".
// Every timer (guard, radar, shot, cooling, dash, melee, landing, downed, revive, protection) is in seconds,
// finite and at least 0.

#include "Core/CoreTypes.h"
#include "Core/Rotator.h"
#include "Core/Vector.h"
#include "CoreUObject/Reflection.h"

struct FKVPlayerState
{
	float GuardTime = 0.0f;                         // seconds of frontal guard left
	float GuardWait = 0.0f;                         // guard cooldown left
	float RadarTime = 0.0f;                         // seconds of pulse radar left
	float RadarWait = 0.0f;                         // pulse cooldown left
	FVector Location;                               // position
	FVector Velocity;                               // world units per second
	FRotator Rotation;                              // control rotation
	float Health = 100.0f;                          // current health
	float Heat = 0.0f;                              // weapon heat, at least 0
	float ShotWait = 0.0f;                          // seconds until the next shot
	float CoolWait = 0.0f;                          // delay before cooling starts
	float DashWait = 0.0f;                          // dash recharge left
	float DashTime = 0.0f;                          // dash time left
	FVector DashDirection = FVector(1.0, 0.0, 0.0); // direction of the current dash
	float MeleeWait = 0.0f;                         // melee cooldown left
	float LandingWait = 0.0f;                       // landing lag left
	float DownTime = 0.0f;                          // seconds spent downed
	float ReviveProgress = 0.0f;                    // seconds of self-revive done
	float Protection = 0.0f;                        // post-revive protection left
	int32 Reactivations = 1;                        // self-revives left, 0..1
	bool Overheated = false;                        // weapon locked by heat
	bool Downed = false;                            // the mech is down (health exactly 0)
	bool Reviving = false;                          // a self-revive runs (only while downed with a reactivation left)

	friend bool operator==(const FKVPlayerState& A, const FKVPlayerState& B) = default;
};

DECLARE_STRUCT(FKVPlayerState)
