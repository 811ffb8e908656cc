#pragma once

// The player's settings as the game instance holds them (a working and a confirmed copy), and the video tuple.
// Plain value records, not reflected: they live in preferences.json, never in the profile.

#include "Core/CoreTypes.h"

// One video tuple: resolution in pixels, the engine's window mode 0..2, overall quality 0..3, frame-rate limit.
struct FKVVideoSettings
{
	int32 Width = 1280;
	int32 Height = 720;
	int32 Mode = 2;
	int32 Quality = 1;
	int32 Fps = 60; // frames per second, 0 for no limit

	friend bool operator==(const FKVVideoSettings& A, const FKVVideoSettings& B) = default;
};

struct FKVPreferences
{
	float Sensitivity = 1.0f;       // mouse sensitivity, 0.25..3
	float MasterVolume = 1.0f;      // master gain 0..1
	float EffectsVolume = 1.0f;     // effects gain 0..1
	float TextScale = 1.0f;         // menu and HUD text scale 1..1.3
	bool InvertY = false;           // inverted vertical look
	bool ReducedMotion = false;     // reduced camera motion
	bool AimToggle = false;         // the aim button toggles instead of holding
	bool TechnicalSamples = false;  // expeditions use the sample mesh and sounds
	int32 RouteVariant = 0;         // route variant 0..2 copied into each new expedition
	uint8 DismissedHints = 0;       // bit t set: combat hint topic t dismissed
	FKVVideoSettings Video;         // the confirmed video tuple

	friend bool operator==(const FKVPreferences& A, const FKVPreferences& B) = default;
};
