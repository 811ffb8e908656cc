#pragma once

// Test support for the file suites: a fresh temporary folder per test (removed after, whatever it holds)
// and a capture of the LogCore warnings that deliberate failures produce (kept off stdout while captured).

#include "Core/Array.h"
#include "Core/Logging.h"
#include "Core/String.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class FTempDirectory
{
public:
	FTempDirectory()
	{
		const char* Root = std::getenv("TMPDIR");
		std::string Template = std::string(Root != nullptr && *Root != '\0' ? Root : "/tmp") + "/kv-core-XXXXXX";
		if (mkdtemp(Template.data()) != nullptr)
		{
			Native = Template;
		}
	}
	~FTempDirectory()
	{
		if (!Native.empty())
		{
			std::error_code Ignored;
			std::filesystem::remove_all(Native, Ignored);
		}
	}
	FTempDirectory(const FTempDirectory&) = delete;
	FTempDirectory& operator=(const FTempDirectory&) = delete;

	bool IsValid() const { return !Native.empty(); }
	// The folder itself, without a trailing "/".
	FString Path() const { return FString::FromUtf8(Native); }
	// A path inside the folder.
	FString Child(const TCHAR* Name) const { return Path() + TEXT("/") + Name; }

private:
	std::string Native;
};

class FLogCapture
{
public:
	FLogCapture()
	{
		FLog::SetStdoutEnabled(false);
		FLog::SetSink(&FLogCapture::Receive, this);
	}
	~FLogCapture()
	{
		FLog::SetSink(nullptr, nullptr);
		FLog::SetStdoutEnabled(true);
	}
	FLogCapture(const FLogCapture&) = delete;
	FLogCapture& operator=(const FLogCapture&) = delete;

	// The LogCore warning lines received so far.
	const TArray<FString>& Warnings() const { return WarningLines; }
	void Clear() { WarningLines.Reset(); }

private:
	static void Receive(const FLogCategory& Category, ELogVerbosity Verbosity, const FString& Line, void* User)
	{
		if (&Category == &LogCore && Verbosity == ELogVerbosity::Warning)
		{
			static_cast<FLogCapture*>(User)->WarningLines.Add(Line);
		}
	}

	TArray<FString> WarningLines;
};
