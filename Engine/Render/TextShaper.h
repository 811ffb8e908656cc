#pragma once

// FTextShaper: the engine's text: system fonts opened with FreeType, shaped with HarfBuzz (kerning, ligatures),
// measured and rasterised at whole pixel sizes (FFontSpec's size mapping). Measuring and drawing read the same
// shaped runs, and nothing here needs a GPU, so sizes are identical with or without one.
// Each typeface is a chain of font files: a character takes the first file of the chain that has it; one that no
// file has becomes a missing glyph, drawn as a box 0.6 em wide. A chain with no file found draws boxes only.
// Shaped texts are cached per text, typeface and pixel size (at most MaxCachedTexts; the cache then starts over).
// Lines break at '\n'; '\r' and other control characters are dropped; a tab counts as a space. Game thread only.

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/String.h"
#include "Core/Vector2D.h"
#include "Engine/FontSpec.h"
#include "Engine/TextMeasurer.h"

#include <memory>

// The font files of each typeface, in fallback order; files that do not exist are skipped.
struct FFontFileSet
{
	TArray<FString> Regular;
	TArray<FString> Bold;

	// Roboto (fonts-roboto-unhinted) with DejaVu Sans (fonts-dejavu-core) behind it, at their Debian places.
	static FFontFileSet GetSystemDefault();
};

struct FShapedGlyph
{
	int32 FaceIndex = INDEX_NONE; // font file (FTextShaper::GetFacePath); INDEX_NONE = missing glyph, a box
	uint32 GlyphIndex = 0;        // glyph of that file
	float X = 0.0f;               // origin's distance from the line's start, pixels
	float Y = 0.0f;               // origin's offset above the baseline, pixels
};

struct FShapedLine
{
	TArray<FShapedGlyph> Glyphs;
	float Width = 0.0f; // advance of the whole line, pixels
};

struct FShapedText
{
	TArray<FShapedLine> Lines;
	FTextLineMetrics Metrics;
	FVector2D Size = FVector2D::ZeroVector; // widest line by lines x line height
};

// A rasterised glyph: 8-bit coverage, rows top to bottom.
struct FGlyphBitmap
{
	int32 Width = 0;
	int32 Height = 0;
	int32 Left = 0; // from the origin to the bitmap's left edge, pixels
	int32 Top = 0;  // from the baseline up to the bitmap's top row, pixels
	TArray<uint8> Coverage;
};

class FTextShaper final : public ITextMeasurer
{
public:
	static constexpr int32 MaxCachedTexts = 4096;
	// The box of a missing glyph, in em.
	static constexpr float MissingGlyphAdvanceEm = 0.6f;

	FTextShaper();
	explicit FTextShaper(const FFontFileSet& Files);
	~FTextShaper() override;
	FTextShaper(const FTextShaper&) = delete;
	FTextShaper& operator=(const FTextShaper&) = delete;

	// True when the chain of "Regular" found at least one file.
	bool HasFonts() const;
	int32 GetNumFaces() const;
	// The file a face was opened from; empty for an index out of range.
	FString GetFacePath(int32 FaceIndex) const;

	FVector2D MeasureText(const FString& Text, const FFontSpec& Font, float Scale) override;
	FTextLineMetrics GetLineMetrics(const FFontSpec& Font, float Scale) override;

	// The shaped form of Text (empty for empty text or a scale that is not a positive finite number). The reference
	// stays valid until the next call of ShapeText.
	const FShapedText& ShapeText(const FString& Text, const FFontSpec& Font, float Scale);
	// Rasterises one glyph of a shaped text at PixelSize (a missing glyph gives its box); false (OutBitmap
	// emptied) when FreeType refuses it.
	[[nodiscard]] bool RasterizeGlyph(const FShapedGlyph& Glyph, int32 PixelSize, FGlyphBitmap& OutBitmap);

	// Shaping work since construction: texts shaped anew and texts found in the cache.
	int64 GetNumShaped() const { return NumShaped; }
	int64 GetNumCacheHits() const { return NumCacheHits; }

private:
	struct FImpl;
	std::unique_ptr<FImpl> Impl;
	int64 NumShaped = 0;
	int64 NumCacheHits = 0;
};
