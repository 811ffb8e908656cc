/*
 * Checks a video tuple against fixed tables: width and height must match as a pair, while frame
 * rate, mode and quality are each judged alone.
 */
#include "Korvanthel/Persistence/KVVideoSettings.h"

namespace
{
struct FAllowedSize
{
	int32 Width;
	int32 Height;
};

constexpr FAllowedSize AllowedSizes[] = {
	{1280, 720},
	{1600, 900},
	{1920, 1080},
};

constexpr int32 AllowedFrameRates[] = {0, 30, 60, 120, 144, 240};

constexpr uint32 MaxWindowMode = 2;
constexpr uint32 MaxQualityLevel = 3;
} // namespace

bool FKVVideoSettings::IsAllowed() const
{
	bool bSizeAllowed = false;
	for (const FAllowedSize& Size : AllowedSizes)
	{
		bSizeAllowed = bSizeAllowed || (Size.Width == Width && Size.Height == Height);
	}
	bool bFrameRateAllowed = false;
	for (const int32 FrameRate : AllowedFrameRates)
	{
		bFrameRateAllowed = bFrameRateAllowed || FrameRate == Fps;
	}
	// The cast turns a negative into a huge unsigned value, so -1 becomes 4294967295 and fails the
	// single upper-bound test.
	return bSizeAllowed && bFrameRateAllowed && static_cast<uint32>(Mode) <= MaxWindowMode
		&& static_cast<uint32>(Quality) <= MaxQualityLevel;
}
