/*
 * Owns the two framebuffers a frame passes through and the program that converts between them.
 * After Initialize, a frame calls EnsureSize, BindScene, the drawing, Encode, and then
 * BlitToWindow or ReadOutput, both of which read what Encode wrote. Width and Height are set only
 * once both targets are complete and serve every later viewport and copy.
 */
#include "GLFrameTargets.h"

#include "GLShaderSources.h"

#include <algorithm>

FGLFrameTargets::~FGLFrameTargets()
{
	Release();
	if (EmptyVertexArray != 0)
	{
		glDeleteVertexArrays(1, &EmptyVertexArray);
	}
}

bool FGLFrameTargets::Initialize(FString& OutError)
{
	glGenVertexArrays(1, &EmptyVertexArray);
	if (!EncodeProgram.Build("encode", GLShaderSources::EncodeVertex, GLShaderSources::EncodeFragment, OutError))
	{
		return false;
	}
	// glUniform writes to the program in use, hence Use first. The sampler keeps unit 0 from here
	// on, which is the unit Encode binds the scene texture to.
	EncodeProgram.Use();
	glUniform1i(EncodeProgram.Uniform("Scene"), 0);
	return true;
}

void FGLFrameTargets::Release()
{
	// SceneFramebuffer stands for all five objects, because EnsureSize creates them together
	// before it checks anything. The encode program and the empty vertex array do not depend on
	// the size and stay.
	if (SceneFramebuffer != 0)
	{
		glDeleteFramebuffers(1, &SceneFramebuffer);
		glDeleteTextures(1, &SceneColor);
		glDeleteRenderbuffers(1, &SceneDepth);
		glDeleteFramebuffers(1, &OutputFramebuffer);
		glDeleteTextures(1, &OutputColor);
	}
	SceneFramebuffer = SceneColor = SceneDepth = OutputFramebuffer = OutputColor = 0;
	Width = Height = 0;
}

bool FGLFrameTargets::EnsureSize(int32 InWidth, int32 InHeight, FString& OutError)
{
	if (InWidth == Width && InHeight == Height && SceneFramebuffer != 0)
	{
		return true;
	}
	Release();
	glGenTextures(1, &SceneColor);
	glBindTexture(GL_TEXTURE_2D, SceneColor);
	// Half floats keep values above 1, which an 8-bit target would clip before the encode pass
	// sees them.
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, InWidth, InHeight, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	glGenRenderbuffers(1, &SceneDepth);
	glBindRenderbuffer(GL_RENDERBUFFER, SceneDepth);
	glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, InWidth, InHeight);
	glGenFramebuffers(1, &SceneFramebuffer);
	glBindFramebuffer(GL_FRAMEBUFFER, SceneFramebuffer);
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, SceneColor, 0);
	glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, SceneDepth);
	// The status is that of the bound framebuffer, so it must be read before the output
	// framebuffer is bound.
	const GLenum SceneStatus = glCheckFramebufferStatus(GL_FRAMEBUFFER);

	glGenTextures(1, &OutputColor);
	glBindTexture(GL_TEXTURE_2D, OutputColor);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, InWidth, InHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	glGenFramebuffers(1, &OutputFramebuffer);
	glBindFramebuffer(GL_FRAMEBUFFER, OutputFramebuffer);
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, OutputColor, 0);
	const GLenum OutputStatus = glCheckFramebufferStatus(GL_FRAMEBUFFER);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	if (SceneStatus != GL_FRAMEBUFFER_COMPLETE || OutputStatus != GL_FRAMEBUFFER_COMPLETE)
	{
		OutError = FString::Printf(TEXT("frame targets of %dx%d are incomplete (0x%x, 0x%x)"), InWidth, InHeight,
			SceneStatus, OutputStatus);
		Release();
		return false;
	}
	Width = InWidth;
	Height = InHeight;
	return true;
}

void FGLFrameTargets::BindScene() const
{
	glBindFramebuffer(GL_FRAMEBUFFER, SceneFramebuffer);
	glViewport(0, 0, Width, Height);
}

void FGLFrameTargets::Encode()
{
	glBindFramebuffer(GL_FRAMEBUFFER, OutputFramebuffer);
	glViewport(0, 0, Width, Height);
	// State left by earlier drawing would spoil the full-target pass; a leftover scissor box, for
	// one, would leave part of the output unwritten.
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_BLEND);
	glDisable(GL_CULL_FACE);
	glDisable(GL_SCISSOR_TEST);
	EncodeProgram.Use();
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, SceneColor);
	// The core profile refuses to draw without a bound vertex array, even when no attributes are
	// read.
	glBindVertexArray(EmptyVertexArray);
	glDrawArrays(GL_TRIANGLES, 0, 3);
	glBindVertexArray(0);
}

void FGLFrameTargets::BlitToWindow() const
{
	glBindFramebuffer(GL_READ_FRAMEBUFFER, OutputFramebuffer);
	glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
	// Source and destination rectangles are equal, so pixels are copied one to one and never
	// scaled to the window.
	glBlitFramebuffer(0, 0, Width, Height, 0, 0, Width, Height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool FGLFrameTargets::ReadOutput(FRenderImage& OutImage) const
{
	if (OutputFramebuffer == 0)
	{
		return false;
	}
	FRenderImage Image;
	Image.Width = Width;
	Image.Height = Height;
	Image.Pixels.AddZeroed(Width * Height * 4);
	TArray<uint8> Rows;
	Rows.AddZeroed(Width * Height * 4);
	// Only an error of the read itself counts.
	while (glGetError() != GL_NO_ERROR)
	{
	}
	glBindFramebuffer(GL_READ_FRAMEBUFFER, OutputFramebuffer);
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glReadPixels(0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, Rows.GetData());
	glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
	if (glGetError() != GL_NO_ERROR)
	{
		return false;
	}
	// GL's rows run bottom to top.
	const int32 RowBytes = Width * 4;
	for (int32 Row = 0; Row < Height; ++Row)
	{
		// With a height of 3, image row 0 comes from GL row 2, row 1 from row 1 and row 2 from row
		// 0.
		const uint8* Source = Rows.GetData() + (Height - 1 - Row) * RowBytes;
		std::copy(Source, Source + RowBytes, Image.Pixels.GetData() + Row * RowBytes);
	}
	// The caller's image is touched only after the read has succeeded.
	OutImage = std::move(Image);
	return true;
}
