/*
 * Drains SDL's event queue once per pump and routes the translated events into the engine.
 * PumpEvents finds the player, PollEvents first brings the mouse mode in line with that player's
 * input mode and then translates what SDL has queued, and the router gets the results in order.
 * PollEvents also opens and closes game controllers as they come and go, because SDL sends
 * controller input for opened pads only. The subsystem flags, open pads and mouse mode live in
 * FState.
 */
#include "Engine/SdlPlatformEvents.h"

#include "Core/Map.h"
#include "Engine/EngineLog.h"
#include "Engine/GameEngine.h"
#include "Engine/InputMode.h"
#include "Engine/PlayerController.h"
#include "Engine/World.h"
#include "SdlInputTranslation.h"

#include <SDL.h>

// The two started flags record which subsystems came up, so the destructor quits just those.
struct FSdlPlatformEvents::FState
{
	bool bEventsStarted = false;
	bool bControllersStarted = false;
	FSdlTranslationState Translation;
	TMap<int32, SDL_GameController*> OpenPads; // by joystick instance id
	bool bRelativeRequested = false;
	bool bCursorShownRequested = true;
	bool bMouseModeApplied = false; // the requested mode reached SDL (needs its video subsystem)
};

// Events are required and controllers optional: if only the controllers fail, IsReady still
// returns true and keyboard and mouse work.
FSdlPlatformEvents::FSdlPlatformEvents()
	: State(std::make_unique<FState>())
{
	if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
	{
		UE_LOG(LogEngine, Error, TEXT("SDL events could not start, no platform input: %hs"), SDL_GetError());
		return;
	}
	State->bEventsStarted = true;
	if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
	{
		UE_LOG(LogEngine, Warning, TEXT("SDL game controllers could not start, keyboard and mouse only: %hs"),
			SDL_GetError());
		return;
	}
	State->bControllersStarted = true;
}

FSdlPlatformEvents::~FSdlPlatformEvents()
{
	// Pads must be closed while the controller subsystem is still running.
	for (TPair<int32, SDL_GameController*>& Pair : State->OpenPads)
	{
		SDL_GameControllerClose(Pair.Value);
	}
	State->OpenPads.Empty();
	if (State->bControllersStarted)
	{
		SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
	}
	if (State->bEventsStarted)
	{
		SDL_QuitSubSystem(SDL_INIT_EVENTS);
	}
}

bool FSdlPlatformEvents::IsReady() const
{
	return State->bEventsStarted;
}

bool FSdlPlatformEvents::IsRelativeMouseRequested() const
{
	return State->bRelativeRequested;
}

bool FSdlPlatformEvents::IsCursorShownRequested() const
{
	return State->bCursorShownRequested;
}

// Works out the wanted mode from the player and calls SDL only when something changed or is still
// waiting. Without a valid player the mouse is not relative and the cursor is hidden.
void FSdlPlatformEvents::ApplyMouseMode(const APlayerController* Player)
{
	const bool bGameOnly = IsValid(Player) && Player->GetInputMode().Mode == EInputMode::GameOnly;
	const bool bCursorShown = !bGameOnly && IsValid(Player) && Player->bShowMouseCursor;
	const bool bChanged = bGameOnly != State->bRelativeRequested || bCursorShown != State->bCursorShownRequested;
	State->bRelativeRequested = bGameOnly;
	State->bCursorShownRequested = bCursorShown;
	// Set before the video check, so translation follows the requested mode even while SDL cannot
	// apply it.
	State->Translation.bRelativeMouse = bGameOnly;
	if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
	{
		// No window system yet (or none at all with -NoRender): the mode is applied once the renderer starts it.
		State->bMouseModeApplied = false;
		return;
	}
	// Both conditions count: a mode requested before video started shows no change later, and only
	// bMouseModeApplied being false gets it applied.
	if (!bChanged && State->bMouseModeApplied)
	{
		return;
	}
	// Relative mode hides the cursor itself; a driver without relative mode still reports motion deltas, so
	// the look keeps working and only the cursor may stay visible.
	(void)SDL_SetRelativeMouseMode(bGameOnly ? SDL_TRUE : SDL_FALSE);
	(void)SDL_ShowCursor(bCursorShown ? SDL_ENABLE : SDL_DISABLE);
	State->bMouseModeApplied = true;
}

void FSdlPlatformEvents::PollEvents(const APlayerController* Player, TArray<FPlatformInputEvent>& OutEvents)
{
	if (!State->bEventsStarted)
	{
		return;
	}
	ApplyMouseMode(Player);
	SDL_Event Event;
	while (SDL_PollEvent(&Event) != 0)
	{
		if (Event.type == SDL_CONTROLLERDEVICEADDED)
		{
			// Here which is a device index, valid for opening only; the instance id read below is
			// what later events carry.
			SDL_GameController* Pad = SDL_GameControllerOpen(Event.cdevice.which);
			if (Pad == nullptr)
			{
				UE_LOG(LogEngine, Warning, TEXT("Game controller %d could not be opened: %hs"), Event.cdevice.which,
					SDL_GetError());
				continue;
			}
			const int32 InstanceId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(Pad));
			if (State->OpenPads.Contains(InstanceId))
			{
				// Already open (SDL reports pads present at start-up and may repeat); drop the extra reference.
				SDL_GameControllerClose(Pad);
				continue;
			}
			State->OpenPads.Add(InstanceId, Pad);
			UE_LOG(LogEngine, Display, TEXT("Game controller connected: %hs"), SDL_GameControllerName(Pad));
			continue;
		}
		if (Event.type == SDL_CONTROLLERDEVICEREMOVED)
		{
			// The pad is closed here, and the event still goes on to TranslateEvent, which
			// releases its held keys.
			if (SDL_GameController** Pad = State->OpenPads.Find(Event.cdevice.which))
			{
				SDL_GameControllerClose(*Pad);
				State->OpenPads.Remove(Event.cdevice.which);
				UE_LOG(LogEngine, Display, TEXT("Game controller disconnected"));
			}
		}
		SdlInput::TranslateEvent(Event, State->Translation, OutEvents);
	}
}

void FSdlPlatformEvents::PumpEvents(UGameEngine& Engine)
{
	UWorld* World = Engine.GetWorld();
	const APlayerController* Player = World != nullptr ? World->GetFirstPlayerController() : nullptr;
	TArray<FPlatformInputEvent> Events;
	// The batch is complete before the first event is routed, so all of it is translated under one
	// mouse mode.
	PollEvents(Player, Events);
	for (const FPlatformInputEvent& Event : Events)
	{
		Router.Route(Engine, Event);
	}
}
