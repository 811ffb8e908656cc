#pragma once

// The fixed Spanish texts of the relay basin: the route briefing, the three inscriptions of the cue places and the
// progress line of a run's relay (Control) objective. They carry accents and the letter ñ; "\n" is a line break.

#include "Core/CoreTypes.h"
#include "Core/String.h"

struct FKVRun;

// The route briefing: a title line, then two sentences.
FString GetRouteBriefingText();

// Inscription 0 (service passage), 1 (repaired frame) or 2 (loading point); empty for any other index.
FString GetRouteInscriptionText(int32 Index);

// True when any objective of the run has the Control family (two relays captured by presence).
bool HasRelayObjective(const FKVRun& Run);

// "PASO DE SERVICIO | relés asegurados %d/2 | %s" for the run's first Control objective: 2 and the next-destination
// hint once it is complete, else its Step clamped to 0..2 and the presence hint. Empty when the run has none.
FString FormatRelayProgressLine(const FKVRun& Run);
