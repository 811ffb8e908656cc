/*
 * Macros that test a condition in place and pass a failed expression's text, file and line to the
 * handlers in AssertPrivate. The macros stay small at each use, while printing and aborting live
 * in the handlers. No build switch removes them here, so the tested expression runs exactly once
 * and its side effects happen.
 */
#pragma once

// check() guards internal invariants (a failure is a bug: it logs expression, file and line and aborts);
// ensure() logs the same once per call site and returns the condition so the caller can recover.

namespace AssertPrivate
{
// noreturn lets the compiler treat the path after a failed check as unreachable, so the handler
// must never come back to its caller.
[[noreturn]] void OnCheckFailed(const char* Expression, const char* File, int Line);
void OnEnsureFailed(const char* Expression, const char* File, int Line);
} // namespace AssertPrivate

// The do/while makes the expansion a single statement, so check(X); works as the unbraced body of
// an if that has an else.
#define check(Expression)                                                                                              \
	do                                                                                                                 \
	{                                                                                                                  \
		if (!(Expression))                                                                                             \
		{                                                                                                              \
			::AssertPrivate::OnCheckFailed(#Expression, __FILE__, __LINE__);                                           \
		}                                                                                                              \
	} while (false)

// The preprocessor drops the message arguments: they are neither evaluated nor printed, so they
// must not hold needed side effects.
#define checkf(Expression, ...) check(Expression)

// A lambda called on the spot makes this an expression, usable as if (!ensure(Ptr)) return;. Each
// expansion has its own lambda and so its own static flag. The flag silences later reports only;
// the condition is still evaluated and returned each time.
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
					::AssertPrivate::OnEnsureFailed(#Expression, __FILE__, __LINE__);                                  \
				}                                                                                                      \
			}                                                                                                          \
			return bEnsureValue;                                                                                       \
		}())
