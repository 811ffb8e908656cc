// KVDriverStandIn: a stand-in for the game in the driver's own tests. It takes the driver's fixed switches
// (only -KRVLSaveRoot= matters) and then performs its "-SI." switches in order:
//   -SI.write=<path>|<form>|<text>  write text under the root; form raw (the bytes as given), utf16 (FF FE and
//                                   UTF-16LE of the UTF-8 text), utf8bom (EF BB BF and the text) or latin1
//                                   (one byte per character below 256) or hex (two hexadecimal digits a byte)
//   -SI.log=<text>                  print one line on stdout
//   -SI.argv=<path>                 write every argument after the program name, each followed by a NUL byte
//   -SI.pid=<path>                  write the process id
//   -SI.link=<path>|<target>        make a symbolic link under the root pointing at target
//   -SI.lock                        take profile.lock in the root (flock, not waiting) or exit with 3
//   -SI.sleep=<ms>, -SI.hang, -SI.exit=<code>, -SI.crash
// Without -SI.exit it exits with 0.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
bool StartsWith(const std::string& Text, const std::string& Prefix)
{
	return Text.rfind(Prefix, 0) == 0;
}

void WriteBytes(const std::string& Path, const std::string& Bytes)
{
	std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
	FILE* File = std::fopen(Path.c_str(), "wb");
	if (File == nullptr)
	{
		std::exit(4);
	}
	std::fwrite(Bytes.data(), 1, Bytes.size(), File);
	std::fclose(File);
}

// Code points of UTF-8 text, leniently (the tests give it valid text).
std::vector<unsigned> CodePoints(const std::string& Utf8)
{
	std::vector<unsigned> Points;
	for (size_t Index = 0; Index < Utf8.size();)
	{
		const unsigned char Lead = static_cast<unsigned char>(Utf8[Index]);
		unsigned CodePoint = Lead;
		int Trail = Lead >= 0xF0 ? 3 : Lead >= 0xE0 ? 2 : Lead >= 0xC0 ? 1 : 0;
		CodePoint = Trail == 0 ? Lead : Lead & (0x3F >> Trail);
		for (int Offset = 1; Offset <= Trail && Index + Offset < Utf8.size(); ++Offset)
		{
			CodePoint = (CodePoint << 6) | (static_cast<unsigned char>(Utf8[Index + Offset]) & 0x3F);
		}
		Index += Trail + 1;
		Points.push_back(CodePoint);
	}
	return Points;
}

std::string ToLatin1(const std::string& Utf8)
{
	std::string Out;
	for (const unsigned CodePoint : CodePoints(Utf8))
	{
		Out.push_back(static_cast<char>(CodePoint & 0xFF));
	}
	return Out;
}

std::string FromHex(const std::string& Digits)
{
	std::string Out;
	for (size_t Index = 0; Index + 1 < Digits.size(); Index += 2)
	{
		Out.push_back(static_cast<char>(std::stoi(Digits.substr(Index, 2), nullptr, 16)));
	}
	return Out;
}

std::string ToUtf16(const std::string& Utf8)
{
	std::string Out = "\xFF\xFE";
	for (unsigned CodePoint : CodePoints(Utf8))
	{
		auto PutUnit = [&Out](unsigned Unit)
		{
			Out.push_back(static_cast<char>(Unit & 0xFF));
			Out.push_back(static_cast<char>(Unit >> 8));
		};
		if (CodePoint >= 0x10000)
		{
			CodePoint -= 0x10000;
			PutUnit(0xD800 + (CodePoint >> 10));
			PutUnit(0xDC00 + (CodePoint & 0x3FF));
		}
		else
		{
			PutUnit(CodePoint);
		}
	}
	return Out;
}
} // namespace

int main(int ArgCount, char** ArgValues)
{
	std::string Root = ".";
	int LockFile = -1;
	for (int Index = 1; Index < ArgCount; ++Index)
	{
		const std::string Arg = ArgValues[Index];
		if (StartsWith(Arg, "-KRVLSaveRoot="))
		{
			Root = Arg.substr(14);
		}
		else if (StartsWith(Arg, "-SI.write="))
		{
			const std::string Body = Arg.substr(10);
			const size_t First = Body.find('|');
			const size_t Second = Body.find('|', First + 1);
			const std::string Form = Body.substr(First + 1, Second - First - 1);
			const std::string Text = Body.substr(Second + 1);
			const std::string Bytes = Form == "utf16" ? ToUtf16(Text)
				: Form == "utf8bom"                   ? "\xEF\xBB\xBF" + Text
				: Form == "latin1"                    ? ToLatin1(Text)
				: Form == "hex"                       ? FromHex(Text)
													  : Text;
			WriteBytes(Root + "/" + Body.substr(0, First), Bytes);
		}
		else if (StartsWith(Arg, "-SI.log="))
		{
			std::printf("%s\n", Arg.substr(8).c_str());
			std::fflush(stdout);
		}
		else if (StartsWith(Arg, "-SI.argv="))
		{
			std::string Bytes;
			for (int Other = 1; Other < ArgCount; ++Other)
			{
				Bytes += ArgValues[Other];
				Bytes.push_back('\0');
			}
			WriteBytes(Root + "/" + Arg.substr(9), Bytes);
		}
		else if (StartsWith(Arg, "-SI.pid="))
		{
			WriteBytes(Root + "/" + Arg.substr(8), std::to_string(getpid()));
		}
		else if (StartsWith(Arg, "-SI.link="))
		{
			const std::string Body = Arg.substr(9);
			const size_t Bar = Body.find('|');
			if (symlink(Body.substr(Bar + 1).c_str(), (Root + "/" + Body.substr(0, Bar)).c_str()) != 0)
			{
				return 4;
			}
		}
		else if (Arg == "-SI.lock")
		{
			LockFile = open((Root + "/profile.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
			if (LockFile < 0 || flock(LockFile, LOCK_EX | LOCK_NB) != 0)
			{
				std::printf("profile.lock is held by another process\n");
				return 3;
			}
		}
		else if (StartsWith(Arg, "-SI.sleep="))
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(Arg.c_str() + 10)));
		}
		else if (Arg == "-SI.hang")
		{
			while (true)
			{
				std::this_thread::sleep_for(std::chrono::milliseconds(20));
			}
		}
		else if (StartsWith(Arg, "-SI.exit="))
		{
			return std::atoi(Arg.c_str() + 9);
		}
		else if (Arg == "-SI.crash")
		{
			// The default action, so that a sanitizer's handler cannot turn the crash into an ordinary exit.
			std::signal(SIGSEGV, SIG_DFL);
			std::raise(SIGSEGV);
		}
	}
	return 0;
}
