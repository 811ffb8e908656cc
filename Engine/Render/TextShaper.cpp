/*
 * Turns strings into positioned glyphs and glyphs into coverage bitmaps. The constructor opens the
 * font files and builds one fallback chain per typeface; after that ShapeText looks in the cache
 * and, on a miss, has Shape decode the text, pick a face for each character and hand every
 * finished line to ShapeLine. RasterizeGlyph later takes the face and glyph numbers found there
 * and renders them with FreeType. HarfBuzz does the measuring and FreeType the drawing, so each
 * face is opened in both, and the pixel size is what keeps the two in step.
 */
#include "Render/TextShaper.h"

#include "Core/Paths.h"
#include "Render/RenderLog.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// HarfBuzz positions come in 1/64 pixel when the font's scale is the pixel size times 64 (26.6 fixed point).
constexpr float HbUnitsPerPixel = 64.0f;
// Box of a missing glyph relative to the em: height, inset from the origin and outline width.
constexpr float MissingBoxHeightEm = 0.7f;
constexpr float MissingBoxInsetEm = 0.05f;
constexpr float MissingBoxStrokeEm = 1.0f / 14.0f;
constexpr char32_t ReplacementCharacter = 0xFFFD;

enum class ETypefaceChain : uint8
{
	Regular = 0,
	Bold = 1,
	Count = 2,
};

// Holds the final pixel size instead of font size and scale, so different pairs that land on the
// same pixel size share one cache entry.
struct FTextKey
{
	std::u16string Text;
	uint32 Chain = 0;
	int32 PixelSize = 0;

	bool operator==(const FTextKey& Other) const
	{
		return Chain == Other.Chain && PixelSize == Other.PixelSize && Text == Other.Text;
	}
};

struct FTextKeyHash
{
	// Equal keys must hash alike, so this may read just the fields that operator== compares.
	size_t operator()(const FTextKey& Key) const
	{
		const size_t TextHash = std::hash<std::u16string>()(Key.Text);
		return TextHash ^ (static_cast<size_t>(Key.Chain) * 0x9E3779B97F4A7C15ull)
			^ (static_cast<size_t>(Key.PixelSize) << 20);
	}
};

// One character of a line after the control characters are gone.
struct FLineCharacter
{
	char32_t Codepoint = 0;
	int32 FaceIndex = INDEX_NONE;
};

// Covers 0x00-0x1F and 0x7F-0x9F; the no-break space at 0xA0 stays. Shape deals with newline and
// tab before asking, as both would be dropped here.
bool IsDroppedControl(char32_t Codepoint)
{
	return Codepoint < 0x20 || (Codepoint >= 0x7F && Codepoint < 0xA0);
}

// Decodes UTF-16 into code points; an unpaired surrogate becomes U+FFFD.
void DecodeUtf16(const std::u16string& Text, std::vector<char32_t>& OutCodepoints)
{
	OutCodepoints.clear();
	OutCodepoints.reserve(Text.size());
	for (size_t Index = 0; Index < Text.size(); ++Index)
	{
		const char32_t Unit = Text[Index];
		if (Unit >= 0xD800 && Unit <= 0xDBFF && Index + 1 < Text.size() && Text[Index + 1] >= 0xDC00
			&& Text[Index + 1] <= 0xDFFF)
		{
			// For example D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra
			// step skips the second half of the pair.
			OutCodepoints.push_back(0x10000 + ((Unit - 0xD800) << 10) + (Text[Index + 1] - 0xDC00));
			++Index;
		}
		else if (Unit >= 0xD800 && Unit <= 0xDFFF)
		{
			OutCodepoints.push_back(ReplacementCharacter);
		}
		else
		{
			OutCodepoints.push_back(Unit);
		}
	}
}
} // namespace

FFontFileSet FFontFileSet::GetSystemDefault()
{
	FFontFileSet Files;
	Files.Regular = {
		FString(TEXT("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf")),
		FString(TEXT("/usr/share/fonts/truetype/roboto/hinted/Roboto-Regular.ttf")),
		FString(TEXT("/usr/share/fonts/truetype/roboto/Roboto-Regular.ttf")),
		FString(TEXT("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")),
	};
	Files.Bold = {
		FString(TEXT("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Bold.ttf")),
		FString(TEXT("/usr/share/fonts/truetype/roboto/hinted/Roboto-Bold.ttf")),
		FString(TEXT("/usr/share/fonts/truetype/roboto/Roboto-Bold.ttf")),
		FString(TEXT("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")),
	};
	return Files;
}

// A face is known by its position in Faces. That list grows and is not reordered, so the numbers
// stored in chains and in cached glyphs stay valid for the shaper's lifetime.
struct FTextShaper::FImpl
{
	struct FFace
	{
		FString Path;
		FT_Face FtFace = nullptr;
		hb_face_t* HbFace = nullptr;
		hb_font_t* CoverageFont = nullptr;                // for "has this character" questions only
		std::unordered_map<int32, hb_font_t*> SizedFonts; // pixel size -> font scaled to it
		int32 FtPixelSize = 0;                            // size FreeType is set to
	};

	FT_Library Library = nullptr;
	std::vector<FFace> Faces;
	std::vector<int32> Chains[static_cast<int32>(ETypefaceChain::Count)];
	// Roboto and its fallback appear in several candidate lists; each distinct Roboto file opens once.
	std::unordered_map<std::string, int32> FaceByPath;
	std::unordered_map<FTextKey, std::unique_ptr<FShapedText>, FTextKeyHash> Cache;
	hb_buffer_t* Buffer = nullptr;
	const FName BoldName = FName(TEXT("Bold"));
	// Handed out for input that cannot be shaped. It lives outside the cache, so clearing the
	// cache does not touch it.
	FShapedText Empty;
	// Scratch storage reused from call to call: Shape fills the first two, ShapeLine the third.
	// Shaping is therefore not reentrant.
	std::vector<char32_t> Codepoints;
	std::vector<FLineCharacter> LineCharacters;
	std::vector<uint32_t> RunCodepoints;

	~FImpl()
	{
		for (FFace& Face : Faces)
		{
			for (auto& Entry : Face.SizedFonts)
			{
				hb_font_destroy(Entry.second);
			}
			hb_font_destroy(Face.CoverageFont);
			hb_face_destroy(Face.HbFace);
			FT_Done_Face(Face.FtFace);
		}
		hb_buffer_destroy(Buffer);
		// The library goes last, because FT_Done_FreeType also frees the faces still open in it
		// and a later FT_Done_Face would touch freed memory.
		if (Library != nullptr)
		{
			FT_Done_FreeType(Library);
		}
	}

	// Returns the face's position in Faces, or INDEX_NONE. A path asked for again, even by the
	// other chain, gets its earlier answer.
	int32 OpenFace(const FString& Path)
	{
		const std::string Utf8 = Path.ToUtf8();
		const auto Found = FaceByPath.find(Utf8);
		if (Found != FaceByPath.end())
		{
			return Found->second;
		}
		if (Library == nullptr || !FPaths::FileExists(Path))
		{
			return INDEX_NONE;
		}
		FT_Face FtFace = nullptr;
		if (FT_New_Face(Library, Utf8.c_str(), 0, &FtFace) != 0 || !FT_IS_SCALABLE(FtFace))
		{
			UE_LOG(LogRender, Warning, TEXT("Font '%s' could not be opened as a scalable font"), *Path);
			// The face is non-null here when the file opened but holds no scalable outlines, so it
			// still has to be released.
			if (FtFace != nullptr)
			{
				FT_Done_Face(FtFace);
			}
			// The failure is remembered as well, so a bad file is tried and logged once.
			FaceByPath[Utf8] = INDEX_NONE;
			return INDEX_NONE;
		}
		hb_blob_t* Blob = hb_blob_create_from_file_or_fail(Utf8.c_str());
		if (Blob == nullptr)
		{
			UE_LOG(LogRender, Warning, TEXT("Font '%s' could not be read for shaping"), *Path);
			FT_Done_Face(FtFace);
			FaceByPath[Utf8] = INDEX_NONE;
			return INDEX_NONE;
		}
		FFace Face;
		Face.Path = Path;
		Face.FtFace = FtFace;
		Face.HbFace = hb_face_create(Blob, 0);
		// The HarfBuzz face holds its own reference to the blob, so the local one can be dropped
		// at once.
		hb_blob_destroy(Blob);
		Face.CoverageFont = hb_font_create(Face.HbFace);
		Faces.push_back(std::move(Face));
		const int32 Index = static_cast<int32>(Faces.size()) - 1;
		FaceByPath[Utf8] = Index;
		return Index;
	}

	// The first existing file of each family in the list becomes a link of the chain: Roboto candidates stand for
	// one link, the DejaVu file for the next.
	void BuildChain(ETypefaceChain Chain, const TArray<FString>& Paths)
	{
		std::vector<int32>& Links = Chains[static_cast<int32>(Chain)];
		bool bHaveRoboto = false;
		for (const FString& Path : Paths)
		{
			const bool bRoboto = Path.Contains(FString(TEXT("Roboto")));
			// The flag is set after a successful open, so a candidate that is absent or broken
			// lets the next one have its turn. The default lists thus give at most two links: one
			// Roboto file, then DejaVu.
			if (bRoboto && bHaveRoboto)
			{
				continue;
			}
			const int32 Face = OpenFace(Path);
			if (Face == INDEX_NONE)
			{
				continue;
			}
			// A path listed twice yields the same face number; a second link would just repeat the
			// same lookup.
			if (std::find(Links.begin(), Links.end(), Face) == Links.end())
			{
				Links.push_back(Face);
			}
			bHaveRoboto = bHaveRoboto || bRoboto;
		}
	}

	// Falls back to Regular for other typeface names and also when no bold file could be opened.
	// The result may be empty, in which case all characters become boxes.
	const std::vector<int32>& GetChain(const FFontSpec& Font) const
	{
		const std::vector<int32>& Bold = Chains[static_cast<int32>(ETypefaceChain::Bold)];
		if (Font.Typeface == BoldName && !Bold.empty())
		{
			return Bold;
		}
		return Chains[static_cast<int32>(ETypefaceChain::Regular)];
	}

	// Compares addresses so that the id names the chain really used: a bold request that fell back
	// gets 0 and shares cached texts with Regular.
	uint32 GetChainId(const FFontSpec& Font) const
	{
		return &GetChain(Font) == &Chains[static_cast<int32>(ETypefaceChain::Bold)] ? 1u : 0u;
	}

	// Creates one font per face and pixel size and keeps it until the destructor. At 16 pixels the
	// scale is 1024 units, so an advance of 576 units means 9 pixels.
	hb_font_t* GetSizedFont(int32 FaceIndex, int32 PixelSize)
	{
		FFace& Face = Faces[static_cast<size_t>(FaceIndex)];
		const auto Found = Face.SizedFonts.find(PixelSize);
		if (Found != Face.SizedFonts.end())
		{
			return Found->second;
		}
		hb_font_t* Font = hb_font_create(Face.HbFace);
		const int32 ScaleUnits = PixelSize * static_cast<int32>(HbUnitsPerPixel);
		hb_font_set_scale(Font, ScaleUnits, ScaleUnits);
		Face.SizedFonts.emplace(PixelSize, Font);
		return Font;
	}

	// Glyph 0 is a font's own "missing" glyph, so it counts as not having the character.
	bool FaceHasCharacter(int32 FaceIndex, char32_t Codepoint) const
	{
		hb_codepoint_t Glyph = 0;
		return hb_font_get_nominal_glyph(Faces[static_cast<size_t>(FaceIndex)].CoverageFont, Codepoint, &Glyph)
			&& Glyph != 0;
	}

	FTextLineMetrics ComputeMetrics(const std::vector<int32>& Chain, int32 PixelSize)
	{
		FTextLineMetrics Metrics;
		Metrics.PixelSize = PixelSize;
		if (Chain.empty())
		{
			// Without fonts the boxes still need a line: an em and a fifth, the box standing on the baseline.
			Metrics.Ascender = std::ceil(static_cast<float>(PixelSize) * 0.95f);
			// At 10 pixels this gives 10 up and 3 down, a line of 13; the descender is negative,
			// so subtracting it adds height.
			Metrics.Descender = -std::ceil(static_cast<float>(PixelSize) * 0.25f);
			Metrics.LineHeight = Metrics.Ascender - Metrics.Descender;
			return Metrics;
		}
		hb_font_extents_t Extents = {};
		// The chain's first file alone sets the line metrics, so a character taken from a fallback
		// file does not change the line height.
		hb_font_get_h_extents(GetSizedFont(Chain.front(), PixelSize), &Extents);
		// Both edges round away from the baseline so that glyphs fit: a descender of -3.2 becomes
		// -4. A negative line gap counts as 0.
		Metrics.Ascender = std::ceil(static_cast<float>(Extents.ascender) / HbUnitsPerPixel);
		Metrics.Descender = std::floor(static_cast<float>(Extents.descender) / HbUnitsPerPixel);
		Metrics.LineHeight = Metrics.Ascender - Metrics.Descender
			+ std::round(static_cast<float>(std::max(Extents.line_gap, 0)) / HbUnitsPerPixel);
		return Metrics;
	}

	// Cuts LineCharacters, filled by Shape, into runs that share a face and shapes each run on its
	// own, since HarfBuzz works with one font at a time. The pen carries over between runs, but
	// kerning and ligatures do not cross them.
	void ShapeLine(const std::vector<int32>& Chain, int32 PixelSize, FShapedLine& OutLine)
	{
		// Rounded to whole pixels: 16 x 0.6 = 9.6 gives an advance of 10.
		const float MissingAdvance = std::round(static_cast<float>(PixelSize) * MissingGlyphAdvanceEm);
		float Pen = 0.0f;
		size_t RunStart = 0;
		while (RunStart < LineCharacters.size())
		{
			const int32 Face = LineCharacters[RunStart].FaceIndex;
			size_t RunEnd = RunStart + 1;
			while (RunEnd < LineCharacters.size() && LineCharacters[RunEnd].FaceIndex == Face)
			{
				++RunEnd;
			}
			if (Face == INDEX_NONE)
			{
				for (size_t Index = RunStart; Index < RunEnd; ++Index)
				{
					FShapedGlyph& Glyph = OutLine.Glyphs.AddDefaulted_GetRef();
					Glyph.FaceIndex = INDEX_NONE;
					Glyph.X = Pen;
					Pen += MissingAdvance;
				}
			}
			else
			{
				RunCodepoints.clear();
				for (size_t Index = RunStart; Index < RunEnd; ++Index)
				{
					RunCodepoints.push_back(static_cast<uint32_t>(LineCharacters[Index].Codepoint));
				}
				hb_buffer_clear_contents(Buffer);
				hb_buffer_add_utf32(Buffer, RunCodepoints.data(), static_cast<int>(RunCodepoints.size()), 0,
					static_cast<int>(RunCodepoints.size()));
				// Clearing the buffer also reset its direction. It has to be set before the guess,
				// which fills in just the unset properties; this keeps runs left to right whatever
				// their script.
				hb_buffer_set_direction(Buffer, HB_DIRECTION_LTR);
				hb_buffer_guess_segment_properties(Buffer);
				hb_shape(GetSizedFont(Face, PixelSize), Buffer, nullptr, 0);
				unsigned int NumGlyphs = 0;
				const hb_glyph_info_t* Infos = hb_buffer_get_glyph_infos(Buffer, &NumGlyphs);
				const hb_glyph_position_t* Positions = hb_buffer_get_glyph_positions(Buffer, &NumGlyphs);
				// The glyph count can differ from the character count, for instance when a
				// ligature joins two characters.
				for (unsigned int Index = 0; Index < NumGlyphs; ++Index)
				{
					FShapedGlyph& Glyph = OutLine.Glyphs.AddDefaulted_GetRef();
					// After shaping, this field holds a glyph index, not a character. A 0 gets the
					// same box and advance as a character no file has.
					if (Infos[Index].codepoint == 0)
					{
						Glyph.FaceIndex = INDEX_NONE;
						Glyph.X = Pen;
						Pen += MissingAdvance;
						continue;
					}
					Glyph.FaceIndex = Face;
					Glyph.GlyphIndex = Infos[Index].codepoint;
					// Offsets move this glyph alone; the pen goes on by the advance.
					Glyph.X = Pen + static_cast<float>(Positions[Index].x_offset) / HbUnitsPerPixel;
					Glyph.Y = static_cast<float>(Positions[Index].y_offset) / HbUnitsPerPixel;
					Pen += static_cast<float>(Positions[Index].x_advance) / HbUnitsPerPixel;
				}
			}
			RunStart = RunEnd;
		}
		OutLine.Width = Pen;
	}

	// Appends to Out.Lines, so Out must come in empty, as ShapeText's new object does.
	void Shape(const std::u16string& Text, const std::vector<int32>& Chain, int32 PixelSize, FShapedText& Out)
	{
		Out.Metrics = ComputeMetrics(Chain, PixelSize);
		DecodeUtf16(Text, Codepoints);
		LineCharacters.clear();
		float Widest = 0.0f;
		// Runs one step past the last character so that the final line is closed by the same code
		// as a newline. "a\n" therefore gives two lines, the second one empty.
		for (size_t Index = 0; Index <= Codepoints.size(); ++Index)
		{
			const bool bEnd = Index == Codepoints.size();
			if (bEnd || Codepoints[Index] == U'\n')
			{
				FShapedLine& Line = Out.Lines.AddDefaulted_GetRef();
				ShapeLine(Chain, PixelSize, Line);
				Widest = std::max(Widest, Line.Width);
				LineCharacters.clear();
				continue;
			}
			char32_t Codepoint = Codepoints[Index] == U'\t' ? U' ' : Codepoints[Index];
			if (IsDroppedControl(Codepoint))
			{
				continue;
			}
			FLineCharacter Character;
			Character.Codepoint = Codepoint;
			// Chain order is preference order; if no face has the character, FaceIndex keeps
			// INDEX_NONE and ShapeLine makes a box of it.
			for (const int32 Face : Chain)
			{
				if (FaceHasCharacter(Face, Codepoint))
				{
					Character.FaceIndex = Face;
					break;
				}
			}
			LineCharacters.push_back(Character);
		}
		// Empty lines count toward the height: three lines of 13 pixels make 39 even if the middle
		// one has no glyphs.
		Out.Size = FVector2D(Widest, static_cast<double>(Out.Lines.Num()) * Out.Metrics.LineHeight);
	}
};

FTextShaper::FTextShaper()
	: FTextShaper(FFontFileSet::GetSystemDefault())
{
}

FTextShaper::FTextShaper(const FFontFileSet& Files)
	: Impl(std::make_unique<FImpl>())
{
	if (FT_Init_FreeType(&Impl->Library) != 0)
	{
		// With a null library OpenFace refuses all paths, the chains stay empty, and the
		// destructor skips the FreeType shutdown.
		Impl->Library = nullptr;
		UE_LOG(LogRender, Error, TEXT("FreeType could not start: every text draws as boxes"));
	}
	Impl->Buffer = hb_buffer_create();
	Impl->BuildChain(ETypefaceChain::Regular, Files.Regular);
	Impl->BuildChain(ETypefaceChain::Bold, Files.Bold);
	if (!HasFonts())
	{
		UE_LOG(LogRender, Warning, TEXT("No font file of the typeface Regular was found: every text draws as boxes"));
	}
}

FTextShaper::~FTextShaper() = default;

bool FTextShaper::HasFonts() const
{
	return !Impl->Chains[static_cast<int32>(ETypefaceChain::Regular)].empty();
}

int32 FTextShaper::GetNumFaces() const
{
	return static_cast<int32>(Impl->Faces.size());
}

FString FTextShaper::GetFacePath(int32 FaceIndex) const
{
	if (FaceIndex < 0 || FaceIndex >= GetNumFaces())
	{
		return FString();
	}
	return Impl->Faces[static_cast<size_t>(FaceIndex)].Path;
}

const FShapedText& FTextShaper::ShapeText(const FString& Text, const FFontSpec& Font, float Scale)
{
	// The finite test stops NaN and infinity before they reach the pixel size computation.
	if (Text.IsEmpty() || !std::isfinite(Scale) || !(Scale > 0.0f))
	{
		return Impl->Empty;
	}
	FTextKey Key;
	Key.Text = Text.GetStdString();
	Key.Chain = Impl->GetChainId(Font);
	Key.PixelSize = FFontSpec::ComputePixelSize(Font.Size, Scale);
	const auto Found = Impl->Cache.find(Key);
	if (Found != Impl->Cache.end())
	{
		++NumCacheHits;
		return *Found->second;
	}
	// Checked before inserting, so the cache does not grow past the limit. Clearing frees the
	// texts themselves, which is why a reference from an earlier call may dangle after a miss.
	if (static_cast<int32>(Impl->Cache.size()) >= MaxCachedTexts)
	{
		Impl->Cache.clear();
	}
	auto Shaped = std::make_unique<FShapedText>();
	Impl->Shape(Key.Text, Impl->GetChain(Font), Key.PixelSize, *Shaped);
	++NumShaped;
	// Taken before the pointer is moved into the cache. The text itself sits on the heap and does
	// not move, so the reference holds after the insert.
	const FShapedText& Result = *Shaped;
	Impl->Cache.emplace(std::move(Key), std::move(Shaped));
	return Result;
}

FVector2D FTextShaper::MeasureText(const FString& Text, const FFontSpec& Font, float Scale)
{
	return ShapeText(Text, Font, Scale).Size;
}

// Uses the same ComputeMetrics as Shape, so the values match those of a shaped text at this font
// and scale; nothing is cached here apart from the sized font.
FTextLineMetrics FTextShaper::GetLineMetrics(const FFontSpec& Font, float Scale)
{
	if (!std::isfinite(Scale) || !(Scale > 0.0f))
	{
		return FTextLineMetrics();
	}
	return Impl->ComputeMetrics(Impl->GetChain(Font), FFontSpec::ComputePixelSize(Font.Size, Scale));
}

bool FTextShaper::RasterizeGlyph(const FShapedGlyph& Glyph, int32 PixelSize, FGlyphBitmap& OutBitmap)
{
	// Reset up front so that each failing return below leaves an empty bitmap.
	OutBitmap = FGlyphBitmap();
	const int32 Size = std::clamp(PixelSize, FFontSpec::MinPixelSize, FFontSpec::MaxPixelSize);
	if (Glyph.FaceIndex == INDEX_NONE)
	{
		const float Em = static_cast<float>(Size);
		// At 28 pixels the stroke is 2 and the inset 1, which gives a box 17 - 2 = 15 wide and 20
		// high. The minimums of 3 leave room for a hole inside a 1-pixel outline.
		const int32 Stroke = std::max(1, static_cast<int32>(std::round(Em * MissingBoxStrokeEm)));
		const int32 Inset = static_cast<int32>(std::round(Em * MissingBoxInsetEm));
		OutBitmap.Width = std::max(3, static_cast<int32>(std::round(Em * MissingGlyphAdvanceEm)) - 2 * Inset);
		OutBitmap.Height = std::max(3, static_cast<int32>(std::round(Em * MissingBoxHeightEm)));
		OutBitmap.Left = Inset;
		// Top equal to the height stands the box on the baseline.
		OutBitmap.Top = OutBitmap.Height;
		OutBitmap.Coverage.AddZeroed(OutBitmap.Width * OutBitmap.Height);
		for (int32 Row = 0; Row < OutBitmap.Height; ++Row)
		{
			for (int32 Column = 0; Column < OutBitmap.Width; ++Column)
			{
				const bool bEdge = Row < Stroke || Row >= OutBitmap.Height - Stroke || Column < Stroke
					|| Column >= OutBitmap.Width - Stroke;
				OutBitmap.Coverage[Row * OutBitmap.Width + Column] = bEdge ? 255 : 0;
			}
		}
		return true;
	}
	if (Glyph.FaceIndex < 0 || Glyph.FaceIndex >= GetNumFaces())
	{
		return false;
	}
	FImpl::FFace& Face = Impl->Faces[static_cast<size_t>(Glyph.FaceIndex)];
	// The size is a setting of the FreeType face shared by all its glyphs, so it is changed just
	// when a different one is asked for.
	if (Face.FtPixelSize != Size)
	{
		if (FT_Set_Pixel_Sizes(Face.FtFace, 0, static_cast<FT_UInt>(Size)) != 0)
		{
			return false;
		}
		Face.FtPixelSize = Size;
	}
	// Light hinting snaps outlines vertically only, so the shaped advances still hold.
	if (FT_Load_Glyph(Face.FtFace, Glyph.GlyphIndex, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0)
	{
		return false;
	}
	const FT_GlyphSlot Slot = Face.FtFace->glyph;
	const FT_Bitmap& Bitmap = Slot->bitmap;
	// A glyph without ink, such as a space, has no rows or columns; it passes this test and
	// returns true with a 0 x 0 bitmap. The pitch test also turns away bottom-up bitmaps, whose
	// pitch is negative.
	if (Bitmap.width > 0 && Bitmap.rows > 0
		&& (Bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || Bitmap.pitch < static_cast<int>(Bitmap.width)))
	{
		return false;
	}
	OutBitmap.Width = static_cast<int32>(Bitmap.width);
	OutBitmap.Height = static_cast<int32>(Bitmap.rows);
	OutBitmap.Left = Slot->bitmap_left;
	OutBitmap.Top = Slot->bitmap_top;
	OutBitmap.Coverage.AddZeroed(OutBitmap.Width * OutBitmap.Height);
	for (int32 Row = 0; Row < OutBitmap.Height; ++Row)
	{
		// Source rows may be padded to a pitch wider than the glyph, while Coverage is packed
		// tightly, so rows are copied one by one. The copy is needed because the next glyph loaded
		// into this face overwrites the slot.
		const uint8* Source = Bitmap.buffer + static_cast<ptrdiff_t>(Row) * Bitmap.pitch;
		std::copy(Source, Source + OutBitmap.Width, OutBitmap.Coverage.GetData() + Row * OutBitmap.Width);
	}
	return true;
}
