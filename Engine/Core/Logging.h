#pragma once

// One logging macro: UE_LOG(Category, Verbosity, TEXT("printf format"), ...).
// Lines go to stdout as "<Category>: <Verbosity>: <text>" (Display omits the verbosity) and to the log file
// once one is opened. Printf rules are FString::Printf's.

#include "Core/CoreTypes.h"
#include "Core/String.h"

enum class ELogVerbosity : uint8
{
	Error,
	Warning,
	Display,
	Log,
	Verbose,
};

struct FLogCategory
{
	const TCHAR* Name;
};

#define DECLARE_LOG_CATEGORY_EXTERN(CategoryName) extern const FLogCategory CategoryName
#define DEFINE_LOG_CATEGORY(CategoryName)                                                                              \
	const FLogCategory CategoryName                                                                                    \
	{                                                                                                                  \
		TEXT(#CategoryName)                                                                                            \
	}

DECLARE_LOG_CATEGORY_EXTERN(LogTemp);
DECLARE_LOG_CATEGORY_EXTERN(LogCore);

namespace FLog
{
void Write(const FLogCategory& Category, ELogVerbosity Verbosity, const FString& Text);
// Also writes every following line to this file (appended, UTF-8). False when it cannot be opened.
[[nodiscard]] bool OpenLogFile(const FString& Path);
void CloseLogFile();
// Receives every line (for tests); pass nullptr to stop. The line is the stdout form without line end.
using FLogSink = void (*)(const FLogCategory& Category, ELogVerbosity Verbosity, const FString& Line, void* User);
void SetSink(FLogSink Sink, void* User);
// Stops writing to stdout (tests that provoke errors on purpose); the sink and the file still receive lines.
void SetStdoutEnabled(bool bEnabled);
} // namespace FLog

#define UE_LOG(Category, Verbosity, Format, ...)                                                                       \
	::FLog::Write(Category, ELogVerbosity::Verbosity, FString::Printf(Format __VA_OPT__(, ) __VA_ARGS__))
