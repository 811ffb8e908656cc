#pragma once

// Placement of HUD world labels: a box is moved up and down from its wished position until it overlaps
// nothing already placed. Touching edges count as overlapping.

#include "Core/Array.h"
#include "Core/Vector2D.h"

#include "Korvanthel/UI/KVLabelRect.h"

// Places a box of Size inside Area against InOutPlaced. InOutPosition is clamped into the area and, on
// success, holds the placed corner; the placed box is appended to InOutPlaced. False (nothing appended) for a
// size that is not positive or larger than the area, a position that is not finite, or when 32 vertical
// offsets all overlap.
bool PlaceLabelWithoutOverlap(FVector2D& InOutPosition, const FVector2D& Size, const FKVLabelRect& Area,
	TArray<FKVLabelRect>& InOutPlaced);
