#pragma once

// IPlatformEvents: the first step of every frame: drain the window system's events and turn them into engine
// calls (key and mouse input to the player controller, focus loss, resize, and a quit request when the window
// is closed). The input layer provides the SDL implementation; without one the step does nothing.

class UGameEngine;

class IPlatformEvents
{
public:
	virtual ~IPlatformEvents() = default;

	virtual void PumpEvents(UGameEngine& Engine) = 0;
};
