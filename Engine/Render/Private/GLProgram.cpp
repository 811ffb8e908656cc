/*
 * Compiles two GLSL stages and links them into one program. Build works on local handles and
 * stores the result only at the end, so a failed rebuild leaves a previously built program in
 * place. A GL context must be current for building and for destruction.
 */
#include "GLProgram.h"

#include <string>

namespace
{
// Returns 0 on failure, with the shader already deleted and the driver's log in OutLog.
GLuint CompileStage(GLenum Stage, const char* Source, std::string& OutLog)
{
	const GLuint Shader = glCreateShader(Stage);
	glShaderSource(Shader, 1, &Source, nullptr);
	glCompileShader(Shader);
	GLint bCompiled = GL_FALSE;
	glGetShaderiv(Shader, GL_COMPILE_STATUS, &bCompiled);
	if (bCompiled == GL_TRUE)
	{
		return Shader;
	}
	GLint LogLength = 0;
	glGetShaderiv(Shader, GL_INFO_LOG_LENGTH, &LogLength);
	// A driver may report a log length of 0; one byte is still kept so the call below has a buffer
	// for its terminator.
	OutLog.assign(static_cast<size_t>(LogLength > 0 ? LogLength : 1), '\0');
	glGetShaderInfoLog(Shader, static_cast<GLsizei>(OutLog.size()), nullptr, OutLog.data());
	glDeleteShader(Shader);
	return 0;
}
} // namespace

FGLProgram::~FGLProgram()
{
	if (Program != 0)
	{
		glDeleteProgram(Program);
	}
}

bool FGLProgram::Build(const char* Name, const char* VertexSource, const char* FragmentSource, FString& OutError)
{
	std::string Log;
	const GLuint Vertex = CompileStage(GL_VERTEX_SHADER, VertexSource, Log);
	if (Vertex == 0)
	{
		OutError = FString::Printf(TEXT("%s vertex shader: %s"), *FString::FromUtf8(Name), *FString::FromUtf8(Log));
		return false;
	}
	const GLuint Fragment = CompileStage(GL_FRAGMENT_SHADER, FragmentSource, Log);
	if (Fragment == 0)
	{
		glDeleteShader(Vertex);
		OutError = FString::Printf(TEXT("%s fragment shader: %s"), *FString::FromUtf8(Name), *FString::FromUtf8(Log));
		return false;
	}
	const GLuint Linked = glCreateProgram();
	glAttachShader(Linked, Vertex);
	glAttachShader(Linked, Fragment);
	glLinkProgram(Linked);
	// GL only flags attached shaders for deletion, so they live on until the program goes.
	glDeleteShader(Vertex);
	glDeleteShader(Fragment);
	GLint bLinked = GL_FALSE;
	glGetProgramiv(Linked, GL_LINK_STATUS, &bLinked);
	if (bLinked != GL_TRUE)
	{
		GLint LogLength = 0;
		glGetProgramiv(Linked, GL_INFO_LOG_LENGTH, &LogLength);
		Log.assign(static_cast<size_t>(LogLength > 0 ? LogLength : 1), '\0');
		glGetProgramInfoLog(Linked, static_cast<GLsizei>(Log.size()), nullptr, Log.data());
		glDeleteProgram(Linked);
		OutError = FString::Printf(TEXT("%s link: %s"), *FString::FromUtf8(Name), *FString::FromUtf8(Log));
		return false;
	}
	if (Program != 0)
	{
		glDeleteProgram(Program);
	}
	Program = Linked;
	return true;
}
