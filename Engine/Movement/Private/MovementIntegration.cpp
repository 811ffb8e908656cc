#include "MovementIntegration.h"

#include <cmath>

namespace MovementPrivate
{
namespace
{
constexpr double TinySpeedCmPerSec = 1.e-6;
constexpr double TinyAccelerationCmPerSec2 = 1.e-6;
constexpr double TinyRate = 1.e-9;

// Speed and distance after Seconds of ds/dt = -(Deceleration + Friction s), before any floor is reached.
void FreeBrake(double Speed, double Deceleration, double Friction, double Seconds, double& OutSpeed,
	double& OutDistance)
{
	if (Friction > TinyRate)
	{
		const double Offset = Deceleration / Friction;
		const double Decay = -std::expm1(-Friction * Seconds); // 1 - e^(-d t), exact for small d t
		OutSpeed = Speed - (Speed + Offset) * Decay;
		OutDistance = (Speed + Offset) * Decay / Friction - Offset * Seconds;
		return;
	}
	OutSpeed = Speed - Deceleration * Seconds;
	OutDistance = Speed * Seconds - 0.5 * Deceleration * Seconds * Seconds;
}

// Seconds until the speed falls from Speed to FloorSpeed (infinite when it never does).
double TimeToFloor(double Speed, double Deceleration, double Friction, double FloorSpeed)
{
	if (Speed <= FloorSpeed)
	{
		return 0.0;
	}
	if (Friction > TinyRate)
	{
		const double Offset = Deceleration / Friction;
		if (FloorSpeed + Offset <= 0.0)
		{
			return INFINITY;
		}
		return std::log1p((Speed - FloorSpeed) / (FloorSpeed + Offset)) / Friction;
	}
	return Deceleration > 0.0 ? (Speed - FloorSpeed) / Deceleration : INFINITY;
}
} // namespace

double BrakeSpeed(double Speed, double Deceleration, double Friction, double FloorSpeed, double Seconds,
	double& OutDistance)
{
	OutDistance = 0.0;
	if (Seconds <= 0.0 || Speed <= 0.0)
	{
		return Speed > 0.0 ? Speed : 0.0;
	}
	const double Decel = Deceleration > 0.0 ? Deceleration : 0.0;
	const double Fric = Friction > 0.0 ? Friction : 0.0;
	if (Decel <= 0.0 && Fric <= TinyRate)
	{
		OutDistance = Speed * Seconds;
		return Speed;
	}
	double Floor = FloorSpeed > 0.0 ? FloorSpeed : 0.0;
	if (Floor >= Speed)
	{
		OutDistance = Speed * Seconds;
		return Speed;
	}
	// Without a constant part the decay never ends; it stops at the brake-to-stop speed instead.
	const bool bStopsBelowThreshold = Floor <= 0.0 && Decel <= 0.0;
	if (bStopsBelowThreshold)
	{
		Floor = BrakeToStopSpeedCmPerSec;
		if (Speed <= Floor)
		{
			return 0.0;
		}
	}
	const double Reach = TimeToFloor(Speed, Decel, Fric, Floor);
	double EndSpeed = 0.0;
	if (Reach >= Seconds)
	{
		FreeBrake(Speed, Decel, Fric, Seconds, EndSpeed, OutDistance);
		return EndSpeed > Floor ? EndSpeed : Floor;
	}
	FreeBrake(Speed, Decel, Fric, Reach, EndSpeed, OutDistance);
	if (bStopsBelowThreshold)
	{
		return 0.0;
	}
	OutDistance += Floor * (Seconds - Reach);
	return Floor;
}

FHorizontalStep StepHorizontalVelocity(const FVector& Velocity, const FVector& Acceleration,
	const FHorizontalRules& Rules, double Seconds)
{
	FHorizontalStep Step;
	const FVector Start = Velocity.GetHorizontal();
	const FVector Accel = Acceleration.GetHorizontal();
	if (Seconds <= 0.0)
	{
		Step.EndVelocity = Start;
		return Step;
	}
	const double Speed = Start.Size();
	const bool bHasInput = Accel.SizeSquared() > TinyAccelerationCmPerSec2 * TinyAccelerationCmPerSec2;
	const bool bOverMax = Speed > Rules.MaxSpeed + TinySpeedCmPerSec;

	FVector Coasted = Start; // velocity after braking or turning, before the input's acceleration
	FVector Displacement;
	if (!bHasInput || bOverMax)
	{
		// Braking; over the maximum with input pushing forward it stops at the maximum.
		const bool bPushingOn = bHasInput && (Accel | Start) > 0.0;
		const double Floor = bPushingOn ? Rules.MaxSpeed : 0.0;
		double Distance = 0.0;
		const double EndSpeed =
			BrakeSpeed(Speed, Rules.BrakingDeceleration, Rules.BrakingFriction, Floor, Seconds, Distance);
		const FVector Direction = Speed > TinySpeedCmPerSec ? Start / Speed : FVector::ZeroVector;
		Coasted = Direction * EndSpeed;
		Displacement = Direction * Distance;
	}
	else
	{
		// Friction pulls the velocity toward the input direction at the same speed: exact exponential approach.
		const FVector Target = Accel.GetSafeNormal() * Speed;
		const double Keep = std::exp(-(Rules.Friction > 0.0 ? Rules.Friction : 0.0) * Seconds);
		Coasted = Target + (Start - Target) * Keep;
		Displacement = (Start + Coasted) * (0.5 * Seconds);
	}
	if (!bHasInput)
	{
		Step.EndVelocity = Coasted;
		Step.Displacement = Displacement;
		return Step;
	}
	// The input's acceleration, capped at the larger of the maximum and the speed already held.
	const double CoastedSpeed = Coasted.Size();
	const double Cap = CoastedSpeed > Rules.MaxSpeed ? CoastedSpeed : Rules.MaxSpeed;
	FVector End = Coasted + Accel * Seconds;
	End = End.GetClampedToMaxSize(Cap);
	Step.EndVelocity = End;
	Step.Displacement = Displacement + (End - Coasted) * (0.5 * Seconds);
	return Step;
}
} // namespace MovementPrivate
