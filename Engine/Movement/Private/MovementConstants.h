#pragma once

// Distances and limits shared by the character movement's source files.

#include "Core/CoreTypes.h"

namespace MovementPrivate
{
// A walking capsule hovers this far above its floor, so sweeps along the ground never scrape it and a ramp's
// face is met as a hit. Outside [Min, Max] it is moved back to the target.
constexpr double MinFloorDistCm = 1.9;
constexpr double MaxFloorDistCm = 2.4;
constexpr double TargetFloorDistCm = 2.15;
// A swept capsule stops this far short of what it hit, so the next sweep starts clear of it.
constexpr double SweepPullbackCm = 0.01;
// Extra distance added to a push out of an overlap so the capsule ends clear, not touching.
constexpr double PushOutPaddingCm = 0.01;
// A step found this much above MaxStepHeight still counts (rounding of the floor height).
constexpr double StepHeightToleranceCm = 0.05;
// Sweeps per move: a hit and a slide, a ramp, a second wall.
constexpr int32 MaxMoveIterations = 4;
constexpr int32 MaxPushOutPasses = 4;
// Mode changes inside one sub-step (falling -> walking -> falling, ...).
constexpr int32 MaxModeChangesPerSubStep = 4;
// An unclamped update still stops after this many sub-steps (more than 80 minutes at 20 Hz).
constexpr int32 MaxUnclampedSubSteps = 100000;
constexpr double MinMoveCm = 1.e-4;
constexpr double MinStepSeconds = 1.e-9;
// Normals this close count as one surface (a face contact: the contact normal is the face's).
constexpr double SameNormalDot = 1.0 - 1.e-4;
constexpr double StandardGravityZ = -980.0; // cm/s^2
} // namespace MovementPrivate
