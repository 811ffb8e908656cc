#pragma once

// FKVTextMeasureCache: text sizes and word-wrapped rows, remembered across frames so a steady HUD measures
// nothing new. Keys compare exactly (letter case matters: "CALOR" and "Calor" measure apart). Both maps are
// emptied when full rather than evicted piece by piece, and when the text scale changes.

#include "Core/Array.h"
#include "Core/Function.h"
#include "Core/Map.h"
#include "Core/String.h"
#include "Core/Vector2D.h"

// Measures one text; the HUD's measures on its canvas in the small font at the frame's scale.
using FKVTextMeasurer = TFunction<FVector2D(const FString&)>;

struct FKVTextMeasureCache
{
	static constexpr int32 MaxSizes = 512;
	static constexpr int32 MaxRowSets = 128;

	TMap<FString, FVector2D> Sizes;
	TMap<FString, TArray<FString>> Rows; // key: the width as "%.2f/" followed by the text
	float TextScale = 0.0f;              // 0 until the first frame, so that frame always resets
	int32 Hits = 0;
	int32 Misses = 0;

	// The size of Text, measured with Measurer only when not already known.
	FVector2D Measure(const FString& Text, const FKVTextMeasurer& Measurer);
	// Empties both maps when Scale differs from TextScale; a NaN scale counts as equal.
	void SetTextScale(float Scale);
	// Text split at blanks into greedy rows no wider than Width (a wider word stands alone); an empty or
	// blank text gives no rows.
	TArray<FString> WrapRows(const FString& Text, float Width, const FKVTextMeasurer& Measurer);
	// Empties both maps and releases their storage.
	void Empty();
};
