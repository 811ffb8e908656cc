#pragma once

// FKVPreferences: the player's settings as the game instance holds them (a working and a confirmed copy), and
// their file preferences.json: one pretty JSON object (UTF-8 without byte-order mark, "schema" 1, at most
// 65,536 bytes) with the members in the order the writer puts them. A plain value record, not reflected; it
// never lives in the profile. The reader is strict: any step that fails refuses the whole file.

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/String.h"
#include "Engine/InputCoreTypes.h"

#include "Korvanthel/Persistence/KVKeyBindings.h"
#include "Korvanthel/Persistence/KVVideoSettings.h"

struct FKVPreferences
{
	static constexpr int64 MaxFileBytes = 65536; // larger files are refused before a byte is read
	static constexpr int32 SchemaVersion = 1;    // "schema" of every file written and read
	// Bounds as the reader compares them, in double: a file's 1.3 is accepted, and so is the 1.2999999523162842
	// that the float 1.3f is written as.
	static constexpr double MinSensitivity = 0.25;
	static constexpr double MaxSensitivity = 3.0;
	static constexpr double MinTextScale = 1.0;
	static constexpr double MaxTextScale = 1.3;
	static constexpr int32 MaxRouteVariant = 2;
	static constexpr int32 MaxDismissedHints = 31; // five hint topics, one bit each

	float Sensitivity = 1.0f;             // mouse sensitivity 0.25..3, mirrored in the profile
	float MasterVolume = 1.0f;            // master gain 0..1
	float EffectsVolume = 1.0f;           // effects gain 0..1
	float TextScale = 1.0f;               // menu and HUD text scale 1..1.3
	bool InvertY = false;                 // inverted vertical look, mirrored in the profile
	bool ReducedMotion = false;           // reduced camera motion, mirrored in the profile
	bool AimToggle = false;               // the aim button toggles instead of holding
	bool TechnicalSamples = false;        // copied into each new expedition
	int32 RouteVariant = 0;               // route variant 0..2 copied into each new expedition
	uint8 DismissedHints = 0;             // bit t set: combat hint topic t dismissed (0 heat .. 4 extraction)
	TArray<FKey> Keys = GetDefaultKeys(); // one key per bindable action, in binding order (KVKeyBindings.h)
	FKVVideoSettings Video;               // the confirmed video tuple

	// Every field at its default: gains, text scale and sensitivity 1, flags off, route variant 0, no hint
	// dismissed, the 16 default keys, video 1280 x 720, mode 2, quality 1, 60 fps.
	static FKVPreferences Defaults();

	// Reads and validates one preferences file. OutPreferences is written only on success; on any refusal
	// (missing, larger than MaxFileBytes, not JSON, a missing or wrong member, a value out of range, a refused
	// or repeated key) it is untouched. Optional members that are absent take their defaults, never the values
	// OutPreferences held before.
	[[nodiscard]] static bool LoadFromFile(const FString& Path, FKVPreferences& OutPreferences);
	// The same from the bytes of a file: at most MaxFileBytes, decoded as the text loader does (UTF-8, or
	// UTF-16 after its byte-order mark).
	[[nodiscard]] static bool ReadFromBytes(const uint8* Data, int64 NumBytes, FKVPreferences& OutPreferences);

	// The file text of this record: pretty JSON in the file's member order, the floats widened and printed as
	// "%.17g", so reading the text back gives every field bit for bit. False, with OutText emptied, when Keys
	// does not hold one key per bindable action.
	[[nodiscard]] bool ToJsonText(FString& OutText) const;

	friend bool operator==(const FKVPreferences& A, const FKVPreferences& B) = default;
};
