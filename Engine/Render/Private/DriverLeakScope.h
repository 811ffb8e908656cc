#pragma once

// FDriverLeakScope: while one lives, the leak sanitizer does not report what is allocated. Mesa keeps memory for
// the life of the process that no call of ours frees: EGL's display (made when SDL's window starts the context)
// and llvmpipe's compiled shader variants (made during draws). The renderer wraps context start-up and its GL
// submissions in one, so sanitizer runs report our own leaks only; the code inside holds its memory in containers
// and owners, never in raw allocations. Does nothing in a build without the sanitizer.

#if defined(__SANITIZE_ADDRESS__)
#define WITH_LEAK_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WITH_LEAK_SANITIZER 1
#endif
#endif

#if defined(WITH_LEAK_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

struct FDriverLeakScope
{
#if defined(WITH_LEAK_SANITIZER)
	FDriverLeakScope()
	{
		__lsan_disable();
	}
	~FDriverLeakScope()
	{
		__lsan_enable();
	}
#else
	// Not trivial, so a scope variable is not an unused one.
	FDriverLeakScope() {}
	~FDriverLeakScope() {}
#endif
	FDriverLeakScope(const FDriverLeakScope&) = delete;
	FDriverLeakScope& operator=(const FDriverLeakScope&) = delete;
};
