/*
 * Both handlers print one line with the failed expression and its place; only the check handler
 * then ends the process.
 */
#include "Core/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace AssertPrivate
{
void OnCheckFailed(const char* Expression, const char* File, int Line)
{
	std::fprintf(stderr, "LogCore: Error: Assertion failed: %s [%s:%d]\n", Expression, File, Line);
	std::fprintf(stdout, "LogCore: Error: Assertion failed: %s [%s:%d]\n", Expression, File, Line);
	// abort need not flush stdio buffers, so without this the stdout line could be lost.
	std::fflush(stdout);
	std::abort();
}

void OnEnsureFailed(const char* Expression, const char* File, int Line)
{
	std::fprintf(stdout, "LogCore: Error: Ensure condition failed: %s [%s:%d]\n", Expression, File, Line);
	std::fflush(stdout);
}
} // namespace AssertPrivate
