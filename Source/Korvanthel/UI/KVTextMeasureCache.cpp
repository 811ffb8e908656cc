/*
 * Remembers measured text sizes and wrapped rows so that repeated strings skip the measurer.
 * WrapRows looks for finished rows first and otherwise builds them through Measure, so one wrap
 * also stores the size of each growing candidate line. The text scale is in neither key, so
 * SetTextScale has to run before lookups at a new scale.
 */
#include "Korvanthel/UI/KVTextMeasureCache.h"

#include <cmath>

namespace
{
bool IsWrapBreak(TCHAR Character)
{
	return Character == TEXT(' ') || Character == TEXT('\t') || Character == TEXT('\r') || Character == TEXT('\n');
}

TArray<FString> SplitWords(const FString& Text)
{
	TArray<FString> Words;
	FString Word;
	for (int32 Index = 0; Index < Text.Len(); ++Index)
	{
		const TCHAR Character = Text[Index];
		if (IsWrapBreak(Character))
		{
			if (!Word.IsEmpty())
			{
				Words.Add(Word);
				Word.Empty();
			}
			continue;
		}
		Word.AppendChar(Character);
	}
	if (!Word.IsEmpty())
	{
		Words.Add(Word);
	}
	return Words;
}
} // namespace

FVector2D FKVTextMeasureCache::Measure(const FString& Text, const FKVTextMeasurer& Measurer)
{
	if (const FVector2D* Known = Sizes.Find(Text))
	{
		++Hits;
		return *Known;
	}
	++Misses;
	// Emptying comes before the insert: with 512 sizes held, the next new text leaves a map of
	// one.
	if (Sizes.Num() > MaxSizes - 1)
	{
		Sizes.Empty();
	}
	const FVector2D Size = Measurer ? Measurer(Text) : FVector2D(0.0, 0.0);
	Sizes.Add(Text, Size);
	return Size;
}

void FKVTextMeasureCache::SetTextScale(float Scale)
{
	// NaN equals nothing, itself included, so without the first test a NaN scale would empty both
	// maps on each call.
	if (std::isnan(Scale) || Scale == TextScale)
	{
		return;
	}
	TextScale = Scale;
	Sizes.Empty();
	Rows.Empty();
}

TArray<FString> FKVTextMeasureCache::WrapRows(const FString& Text, float Width, const FKVTextMeasurer& Measurer)
{
	const FString Key = FString::Printf(TEXT("%.2f/"), static_cast<double>(Width)) + Text;
	if (const TArray<FString>* Known = Rows.Find(Key))
	{
		++Hits;
		return *Known;
	}

	TArray<FString> Result;
	FString Line;
	for (const FString& Word : SplitWords(Text))
	{
		const FString Candidate = Line.IsEmpty() ? Word : Line + TEXT(" ") + Word;
		// The empty-line test lets a too-wide word start a row instead of pushing an empty one. If
		// five characters fit, "AA BB CC" gives "AA BB" and "CC".
		if (Measure(Candidate, Measurer).X <= Width || Line.IsEmpty())
		{
			Line = Candidate;
		}
		else
		{
			Result.Add(Line);
			Line = Word;
		}
	}
	if (!Line.IsEmpty())
	{
		Result.Add(Line);
	}

	if (Rows.Num() > MaxRowSets - 1)
	{
		Rows.Empty();
	}
	Rows.Add(Key, Result);
	return Result;
}

void FKVTextMeasureCache::Empty()
{
	Sizes.Empty();
	Rows.Empty();
}
