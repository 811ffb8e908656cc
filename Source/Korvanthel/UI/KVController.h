#pragma once

// AKVController: the player controller that owns the menu.
// Registered in "/Script/Korvanthel" at module start-up.
// Each block below belongs to one topic file; add members inside their own block.

#include "Engine/PlayerController.h"

class AKVController : public APlayerController
{
	DECLARE_CLASS(AKVController, APlayerController)

public:
	AKVController() = default;

	// ---- Menu shell: open, close, rebuild, scroll memory (KVController.cpp) ----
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
