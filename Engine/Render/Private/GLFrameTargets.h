#pragma once

// FGLFrameTargets: where a frame is drawn. The scene target holds linear colour in half floats with a depth
// buffer: the world, then the HUD and widgets blended on top in linear light. The encode pass writes it as sRGB
// bytes into the output target, which is what the window shows and screenshots read.

#include "Core/CoreTypes.h"
#include "Core/String.h"
#include "GLProgram.h"
#include "Render/RenderImage.h"

#include <epoxy/gl.h>

class FGLFrameTargets
{
public:
	FGLFrameTargets() = default;
	~FGLFrameTargets();
	FGLFrameTargets(const FGLFrameTargets&) = delete;
	FGLFrameTargets& operator=(const FGLFrameTargets&) = delete;

	// Builds the encode program; false with OutError when the driver refuses it.
	[[nodiscard]] bool Initialize(FString& OutError);
	// (Re)allocates both targets at the size when it changed; false with OutError when they are incomplete.
	[[nodiscard]] bool EnsureSize(int32 Width, int32 Height, FString& OutError);
	void BindScene() const;
	// Encodes the scene target into the output target.
	void Encode();
	// Copies the output target to the window's framebuffer.
	void BlitToWindow() const;
	// The output target's pixels, rows top to bottom.
	[[nodiscard]] bool ReadOutput(FRenderImage& OutImage) const;

	int32 GetWidth() const { return Width; }
	int32 GetHeight() const { return Height; }

private:
	void Release();

	FGLProgram EncodeProgram;
	GLuint EmptyVertexArray = 0;
	GLuint SceneFramebuffer = 0;
	GLuint SceneColor = 0;
	GLuint SceneDepth = 0;
	GLuint OutputFramebuffer = 0;
	GLuint OutputColor = 0;
	int32 Width = 0;
	int32 Height = 0;
};
