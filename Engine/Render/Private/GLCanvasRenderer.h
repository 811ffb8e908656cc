#pragma once

// FGLCanvasRenderer: draws 2D draw lists over the scene target in pixels, blended in linear light: rectangles,
// lines as quads, and texts from glyph atlases, one atlas (of 1024 x 1024 pages) per pixel size, glyphs
// rasterised on first use by the text shaper. Texts are shaped by the same shaper that measured them, with their
// origin and every glyph snapped to whole pixels. Pixel rules: a rectangle (x, y, w, h) covers the pixels whose
// centres lie in [x, x + w) x [y, y + h); a line of width t (at least 1) covers the pixels whose centres lie in
// the t-wide band along the segment, extended by t / 2 past each end, the segment moved by half a pixel for odd
// widths so that a line between whole coordinates covers whole pixels (a 1-wide line from (3, 5) to (9, 5)
// covers x 3..9 of row 5). Clip rectangles become scissor boxes rounded outward.

#include "Core/CoreTypes.h"
#include "Core/String.h"
#include "GLProgram.h"
#include "Render/RenderStats.h"

#include <epoxy/gl.h>

#include <unordered_map>
#include <vector>

class FDrawList2D;
class FTextShaper;
struct FShapedGlyph;

class FGLCanvasRenderer
{
public:
	static constexpr int32 AtlasPageSize = 1024; // texels per side

	FGLCanvasRenderer() = default;
	~FGLCanvasRenderer();
	FGLCanvasRenderer(const FGLCanvasRenderer&) = delete;
	FGLCanvasRenderer& operator=(const FGLCanvasRenderer&) = delete;

	[[nodiscard]] bool Initialize(FString& OutError);
	// Draws List over the bound target of Width x Height pixels.
	void Draw(const FDrawList2D& List, FTextShaper& Shaper, int32 Width, int32 Height, FRenderFrameStats& InOutStats);
	// Atlas pages made so far, over all pixel sizes.
	int32 GetNumAtlasPages() const;

private:
	struct FGlyphSlot
	{
		GLuint Texture = 0;
		float U0 = 0.0f;
		float V0 = 0.0f;
		float U1 = 0.0f;
		float V1 = 0.0f;
		int32 Width = 0;
		int32 Height = 0;
		int32 Left = 0;
		int32 Top = 0;
	};

	struct FAtlasPage
	{
		GLuint Texture = 0;
		int32 ShelfX = 0;
		int32 ShelfY = 0;
		int32 ShelfHeight = 0;
	};

	struct FAtlas
	{
		std::vector<FAtlasPage> Pages;
		std::unordered_map<uint64, FGlyphSlot> Glyphs;
	};

	struct FBatch
	{
		GLuint Texture = 0;
		int32 ClipIndex = -1;
		int32 FirstVertex = 0;
		int32 NumVertices = 0;
	};

	// The glyph's atlas slot, rasterising and packing it on first use; nullptr for a glyph that cannot be drawn.
	const FGlyphSlot* FindOrAddGlyph(FTextShaper& Shaper, const FShapedGlyph& Glyph, int32 PixelSize);
	void AddQuad(float X0, float Y0, float X1, float Y1, float U0, float V0, float U1, float V1, const float Color[4],
		float Mode, GLuint Texture, int32 ClipIndex);
	void AddVertex(float X, float Y, float U, float V, const float Color[4], float Mode);

	FGLProgram Program;
	GLuint VertexArray = 0;
	GLuint VertexBuffer = 0;
	std::unordered_map<int32, FAtlas> Atlases; // by pixel size
	std::vector<float> Vertices;
	std::vector<FBatch> Batches;
};
