/*
 * Formats the channels as decimal numbers in constructor order, not memory order.
 */
#include "Core/Color.h"

FString FColor::ToString() const
{
	return FString::Printf(TEXT("(R=%d,G=%d,B=%d,A=%d)"), static_cast<int32>(R), static_cast<int32>(G),
		static_cast<int32>(B), static_cast<int32>(A));
}
