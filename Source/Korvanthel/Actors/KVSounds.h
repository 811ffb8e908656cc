#pragma once

// The one way the game plays a sound: by name, two-dimensionally, at the player's effects gain, from the prototype
// set or, with technical samples, from the "Consolidation" set under one shared concurrency limit.

#include "Core/String.h"

class UObject;
class USoundConcurrency;

// Plays "/Game/<Folder>/S_<Name>.S_<Name>" at EffectGain(Volume) (Volume itself without the game's game
// instance). Nothing plays for a gain that is not above 0 or a sound that does not load; nothing is loaded then
// either when the gain is the reason.
void PlaySoundByName(const UObject* Context, const FString& Name, float Volume);

// The concurrency object shared by every technical-sample sound: at most 8 at once, the lowest priority stopped
// first. Made and rooted on first use; the same object for the life of the object system.
USoundConcurrency* GetTechnicalSampleConcurrency();
