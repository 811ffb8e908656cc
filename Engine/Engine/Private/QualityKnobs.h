#pragma once

// The scalability console knobs: the console accepts them one by one and an overall quality level sets them all.

#include "Core/CoreTypes.h"

inline constexpr const TCHAR* QualityKnobNames[] = {
	TEXT("sg.ViewDistanceQuality"),
	TEXT("sg.AntiAliasingQuality"),
	TEXT("sg.ShadowQuality"),
	TEXT("sg.GlobalIlluminationQuality"),
	TEXT("sg.ReflectionQuality"),
	TEXT("sg.PostProcessQuality"),
	TEXT("sg.TextureQuality"),
	TEXT("sg.EffectsQuality"),
	TEXT("sg.FoliageQuality"),
	TEXT("sg.ShadingQuality"),
};
