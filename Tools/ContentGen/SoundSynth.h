#pragma once

// The game's sound effects, synthesised from a fixed recipe per name: deterministic (seeded noise, no clock), mono,
// 16-bit, peak-normalised with short fades at both ends so nothing clicks or clips. Two sets: the "Prototype" set
// (44.1 kHz, plain tones) and the "Consolidation" set (48 kHz, layered effects); every sound lasts under a second.

#include <cstdint>
#include <string>
#include <vector>

enum class ESoundSet
{
	Prototype,
	Consolidation,
};

struct FSynthSound
{
	std::string Name;             // "Shot": the asset is S_<Name>
	int SampleRateHz = 0;         // 44100 or 48000
	float Priority = 1.0f;        // concurrency priority stored with the wave (higher survives longer)
	std::vector<int16_t> Samples; // mono frames
};

// The names the game plays, in a fixed order.
const std::vector<std::string>& GetSoundNames();

// Synthesises one sound of the set; false when Name is not one of GetSoundNames() (OutSound untouched).
[[nodiscard]] bool SynthesiseSound(const std::string& Name, ESoundSet Set, FSynthSound& OutSound);
