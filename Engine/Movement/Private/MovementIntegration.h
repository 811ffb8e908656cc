#pragma once

// Closed-form integration of the horizontal velocity rules, so a step of any length gives the same motion as
// many small ones: braking dv/dt = -(c v_hat + d v) and the friction that turns a velocity toward the input are
// solved exactly over the step; acceleration is integrated with the trapezoid rule, exact for a constant one.
// Vectors are horizontal (Z is ignored and returned as 0); speeds cm/s, times seconds.

#include "Core/Vector.h"

namespace MovementPrivate
{
// Speed below which braking with no constant deceleration stops a character outright (an exponential decay
// alone never reaches zero).
constexpr double BrakeToStopSpeedCmPerSec = 10.0;

struct FHorizontalStep
{
	FVector EndVelocity;  // horizontal velocity at the end of the step
	FVector Displacement; // horizontal distance covered during the step
};

// Speed after braking from Speed for Seconds with constant deceleration Deceleration and friction Friction, never
// below FloorSpeed; OutDistance gets the distance covered. With both terms zero the speed is kept.
double BrakeSpeed(double Speed, double Deceleration, double Friction, double FloorSpeed, double Seconds,
	double& OutDistance);

struct FHorizontalRules
{
	double MaxSpeed = 0.0;            // input cannot push the speed above this
	double Friction = 0.0;            // 1/s, turns the velocity toward the input
	double BrakingFriction = 0.0;     // 1/s, the d of braking (friction times the braking factor)
	double BrakingDeceleration = 0.0; // cm/s^2, the c of braking
};

// One step of the horizontal rules: Acceleration (cm/s^2, horizontal, its size at most the maximum) is the
// input times the maximum acceleration; zero means no input.
FHorizontalStep StepHorizontalVelocity(const FVector& Velocity, const FVector& Acceleration,
	const FHorizontalRules& Rules, double Seconds);
} // namespace MovementPrivate
