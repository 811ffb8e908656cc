/*
 * Places labels one at a time so that each accepted box clears those in the caller's list. The
 * wanted position is clamped into the area, then rows above and below are tried at the same X.
 * Accepted boxes join the list, so earlier calls get first choice.
 */
#include "Korvanthel/UI/KVLabelPlacement.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32 MaxTries = 32;
constexpr double GapPixels = 8.0;

bool Overlaps(double X, double Y, double W, double H, const FKVLabelRect& Other)
{
	return X + W >= Other.Min.X && X <= Other.Max.X && Y + H >= Other.Min.Y && Y <= Other.Max.Y;
}
} // namespace

bool PlaceLabelWithoutOverlap(FVector2D& InOutPosition, const FVector2D& Size, const FKVLabelRect& Area,
	TArray<FKVLabelRect>& InOutPlaced)
{
	const double W = Size.X;
	const double H = Size.Y;
	// The negated tests also reject NaN sizes, and the size limits keep the clamp bounds below in
	// order.
	if (!(W > 0.0) || !(H > 0.0) || W > Area.Max.X - Area.Min.X || H > Area.Max.Y - Area.Min.Y
		|| !std::isfinite(InOutPosition.X) || !std::isfinite(InOutPosition.Y))
	{
		return false;
	}
	InOutPosition.X = std::clamp(InOutPosition.X, Area.Min.X, Area.Max.X - W);
	InOutPosition.Y = std::clamp(InOutPosition.Y, Area.Min.Y, Area.Max.Y - H);

	const double Step = H + GapPixels;
	for (int32 Try = 0; Try < MaxTries; ++Try)
	{
		// Offsets 0, -1, +1, -2, +2, ... steps; negative moves up the screen.
		const int32 Multiple = (Try + 1) / 2;
		// With H = 12 the step is 20: offsets run 0, -20, +20, up to -320.
		const double Offset = (Try % 2 == 1 ? -1.0 : 1.0) * Multiple * Step;
		const double Y = InOutPosition.Y + Offset;
		if (Y < Area.Min.Y || Y + H > Area.Max.Y)
		{
			continue;
		}
		bool bFree = true;
		for (const FKVLabelRect& Placed : InOutPlaced)
		{
			if (Overlaps(InOutPosition.X, Y, W, H, Placed))
			{
				bFree = false;
				break;
			}
		}
		if (bFree)
		{
			InOutPosition.Y = Y;
			FKVLabelRect Box;
			Box.Min = FVector2D(InOutPosition.X, Y);
			Box.Max = FVector2D(InOutPosition.X + W, Y + H);
			Box.bValid = true;
			InOutPlaced.Add(Box);
			return true;
		}
	}
	// The position stays clamped and the list unchanged.
	return false;
}
