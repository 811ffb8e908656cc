#pragma once

// Root-motion sources: velocities a character's movement takes for a while instead of (Override) or on top of
// (Additive) its own, still moved by sweeps so walls stop them. Times are seconds of movement simulated since
// the source was applied; a negative duration runs until the source is removed. The movement component applies,
// advances, reports and removes them (UCharacterMovementComponent); when an Override source ends the character
// keeps the velocity it last had and its own physics (braking, gravity) takes over from there.

#include "Core/CoreTypes.h"
#include "Core/Name.h"
#include "Core/Vector.h"

// How a source's velocity combines with the character's.
enum class ERootMotionAccumulateMode : uint8
{
	Override = 0, // replaces the velocity (the highest priority Override source wins)
	Additive = 1, // added to the displacement of each step, the character's own velocity left alone
};

enum class ERootMotionSourceSettingsFlags : uint8
{
	IgnoreZAccumulate = 0x01, // the source leaves vertical velocity to the character's own physics
};

struct FRootMotionSourceSettings
{
	uint8 Flags = 0;

	void SetFlag(ERootMotionSourceSettingsFlags Flag) { Flags = static_cast<uint8>(Flags | static_cast<uint8>(Flag)); }
	void UnSetFlag(ERootMotionSourceSettingsFlags Flag)
	{
		Flags = static_cast<uint8>(Flags & ~static_cast<uint8>(Flag));
	}
	bool HasFlag(ERootMotionSourceSettingsFlags Flag) const { return (Flags & static_cast<uint8>(Flag)) != 0; }
};

struct FRootMotionSource
{
	// A source whose remaining time is below this many seconds counts as finished (float times of frames that
	// sum to a duration land within a few ulps of it).
	static constexpr float FinishToleranceSeconds = 1.e-6f;

	virtual ~FRootMotionSource() = default;

	FName InstanceName;  // found and removed by this name
	uint16 Priority = 0; // higher first; among Override sources the first one wins
	uint16 LocalID = 0;  // given by ApplyRootMotionSource; 0 until applied
	ERootMotionAccumulateMode AccumulateMode = ERootMotionAccumulateMode::Override;
	FRootMotionSourceSettings Settings;
	float Duration = -1.0f; // seconds; negative: until removed

	float GetTime() const { return CurrentTime; }
	float GetDuration() const { return Duration; }
	bool IsTimeOutEnabled() const { return Duration >= 0.0f; }
	// Seconds left (0 once finished; a large value for a source without time-out).
	float GetRemainingTime() const;
	bool IsFinished() const;

	// The velocity (cm/s) the source asks for over the next DeltaSeconds from its current time.
	virtual FVector ComputeVelocity(float DeltaSeconds) const = 0;

	// Internal: the movement component advances the time by the seconds it simulated.
	void AdvanceTime(float DeltaSeconds);

protected:
	float CurrentTime = 0.0f;
};

// A constant velocity Force (cm/s) for the whole duration. With a duration of t seconds it covers Force * t.
struct FRootMotionSource_ConstantForce : public FRootMotionSource
{
	FVector Force = FVector::ZeroVector;

	FVector ComputeVelocity(float DeltaSeconds) const override { return Force; }
};
