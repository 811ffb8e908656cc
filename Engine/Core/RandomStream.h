#pragma once

// FRandomStream: the seeded generator every run generator shares. The state is a 32-bit word; each draw first
// advances it, State = State * 196314165 + 907633515 (mod 2^32), and then reads the new state. A fraction is the
// top 23 bits of the new state as a float mantissa, (State >> 9) / 2^23, in [0, 1). The stream keeps the seed it
// was initialised with, so Reset replays the same sequence; only the state moves while drawing.

#include "Core/CoreTypes.h"

struct FVector;

class FRandomStream
{
public:
	FRandomStream() = default;
	// Seed and state both set to InSeed (its 32 bits as an unsigned word).
	explicit FRandomStream(int32 InSeed) { Initialize(InSeed); }

	// Seed and state both set to InSeed.
	void Initialize(int32 InSeed);
	// The state goes back to the initial seed.
	void Reset() { State = static_cast<uint32>(InitialSeed); }
	int32 GetInitialSeed() const { return InitialSeed; }
	// The current state as a signed word (the value a save stores and SetCurrentSeed restores).
	int32 GetCurrentSeed() const { return static_cast<int32>(State); }
	// Replaces the state only; the initial seed stays.
	void SetCurrentSeed(int32 InState) { State = static_cast<uint32>(InState); }
	uint32 GetCurrentState() const { return State; }

	// One draw: a float in [0, 1) with 23 bits of resolution.
	float GetFraction();
	float FRand() { return GetFraction(); }
	// One draw: the whole new state.
	uint32 GetUnsignedInt();
	// One draw when A > 0: trunc(GetFraction() * A) computed in float, kept below A; 0 and no draw when A <= 0.
	int32 RandHelper(int32 A);
	// Min + RandHelper(Max - Min + 1): an integer in [Min, Max]; Min and no draw when Max < Min.
	int32 RandRange(int32 Min, int32 Max);
	// One draw: Min + (Max - Min) * GetFraction().
	float FRandRange(float Min, float Max);
	// A unit vector uniform on the sphere: draws triples in the cube until one falls inside the unit ball.
	FVector VRand();

private:
	void MutateState() { State = State * 196314165u + 907633515u; }

	int32 InitialSeed = 0;
	uint32 State = 0;
};
