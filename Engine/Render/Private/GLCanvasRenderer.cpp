/*
 * Turns a 2D draw list into one array of triangles, cut into batches wherever the clip rectangle
 * or the glyph texture changes, then uploads it once and draws the batches in list order, so later
 * elements cover earlier ones. Solid shapes and glyphs share one shader and are told apart by a
 * mode value in each vertex. Glyph bitmaps are rasterised on first use and kept in atlas pages per
 * pixel size across draws. Initialize must succeed before Draw, and both, like the destructor,
 * need the GL context current.
 */
#include "GLCanvasRenderer.h"

#include "Engine/DrawList2D.h"
#include "GLShaderSources.h"
#include "Render/TextShaper.h"

#include <algorithm>
#include <cmath>

namespace
{
// 2 + 2 + 4 + 1 floats, starting at offsets 0, 2, 4 and 8. AddVertex and the attribute pointers in
// Initialize must change together with it.
constexpr int32 FloatsPerVertex = 9; // position, texture coordinate, colour, mode
constexpr int32 GlyphPaddingTexels = 1;
constexpr float SolidMode = 0.0f;
constexpr float GlyphMode = 1.0f;

float Snap(double Value)
{
	return static_cast<float>(std::floor(Value + 0.5));
}
} // namespace

FGLCanvasRenderer::~FGLCanvasRenderer()
{
	for (auto& Entry : Atlases)
	{
		for (FAtlasPage& Page : Entry.second.Pages)
		{
			glDeleteTextures(1, &Page.Texture);
		}
	}
	if (VertexArray != 0)
	{
		glDeleteVertexArrays(1, &VertexArray);
		glDeleteBuffers(1, &VertexBuffer);
	}
}

bool FGLCanvasRenderer::Initialize(FString& OutError)
{
	// Built before any buffer is made, so a failed build leaves nothing else to release.
	if (!Program.Build("canvas", GLShaderSources::CanvasVertex, GLShaderSources::CanvasFragment, OutError))
	{
		return false;
	}
	Program.Use();
	// A sampler setting belongs to the program, so once is enough; unit 0 matches the unit Draw
	// activates.
	glUniform1i(Program.Uniform("Atlas"), 0);
	glGenVertexArrays(1, &VertexArray);
	glGenBuffers(1, &VertexBuffer);
	glBindVertexArray(VertexArray);
	glBindBuffer(GL_ARRAY_BUFFER, VertexBuffer);
	const GLsizei Stride = FloatsPerVertex * sizeof(float);
	glEnableVertexAttribArray(0);
	// The vertex array remembers these pointers along with the buffer bound now, so Draw need not
	// set them again.
	glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<const void*>(0));
	glEnableVertexAttribArray(1);
	glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<const void*>(2 * sizeof(float)));
	glEnableVertexAttribArray(2);
	glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<const void*>(4 * sizeof(float)));
	glEnableVertexAttribArray(3);
	glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<const void*>(8 * sizeof(float)));
	glBindVertexArray(0);
	return true;
}

int32 FGLCanvasRenderer::GetNumAtlasPages() const
{
	int32 Count = 0;
	for (const auto& Entry : Atlases)
	{
		Count += static_cast<int32>(Entry.second.Pages.size());
	}
	return Count;
}

// Looks the glyph up in the atlas of its pixel size and on a miss rasterises it, packs it and
// uploads it. Packing fills shelves: glyphs go left to right, a full row starts a new shelf below,
// and a full page starts a new page. Only the newest page is tried, so gaps left on older ones
// stay empty.
const FGLCanvasRenderer::FGlyphSlot* FGLCanvasRenderer::FindOrAddGlyph(FTextShaper& Shaper, const FShapedGlyph& Glyph,
	int32 PixelSize)
{
	FAtlas& Atlas = Atlases[PixelSize];
	// The face goes in the upper 32 bits and the glyph in the lower, so equal glyph numbers of
	// different faces stay apart. Face 0 with glyph 36 gives 4294967332; the + 1 lets a face index
	// of -1 map to 0.
	const uint64 Key = (static_cast<uint64>(static_cast<uint32>(Glyph.FaceIndex + 1)) << 32) | Glyph.GlyphIndex;
	const auto Found = Atlas.Glyphs.find(Key);
	if (Found != Atlas.Glyphs.end())
	{
		return &Found->second;
	}
	FGlyphBitmap Bitmap;
	FGlyphSlot Slot;
	if (!Shaper.RasterizeGlyph(Glyph, PixelSize, Bitmap) || Bitmap.Width > AtlasPageSize - GlyphPaddingTexels
		|| Bitmap.Height > AtlasPageSize - GlyphPaddingTexels)
	{
		// Remembered as empty, so a glyph that cannot be drawn is not rasterised again every frame.
		return &Atlas.Glyphs.emplace(Key, Slot).first->second;
	}
	Slot.Width = Bitmap.Width;
	Slot.Height = Bitmap.Height;
	Slot.Left = Bitmap.Left;
	Slot.Top = Bitmap.Top;
	// A glyph without area, such as a space, takes no atlas room; its slot keeps texture 0, which
	// Draw skips.
	if (Bitmap.Width > 0 && Bitmap.Height > 0)
	{
		FAtlasPage* Page = Atlas.Pages.empty() ? nullptr : &Atlas.Pages.back();
		// The new shelf starts below the tallest glyph of the old one: a shelf at 0 with height 14
		// is followed by one at 15.
		if (Page != nullptr && Page->ShelfX + Bitmap.Width + GlyphPaddingTexels > AtlasPageSize)
		{
			Page->ShelfY += Page->ShelfHeight + GlyphPaddingTexels;
			Page->ShelfX = 0;
			Page->ShelfHeight = 0;
		}
		// Checked after the shelf may have moved down, and also for a glyph that is taller than
		// the rest of its current shelf.
		if (Page == nullptr || Page->ShelfY + Bitmap.Height + GlyphPaddingTexels > AtlasPageSize)
		{
			FAtlasPage& NewPage = Atlas.Pages.emplace_back();
			glGenTextures(1, &NewPage.Texture);
			glBindTexture(GL_TEXTURE_2D, NewPage.Texture);
			const std::vector<uint8> Zeros(static_cast<size_t>(AtlasPageSize) * AtlasPageSize, 0);
			// Coverage rows are packed single bytes. At GL's default alignment of 4 a row 5 texels
			// wide would be read as 8 bytes and the glyph would come out skewed.
			glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
			glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, AtlasPageSize, AtlasPageSize, 0, GL_RED, GL_UNSIGNED_BYTE,
				Zeros.data());
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
			Page = &NewPage;
		}
		glBindTexture(GL_TEXTURE_2D, Page->Texture);
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
		glTexSubImage2D(GL_TEXTURE_2D, 0, Page->ShelfX, Page->ShelfY, Bitmap.Width, Bitmap.Height, GL_RED,
			GL_UNSIGNED_BYTE, Bitmap.Coverage.GetData());
		const float Texel = 1.0f / static_cast<float>(AtlasPageSize);
		Slot.Texture = Page->Texture;
		// Coordinates of the bitmap's outer edges, so a quad of the bitmap's size on whole pixels
		// shows one texel per pixel.
		Slot.U0 = static_cast<float>(Page->ShelfX) * Texel;
		Slot.V0 = static_cast<float>(Page->ShelfY) * Texel;
		Slot.U1 = static_cast<float>(Page->ShelfX + Bitmap.Width) * Texel;
		Slot.V1 = static_cast<float>(Page->ShelfY + Bitmap.Height) * Texel;
		Page->ShelfX += Bitmap.Width + GlyphPaddingTexels;
		Page->ShelfHeight = std::max(Page->ShelfHeight, Bitmap.Height);
	}
	return &Atlas.Glyphs.emplace(Key, Slot).first->second;
}

void FGLCanvasRenderer::AddVertex(float X, float Y, float U, float V, const float Color[4], float Mode)
{
	Vertices.insert(Vertices.end(), {X, Y, U, V, Color[0], Color[1], Color[2], Color[3], Mode});
}

// Appends a rectangle, joining the last batch when it can. Solid quads do not care about the
// texture, so they fit any batch with the same clip, and a batch that has none yet takes that of
// its first glyph. A rectangle, text from one page and another rectangle under one clip thus make
// a single draw call.
void FGLCanvasRenderer::AddQuad(float X0, float Y0, float X1, float Y1, float U0, float V0, float U1, float V1,
	const float Color[4], float Mode, GLuint Texture, int32 ClipIndex)
{
	const bool bNeedsTexture = Mode == GlyphMode;
	FBatch* Batch = Batches.empty() ? nullptr : &Batches.back();
	if (Batch == nullptr || Batch->ClipIndex != ClipIndex
		|| (bNeedsTexture && Batch->Texture != 0 && Batch->Texture != Texture))
	{
		Batch = &Batches.emplace_back();
		Batch->ClipIndex = ClipIndex;
		Batch->FirstVertex = static_cast<int32>(Vertices.size() / FloatsPerVertex);
	}
	if (bNeedsTexture)
	{
		Batch->Texture = Texture;
	}
	// Two triangles sharing the diagonal from X0, Y0 to X1, Y1.
	AddVertex(X0, Y0, U0, V0, Color, Mode);
	AddVertex(X1, Y0, U1, V0, Color, Mode);
	AddVertex(X1, Y1, U1, V1, Color, Mode);
	AddVertex(X0, Y0, U0, V0, Color, Mode);
	AddVertex(X1, Y1, U1, V1, Color, Mode);
	AddVertex(X0, Y1, U0, V1, Color, Mode);
	Batch->NumVertices += 6;
}

void FGLCanvasRenderer::Draw(const FDrawList2D& List, FTextShaper& Shaper, int32 Width, int32 Height,
	FRenderFrameStats& InOutStats)
{
	if (List.GetElements().IsEmpty() || Width <= 0 || Height <= 0)
	{
		return;
	}
	Vertices.clear();
	Batches.clear();
	for (const FDrawElement2D& Element : List.GetElements())
	{
		// Only alpha is clamped; colour channels above 1 pass through.
		const float Color[4] = {Element.Color.R, Element.Color.G, Element.Color.B,
			std::clamp(Element.Color.A, 0.0f, 1.0f)};
		switch (Element.Type)
		{
			case EDrawElement2DType::Rect:
				AddQuad(static_cast<float>(Element.Position.X), static_cast<float>(Element.Position.Y),
					static_cast<float>(Element.Position.X + Element.Extent.X),
					static_cast<float>(Element.Position.Y + Element.Extent.Y), 0.0f, 0.0f, 0.0f, 0.0f, Color, SolidMode,
					0, Element.ClipIndex);
				break;
			case EDrawElement2DType::Line:
			{
				const double LineWidth = Element.Thickness > 1.0f ? Element.Thickness : 1.0;
				// An odd width is centred on the middle of a pixel so that its edges fall on pixel
				// borders. A level line of width 1 at Y 10 covers 10 to 11; one of width 2 is not
				// shifted and covers 9 to 11.
				const double Shift = static_cast<int64>(std::floor(LineWidth + 0.5)) % 2 == 1 ? 0.5 : 0.0;
				const double X0 = Element.Position.X + Shift;
				const double Y0 = Element.Position.Y + Shift;
				// For a line Extent is the second end point, not a size as it is for a rectangle.
				const double X1 = Element.Extent.X + Shift;
				const double Y1 = Element.Extent.Y + Shift;
				double DirectionX = X1 - X0;
				double DirectionY = Y1 - Y0;
				const double Length = std::sqrt(DirectionX * DirectionX + DirectionY * DirectionY);
				// A line without length gets the direction +X, which avoids dividing by zero; with
				// the caps below it becomes a square, 3 by 3 pixels for width 3.
				DirectionX = Length > 1e-9 ? DirectionX / Length : 1.0;
				DirectionY = Length > 1e-9 ? DirectionY / Length : 0.0;
				const double HalfWidth = LineWidth * 0.5;
				// Both ends reach out by half the width, so the last pixel is included: X 10 to 20
				// at width 1 covers 10 to 21.
				const double AX = X0 - DirectionX * HalfWidth;
				const double AY = Y0 - DirectionY * HalfWidth;
				const double BX = X1 + DirectionX * HalfWidth;
				const double BY = Y1 + DirectionY * HalfWidth;
				const double AcrossX = -DirectionY * HalfWidth;
				const double AcrossY = DirectionX * HalfWidth;
				// A general quad: two triangles A+ A- B- and A+ B- B+.
				FBatch* Batch = Batches.empty() ? nullptr : &Batches.back();
				// Lines are solid, so only a change of clip starts a new batch.
				if (Batch == nullptr || Batch->ClipIndex != Element.ClipIndex)
				{
					Batch = &Batches.emplace_back();
					Batch->ClipIndex = Element.ClipIndex;
					Batch->FirstVertex = static_cast<int32>(Vertices.size() / FloatsPerVertex);
				}
				const float Corners[4][2] = {
					{static_cast<float>(AX + AcrossX), static_cast<float>(AY + AcrossY)},
					{static_cast<float>(AX - AcrossX), static_cast<float>(AY - AcrossY)},
					{static_cast<float>(BX - AcrossX), static_cast<float>(BY - AcrossY)},
					{static_cast<float>(BX + AcrossX), static_cast<float>(BY + AcrossY)},
				};
				const int32 Order[6] = {0, 1, 2, 0, 2, 3};
				for (const int32 Corner : Order)
				{
					AddVertex(Corners[Corner][0], Corners[Corner][1], 0.0f, 0.0f, Color, SolidMode);
				}
				Batch->NumVertices += 6;
				break;
			}
			case EDrawElement2DType::Text:
			{
				const FShapedText& Shaped = Shaper.ShapeText(Element.Text, Element.Font, Element.Scale);
				const int32 PixelSize = Shaped.Metrics.PixelSize;
				const double OriginX = Snap(Element.Position.X);
				const double OriginY = Snap(Element.Position.Y);
				for (int32 LineIndex = 0; LineIndex < Shaped.Lines.Num(); ++LineIndex)
				{
					// Position is the top of the text, so the first baseline lies one ascender
					// lower. With origin 100, ascender 12 and line height 16 the baselines are 112
					// and 128.
					const double Baseline = OriginY + Shaped.Metrics.Ascender + LineIndex * Shaped.Metrics.LineHeight;
					for (const FShapedGlyph& Glyph : Shaped.Lines[LineIndex].Glyphs)
					{
						const FGlyphSlot* Slot = FindOrAddGlyph(Shaper, Glyph, PixelSize);
						if (Slot == nullptr || Slot->Texture == 0)
						{
							continue;
						}
						const float X = Snap(OriginX + Glyph.X) + static_cast<float>(Slot->Left);
						// Screen Y grows downward while the glyph's offset and Top count upward,
						// hence the subtractions: baseline 112, offset 0 and Top 9 put the quad's
						// top at 103.
						const float Y = static_cast<float>(Baseline) - Snap(Glyph.Y) - static_cast<float>(Slot->Top);
						AddQuad(X, Y, X + static_cast<float>(Slot->Width), Y + static_cast<float>(Slot->Height),
							Slot->U0, Slot->V0, Slot->U1, Slot->V1, Color, GlyphMode, Slot->Texture, Element.ClipIndex);
						++InOutStats.GlyphsDrawn;
					}
				}
				break;
			}
		}
		++InOutStats.CanvasElements;
	}
	// Possible with elements in the list, for example text made only of spaces.
	if (Vertices.empty())
	{
		return;
	}
	Program.Use();
	glUniform2f(Program.Uniform("ViewportSize"), static_cast<float>(Width), static_cast<float>(Height));
	glBindVertexArray(VertexArray);
	glBindBuffer(GL_ARRAY_BUFFER, VertexBuffer);
	glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(Vertices.size() * sizeof(float)), Vertices.data(),
		GL_STREAM_DRAW);
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_CULL_FACE);
	glEnable(GL_BLEND);
	// The shader's colour is added unscaled, as premultiplied colour needs, and alpha only dims
	// what is below: alpha 0.25 keeps 0.75 of it.
	glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
	glActiveTexture(GL_TEXTURE0);
	const TArray<FClipRect2D>& Clips = List.GetClipRects();
	for (const FBatch& Batch : Batches)
	{
		if (Batch.NumVertices == 0)
		{
			continue;
		}
		if (Clips.IsValidIndex(Batch.ClipIndex))
		{
			const FClipRect2D& Clip = Clips[Batch.ClipIndex];
			// Rounded outward, so partly covered pixels stay visible: 10.3 to 20.2 becomes 10 to
			// 21. Clamping keeps the rectangle inside the target.
			const int32 X0 = std::clamp(static_cast<int32>(std::floor(Clip.Min.X)), 0, Width);
			const int32 Y0 = std::clamp(static_cast<int32>(std::floor(Clip.Min.Y)), 0, Height);
			const int32 X1 = std::clamp(static_cast<int32>(std::ceil(Clip.Max.X)), 0, Width);
			const int32 Y1 = std::clamp(static_cast<int32>(std::ceil(Clip.Max.Y)), 0, Height);
			if (X1 <= X0 || Y1 <= Y0)
			{
				continue;
			}
			glEnable(GL_SCISSOR_TEST);
			// GL counts scissor rows from the bottom, the draw list from the top. In a target 720
			// high, rows 100 to 150 become Y 570 with height 50.
			glScissor(X0, Height - Y1, X1 - X0, Y1 - Y0);
		}
		else
		{
			// An index outside the list means no clipping; the test may still be on from the batch
			// before.
			glDisable(GL_SCISSOR_TEST);
		}
		glBindTexture(GL_TEXTURE_2D, Batch.Texture);
		glDrawArrays(GL_TRIANGLES, Batch.FirstVertex, Batch.NumVertices);
		++InOutStats.DrawCalls;
	}
	// Left enabled, the scissor would also cut later clears and blits.
	glDisable(GL_SCISSOR_TEST);
	glDisable(GL_BLEND);
	glBindVertexArray(0);
}
