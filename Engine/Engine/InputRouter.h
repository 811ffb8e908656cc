#pragma once

// FInputRouter: where each translated platform event goes. Quit and resize go to the engine; the rest goes to
// the world's first player controller: a focus change flushes its keys when the controller asks for that
// (FlushKeysOnFocusChange); in game-and-UI mode the interface handler (the widget layer) sees key, axis,
// pointer and text events first and the ones it does not handle continue as key and axis input of the player.
// In game-only mode no widget sees input. Pointer moves and text reach only the interface.

#include "Core/SharedPointer.h"
#include "Engine/PlatformInputEvent.h"

class APlayerController;
class SWidget;
class UGameEngine;

class IInterfaceInputHandler
{
public:
	virtual ~IInterfaceInputHandler() = default;

	// Offered events while the player is in game-and-UI mode, with the widget that mode focuses (may be empty).
	// True when a widget handled the event: the player input then never sees it.
	virtual bool HandleInputEvent(const FPlatformInputEvent& Event, const TSharedPtr<SWidget>& FocusWidget) = 0;
};

class FInputRouter
{
public:
	// The widget layer's hook; nullptr removes it. Not owned; must outlive its registration.
	void SetInterfaceHandler(IInterfaceInputHandler* Handler) { InterfaceHandler = Handler; }
	IInterfaceInputHandler* GetInterfaceHandler() const { return InterfaceHandler; }

	// Routes one event of the engine's window: quit requests the exit, resize resizes the viewport, the rest
	// goes to the first player controller of the engine's world (dropped when there is none).
	void Route(UGameEngine& Engine, const FPlatformInputEvent& Event) const;
	// Routes one player event to Player (nullptr: dropped). True when the interface or the player input took it.
	bool RouteToPlayer(APlayerController* Player, const FPlatformInputEvent& Event) const;

private:
	IInterfaceInputHandler* InterfaceHandler = nullptr;
};
