#pragma once

// FSlateFontInfo: the font a widget's text is measured and drawn in: a typeface of the engine's default font
// ("Regular") at an integer size in points. The renderer owns the one mapping from points to pixels
// (Engine/FontSpec.h), so layout and drawing always agree.

#include "Core/CoreTypes.h"
#include "Core/Name.h"
#include "Engine/FontSpec.h"

struct FSlateFontInfo
{
	FName TypefaceFontName = FName(TEXT("Regular"));
	int32 Size = 10; // points

	FSlateFontInfo() = default;
	FSlateFontInfo(FName InTypeface, int32 InSize)
		: TypefaceFontName(InTypeface)
		, Size(InSize)
	{
	}

	// The renderer's form of the same font.
	FFontSpec ToFontSpec() const
	{
		FFontSpec Spec;
		Spec.Typeface = TypefaceFontName;
		Spec.Size = Size;
		return Spec;
	}

	friend bool operator==(const FSlateFontInfo& A, const FSlateFontInfo& B)
	{
		return A.TypefaceFontName == B.TypefaceFontName && A.Size == B.Size;
	}
	friend bool operator!=(const FSlateFontInfo& A, const FSlateFontInfo& B) { return !(A == B); }
};
