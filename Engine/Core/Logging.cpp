/*
 * Formats each log line once and sends it to stdout, an optional file and an optional sink. One
 * mutex guards the shared state, and Write holds it across all three outputs, so lines from
 * different threads neither mix nor arrive in a different order at each output.
 */
#include "Core/Logging.h"

#include <cstdio>
#include <mutex>

DEFINE_LOG_CATEGORY(LogTemp);
DEFINE_LOG_CATEGORY(LogCore);

namespace
{
// Where log lines go besides stdout. Held by the log itself: every module logs, none owns it.
struct FLogState
{
	std::mutex Mutex;
	std::FILE* File = nullptr;
	FLog::FLogSink Sink = nullptr;
	void* SinkUser = nullptr;
	bool bStdout = true;

	// Built on first use, so logging also works from another file's static initialisers.
	static FLogState& Get()
	{
		static FLogState State;
		return State;
	}
};

const TCHAR* VerbosityLabel(ELogVerbosity Verbosity)
{
	switch (Verbosity)
	{
		case ELogVerbosity::Error:
			return TEXT("Error: ");
		case ELogVerbosity::Warning:
			return TEXT("Warning: ");
		case ELogVerbosity::Verbose:
			return TEXT("Verbose: ");
		// Display and Log both come here and print no label.
		default:
			return TEXT("");
	}
}
} // namespace

namespace FLog
{
void Write(const FLogCategory& Category, ELogVerbosity Verbosity, const FString& Text)
{
	const FString Line = FString::Printf(TEXT("%s: %s%s"), Category.Name, VerbosityLabel(Verbosity), *Text);
	const std::string Utf8 = Line.ToUtf8();
	FLogState& State = FLogState::Get();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	if (State.bStdout)
	{
		std::fwrite(Utf8.data(), 1, Utf8.size(), stdout);
		std::fputc('\n', stdout);
		// Flushing per line gets it out of the stdio buffer, so a later crash does not lose it.
		std::fflush(stdout);
	}
	if (State.File != nullptr)
	{
		std::fwrite(Utf8.data(), 1, Utf8.size(), State.File);
		std::fputc('\n', State.File);
		std::fflush(State.File);
	}
	if (State.Sink != nullptr)
	{
		// Runs with the mutex held and std::mutex is not recursive, so a sink must not log or call
		// the other FLog functions.
		State.Sink(Category, Verbosity, Line, State.SinkUser);
	}
}

bool OpenLogFile(const FString& Path)
{
	FLogState& State = FLogState::Get();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	// The old file closes first, so a failed open leaves no log file at all.
	if (State.File != nullptr)
	{
		std::fclose(State.File);
		State.File = nullptr;
	}
	State.File = std::fopen(Path.ToUtf8().c_str(), "ab");
	return State.File != nullptr;
}

void CloseLogFile()
{
	FLogState& State = FLogState::Get();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	if (State.File != nullptr)
	{
		std::fclose(State.File);
		State.File = nullptr;
	}
}

void SetSink(FLogSink Sink, void* User)
{
	FLogState& State = FLogState::Get();
	// The lock changes function and user pointer as a pair; once this returns, the previous sink
	// is no longer running.
	std::lock_guard<std::mutex> Lock(State.Mutex);
	State.Sink = Sink;
	State.SinkUser = User;
}

void SetStdoutEnabled(bool bEnabled)
{
	FLogState& State = FLogState::Get();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	State.bStdout = bEnabled;
}
} // namespace FLog
