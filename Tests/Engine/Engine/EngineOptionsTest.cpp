/*
 * Checks the command line parser with tables: a row holds a command line, the options it must give
 * and the number of warnings. An absent or refused value leaves the default in place. A refused
 * value also adds a warning, while a switch the parser does not know passes silently, so the game
 * can have its own.
 */
#include "Engine/EngineOptions.h"

#include <gtest/gtest.h>

namespace
{
struct FOptionsCase
{
	const char* Name;
	const TCHAR* CommandLine;
	bool bNoRender;
	bool bOffscreen;
	bool bUnpaced;
	int32 ResX;
	int32 ResY;
	int32 ExitAfterFrames;
	int32 Warnings;
};

TEST(FEngineOptionsTest, ParsesTheEngineFlagsAndKeepsDefaultsForBadValues)
{
	// BadNumbers has three refusals, a word, a height of 20 and a count of 0, hence three warnings
	// and the default values. In NotWholeWord the flags are only the start of longer names, which
	// makes them unknown switches: nothing is set and nothing is warned about.
	const FOptionsCase Cases[] = {
		{"Empty", TEXT(""), false, false, false, 1280, 720, 0, 0},
		{"Headless", TEXT("-NoRender -Unpaced"), true, false, true, 1280, 720, 0, 0},
		{"AnyCaseAndSlash", TEXT("/offscreen -NORENDER"), true, true, false, 1280, 720, 0, 0},
		{"Resolution", TEXT("-ResX=1920 -ResY=1080"), false, false, false, 1920, 1080, 0, 0},
		{"ExitAfter", TEXT("-NoRender -ExitAfterFrames=120"), true, false, false, 1280, 720, 120, 0},
		{"NotWholeWord", TEXT("-NoRenderX -UnpacedNow"), false, false, false, 1280, 720, 0, 0},
		{"BadNumbers", TEXT("-ResX=wide -ResY=20 -ExitAfterFrames=0"), false, false, false, 1280, 720, 0, 3},
		{"TooLarge", TEXT("-ResX=99999"), false, false, false, 1280, 720, 0, 1},
		{"GameSwitchesIgnored", TEXT("-KRVLAutoTest -KRVLMovementFPS=60"), false, false, false, 1280, 720, 0, 0},
	};
	for (const FOptionsCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		TArray<FString> Warnings;
		const FEngineOptions Options = FEngineOptions::Parse(Case.CommandLine, &Warnings);
		EXPECT_EQ(Options.bNoRender, Case.bNoRender);
		EXPECT_EQ(Options.bOffscreen, Case.bOffscreen);
		EXPECT_EQ(Options.bUnpaced, Case.bUnpaced);
		EXPECT_EQ(Options.ResX, Case.ResX);
		EXPECT_EQ(Options.ResY, Case.ResY);
		EXPECT_EQ(Options.ExitAfterFrames, Case.ExitAfterFrames);
		EXPECT_EQ(Warnings.Num(), Case.Warnings);
	}
	// A null command line gives the defaults, and the warnings array may be left out.
	EXPECT_EQ(FEngineOptions::Parse(nullptr).ResX, FEngineOptions::DefaultResX);
}

TEST(FEngineOptionsTest, ReadsTheScreenshotFrameAndPath)
{
	struct FScreenshotCase
	{
		const char* Name;
		const TCHAR* CommandLine;
		int32 Frame;
		const TCHAR* Path;
		int32 Warnings;
	};
	// Quotes let a path hold blanks and are removed from the result; a comma does not end a path.
	// In BadFrame the frame 0 and the path with nothing after its equals sign are both refused,
	// one warning each.
	const FScreenshotCase Cases[] = {
		{"None", TEXT("-Offscreen"), 0, TEXT(""), 0},
		{"FrameAndPath", TEXT("-ScreenshotAtFrame=30 -ScreenshotPath=/tmp/a/mision.png"), 30, TEXT("/tmp/a/mision.png"),
			0},
		{"QuotedPathWithBlanks", TEXT("-ScreenshotPath=\"/tmp/my shots/a.png\" -ScreenshotAtFrame=2"), 2,
			TEXT("/tmp/my shots/a.png"), 0},
		{"CommasKept", TEXT("-ScreenshotPath=/tmp/a,b.png"), 0, TEXT("/tmp/a,b.png"), 0},
		{"BadFrame", TEXT("-ScreenshotAtFrame=0 -ScreenshotPath="), 0, TEXT(""), 2},
	};
	for (const FScreenshotCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		TArray<FString> Warnings;
		const FEngineOptions Options = FEngineOptions::Parse(Case.CommandLine, &Warnings);
		EXPECT_EQ(Options.ScreenshotAtFrame, Case.Frame);
		EXPECT_EQ(Options.ScreenshotPath, FString(Case.Path));
		EXPECT_EQ(Warnings.Num(), Case.Warnings);
	}
}
} // namespace
