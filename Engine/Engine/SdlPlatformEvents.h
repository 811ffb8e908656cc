#pragma once

// FSdlPlatformEvents: the frame's platform-event step on SDL2. Each pump applies the first player's mouse
// mode (game-only: relative mouse, cursor hidden; game-and-UI: free cursor shown when the controller's
// bShowMouseCursor asks), drains SDL's event queue, translates every event (keyboard, mouse, wheel, text, game
// controllers, window focus and size, quit) and routes it (InputRouter.h). Game controllers are opened when
// SDL reports them and closed when they go. SDL's event and game-controller subsystems are started by the
// constructor and stopped by the destructor; the window itself belongs to the renderer.

#include "Core/Array.h"
#include "Engine/InputRouter.h"
#include "Engine/PlatformEvents.h"
#include "Engine/PlatformInputEvent.h"

#include <memory>

class APlayerController;

class FSdlPlatformEvents : public IPlatformEvents
{
public:
	FSdlPlatformEvents();
	~FSdlPlatformEvents() override;
	FSdlPlatformEvents(const FSdlPlatformEvents&) = delete;
	FSdlPlatformEvents& operator=(const FSdlPlatformEvents&) = delete;

	// False when SDL's event subsystem could not start (logged once); pumping then does nothing.
	bool IsReady() const;

	void PumpEvents(UGameEngine& Engine) override;
	// The first half of a pump: applies Player's mouse mode (nullptr: as game-and-UI without a cursor
	// request), then drains SDL's queue into OutEvents (appended, in arrival order).
	void PollEvents(const APlayerController* Player, TArray<FPlatformInputEvent>& OutEvents);

	FInputRouter& GetRouter() { return Router; }

	// Whether the last pump asked SDL for relative mouse motion (game-only mode) and showed the cursor.
	bool IsRelativeMouseRequested() const;
	bool IsCursorShownRequested() const;

private:
	struct FState;
	void ApplyMouseMode(const APlayerController* Player);

	std::unique_ptr<FState> State;
	FInputRouter Router;
};
