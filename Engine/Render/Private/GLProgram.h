#pragma once

// FGLProgram: one linked GLSL program (vertex and fragment stage) and its uniform lookups. Compile and link
// failures come back as false with the driver's log in OutError; the program is then empty.

#include "Core/CoreTypes.h"
#include "Core/String.h"

#include <epoxy/gl.h>

class FGLProgram
{
public:
	FGLProgram() = default;
	~FGLProgram();
	FGLProgram(const FGLProgram&) = delete;
	FGLProgram& operator=(const FGLProgram&) = delete;

	[[nodiscard]] bool Build(const char* Name, const char* VertexSource, const char* FragmentSource, FString& OutError);
	bool IsValid() const { return Program != 0; }
	void Use() const { glUseProgram(Program); }
	// The uniform's location, -1 when the program has none by that name (setting -1 is a no-op in GL).
	GLint Uniform(const char* Name) const { return glGetUniformLocation(Program, Name); }

private:
	GLuint Program = 0;
};
