#pragma once

// Test support for the game's file-touching suites: a fresh temporary folder per test (removed after), a
// byte-exact picture of every file under a folder to prove that nothing was written, moved or deleted, and a
// capture of the LogTemp lines a test provokes (kept off stdout while captured).

#include "Core/Logging.h"
#include "Core/String.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>
#include <vector>

class FKVTestFolder
{
public:
	FKVTestFolder()
	{
		const char* Root = std::getenv("TMPDIR");
		std::string Template = std::string(Root != nullptr && *Root != '\0' ? Root : "/tmp") + "/kv-game-XXXXXX";
		if (mkdtemp(Template.data()) != nullptr)
		{
			Native = Template;
		}
	}
	~FKVTestFolder()
	{
		if (!Native.empty())
		{
			std::error_code Ignored;
			std::filesystem::remove_all(Native, Ignored);
		}
	}
	FKVTestFolder(const FKVTestFolder&) = delete;
	FKVTestFolder& operator=(const FKVTestFolder&) = delete;

	bool IsValid() const { return !Native.empty(); }
	// The folder itself, without a trailing "/".
	FString Path() const { return FString::FromUtf8(Native); }
	const std::string& NativePath() const { return Native; }

	// Writes Bytes to a file under the folder, creating its parent folders.
	static void WriteFile(const std::string& FilePath, const std::string& Bytes)
	{
		std::error_code Ignored;
		std::filesystem::create_directories(std::filesystem::path(FilePath).parent_path(), Ignored);
		std::ofstream Out(FilePath, std::ios::binary | std::ios::trunc);
		Out << Bytes;
	}

private:
	std::string Native;
};

// Relative path -> bytes of every regular file under Folder ("<dir>/" entries for folders).
inline std::map<std::string, std::string> ReadFolderPicture(const std::string& Folder)
{
	std::map<std::string, std::string> Picture;
	std::error_code Error;
	for (std::filesystem::recursive_directory_iterator It(Folder, Error), End; !Error && It != End; It.increment(Error))
	{
		const std::string Relative = std::filesystem::relative(It->path(), Folder).string();
		if (It->is_directory())
		{
			Picture[Relative + "/"] = "";
			continue;
		}
		std::ifstream In(It->path(), std::ios::binary);
		Picture[Relative] = std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
	}
	return Picture;
}

class FKVLogCapture
{
public:
	FKVLogCapture()
	{
		FLog::SetStdoutEnabled(false);
		FLog::SetSink(&FKVLogCapture::Receive, this);
	}
	~FKVLogCapture()
	{
		FLog::SetSink(nullptr, nullptr);
		FLog::SetStdoutEnabled(true);
	}
	FKVLogCapture(const FKVLogCapture&) = delete;
	FKVLogCapture& operator=(const FKVLogCapture&) = delete;

	// Every LogTemp line received so far, as UTF-8, in the stdout form.
	const std::vector<std::string>& Lines() const { return TempLines; }
	// Every line of any category received so far, each ended by a line feed.
	const std::string& AllText() const { return AnyText; }

private:
	static void Receive(const FLogCategory& Category, ELogVerbosity Verbosity, const FString& Line, void* User)
	{
		FKVLogCapture& Capture = *static_cast<FKVLogCapture*>(User);
		const std::string Utf8 = Line.ToUtf8();
		if (&Category == &LogTemp)
		{
			Capture.TempLines.push_back(Utf8);
		}
		Capture.AnyText += Utf8 + "\n";
	}

	std::vector<std::string> TempLines;
	std::string AnyText;
};
