#pragma once

// AKVController: the player controller that owns the menu.
// Registered in "/Script/Korvanthel" at module start-up.
// Each block below belongs to one topic file; add members inside their own block.

#include "Core/String.h"
#include "Engine/PlayerController.h"

class AKVController : public APlayerController
{
	DECLARE_CLASS(AKVController, APlayerController)

public:
	AKVController() = default;

	// ---- Menu shell: open, close, rebuild, scroll memory (KVController.cpp) ----
	bool bMenuOpen = false; // the menu is on screen
	// Shows the menu on Page, or switches page while it is open.
	void OpenMenu(const FString& Page);
	// Hides the menu and resumes play.
	void CloseMenu();
	// ---- end menu shell ----

	// ---- Mission pages' handlers (KVMissionPages.cpp) ----
	// ---- end mission pages ----

	// ---- EQUIPO handlers (KVEquipoPage.cpp) ----
	// ---- end equipo ----

	// ---- FABRICA handlers (KVFabricaPage.cpp) ----
	// ---- end fabrica ----

	// ---- OPCIONES and AYUDA handlers (KVOptionsPage.cpp) ----
	// ---- end options ----

protected:
	// ---- Protected: menu shell ----
	// ---- end protected menu shell ----

private:
	// ---- Private state: menu shell ----
	// ---- end private menu shell ----

	// ---- Private state: pages ----
	// ---- end private pages ----
};
