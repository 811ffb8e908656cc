#include "Core/RandomStream.h"

#include "Core/MathUtility.h"
#include "Core/Vector.h"

#include <cstring>

namespace
{
constexpr uint32 FloatOneBits = 0x3F800000u; // 1.0f: sign 0, exponent 127, mantissa 0
constexpr int32 MantissaShift = 9;           // 32 - 23 mantissa bits
// Points this close to the centre have no usable direction and are drawn again.
constexpr double MinBallSquare = 1.e-8;
} // namespace

void FRandomStream::Initialize(int32 InSeed)
{
	InitialSeed = InSeed;
	State = static_cast<uint32>(InSeed);
}

float FRandomStream::GetFraction()
{
	MutateState();
	const uint32 Bits = FloatOneBits | (State >> MantissaShift);
	float OneToTwo = 0.0f;
	std::memcpy(&OneToTwo, &Bits, sizeof(OneToTwo));
	return OneToTwo - 1.0f;
}

uint32 FRandomStream::GetUnsignedInt()
{
	MutateState();
	return State;
}

int32 FRandomStream::RandHelper(int32 A)
{
	if (A <= 0)
	{
		return 0;
	}
	const int32 Value = FMath::TruncToInt(GetFraction() * static_cast<float>(A));
	return Value < A - 1 ? Value : A - 1;
}

int32 FRandomStream::RandRange(int32 Min, int32 Max)
{
	const int64 Range = static_cast<int64>(Max) - static_cast<int64>(Min) + 1;
	if (Range <= 0)
	{
		return Min;
	}
	// A span wider than int32 (Min near the bottom, Max near the top) is drawn in 64 bits.
	const int64 Value = FMath::TruncToInt64(static_cast<double>(GetFraction() * static_cast<float>(Range)));
	const int64 Kept = Value < Range - 1 ? Value : Range - 1;
	return static_cast<int32>(static_cast<int64>(Min) + Kept);
}

float FRandomStream::FRandRange(float Min, float Max)
{
	return Min + (Max - Min) * GetFraction();
}

FVector FRandomStream::VRand()
{
	for (;;)
	{
		const FVector Candidate(FRandRange(-1.0f, 1.0f), FRandRange(-1.0f, 1.0f), FRandRange(-1.0f, 1.0f));
		const double SquareSum = Candidate.SizeSquared();
		if (SquareSum <= 1.0 && SquareSum > MinBallSquare)
		{
			return Candidate / FMath::Sqrt(SquareSum);
		}
	}
}
