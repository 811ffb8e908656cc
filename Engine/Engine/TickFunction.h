#pragma once

// Per-frame tick settings of an actor (PrimaryActorTick) or a component (PrimaryComponentTick).
// Set bCanEverTick in the constructor; the tick is switched on when play begins if bStartWithTickEnabled, and
// can be switched off and on at any time after that. Order and pause rules live in World.h.

#include "Core/CoreTypes.h"

struct FTickFunction
{
	bool bCanEverTick = false;         // false: never ticks, whatever SetTickFunctionEnable says
	bool bStartWithTickEnabled = true; // the enabled state taken when play begins
	bool bTickEvenWhenPaused = false;  // ticks while the world is paused

	// Switches the tick on or off (takes effect at once, also within the current frame). Before play begins the
	// call is remembered and wins over bStartWithTickEnabled.
	void SetTickFunctionEnable(bool bInEnabled)
	{
		bEnabled = bInEnabled;
		bEnableSetExplicitly = true;
	}
	// True when the tick would run on an unpaused frame.
	bool IsTickFunctionEnabled() const { return bCanEverTick && bEnabled; }

	// Called by the world when play begins for the owner.
	void BeginPlayEnable()
	{
		if (!bEnableSetExplicitly)
		{
			bEnabled = bStartWithTickEnabled;
		}
	}

private:
	bool bEnabled = true;
	bool bEnableSetExplicitly = false;
};
