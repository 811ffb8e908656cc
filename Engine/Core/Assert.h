#pragma once

// check() guards internal invariants (a failure is a bug: it logs expression, file and line and aborts);
// ensure() logs the same once per call site and returns the condition so the caller can recover.

namespace KVAssert
{
[[noreturn]] void OnCheckFailed(const char* Expression, const char* File, int Line);
void OnEnsureFailed(const char* Expression, const char* File, int Line);
} // namespace KVAssert

#define check(Expression)                                                                                              \
	do                                                                                                                 \
	{                                                                                                                  \
		if (!(Expression))                                                                                             \
		{                                                                                                              \
			::KVAssert::OnCheckFailed(#Expression, __FILE__, __LINE__);                                                \
		}                                                                                                              \
	} while (false)

#define checkf(Expression, ...) check(Expression)

#define ensure(Expression)                                                                                             \
	(                                                                                                                  \
		[&]() -> bool                                                                                                  \
		{                                                                                                              \
			const bool bEnsureValue = static_cast<bool>(Expression);                                                   \
			if (!bEnsureValue)                                                                                         \
			{                                                                                                          \
				static bool bEnsureReported = false;                                                                   \
				if (!bEnsureReported)                                                                                  \
				{                                                                                                      \
					bEnsureReported = true;                                                                            \
					::KVAssert::OnEnsureFailed(#Expression, __FILE__, __LINE__);                                       \
				}                                                                                                      \
			}                                                                                                          \
			return bEnsureValue;                                                                                       \
		}())
