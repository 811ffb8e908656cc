#include "Engine/InputRouter.h"

#include "Engine/GameEngine.h"
#include "Engine/InputMode.h"
#include "Engine/PlayerController.h"
#include "Engine/World.h"

void FInputRouter::Route(UGameEngine& Engine, const FPlatformInputEvent& Event) const
{
	switch (Event.Kind)
	{
		case EPlatformInputKind::Quit:
			Engine.RequestExit();
			return;
		case EPlatformInputKind::Resized:
			// The window already has the new size; this tells the renderer's viewport and whoever reads it. A
			// refused size keeps the old viewport, which is what is on screen anyway.
			(void)Engine.SetViewportSize(FViewportSize{Event.Width, Event.Height});
			return;
		default:
			break;
	}
	UWorld* World = Engine.GetWorld();
	RouteToPlayer(World != nullptr ? World->GetFirstPlayerController() : nullptr, Event);
}

bool FInputRouter::RouteToPlayer(APlayerController* Player, const FPlatformInputEvent& Event) const
{
	if (!IsValid(Player))
	{
		return false;
	}
	if (Event.Kind == EPlatformInputKind::FocusLost || Event.Kind == EPlatformInputKind::FocusGained)
	{
		if (Player->FlushKeysOnFocusChange())
		{
			Player->FlushPressedKeys();
		}
		return true;
	}
	const FInputModeDataBase& Mode = Player->GetInputMode();
	if (Mode.Mode == EInputMode::GameAndUI && InterfaceHandler != nullptr
		&& InterfaceHandler->HandleInputEvent(Event, Mode.WidgetToFocus.Pin()))
	{
		return true;
	}
	switch (Event.Kind)
	{
		case EPlatformInputKind::Key:
			return Player->InputKey(Event.Key, Event.Event, Event.Value);
		case EPlatformInputKind::Axis:
			return Player->InputAxis(Event.Key, Event.Value);
		default:
			return false;
	}
}
