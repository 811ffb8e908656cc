#pragma once

// AKVController: the player controller that owns the menu.
// Registered in "/Script/Korvanthel" at module start-up.
// Each block below belongs to one topic file; add members inside their own block.

#include "Core/Map.h"
#include "Core/SharedPointer.h"
#include "Core/String.h"
#include "Engine/PlayerController.h"

#include <optional>

class SScrollBox;
class SVerticalBox;
class SWidget;
class UKVGameInstance;

class AKVController : public APlayerController
{
	DECLARE_CLASS(AKVController, APlayerController)

public:
	// The menu closed and every member empty; the controller ticks (fully) while the game is paused, so the
	// graphics trial runs out while the menu holds the game.
	AKVController();

	// ---- Menu shell: open, close, rebuild, scroll memory (KVController.cpp) ----
	// Shows the menu on Page (MenuPage = Page), or switches page while it is open: cursor shown, held keys
	// flushed, the game paused, the tree rebuilt, game-and-UI input focused on it. Refuses nothing.
	void OpenMenu(const FString& Page);
	// Hides the menu and resumes play: the tree off the viewport, cursor hidden, unpaused, game-only input, held
	// keys flushed. Does nothing while saving is blocked (the menu stays open and the game paused).
	void CloseMenu();
	// Rebuilds the whole tree from the game instance, the profile and the game mode for MenuPage, keeping each
	// page's scroll offset. Does nothing (the old tree stays) without a game instance, game mode or viewport.
	// Callers call it only while the menu is open.
	void RebuildMenu();
	// The offset saved under Key (any case), or nothing.
	std::optional<float> FindScrollOffset(const FString& Key) const;
	// The scroll key of the body now on screen: MenuPage, "/" and SelectedSlot, OptionsTab or 0.
	const FString& GetScrollKey() const { return ScrollKey; }
	// Rebuilds since the controller was made (tests and benchmarks read it).
	int32 GetRebuildCount() const { return RebuildCount; }

	void EndPlay(EEndPlayReason Reason) override;
	// The base tick, then the graphics trial's expiry: one rebuild when it just reverted with the menu open.
	void Tick(float DeltaSeconds) override;
	// The engine's flush, then the mech drops its held controls.
	void FlushPressedKeys() override;
	// True: held keys are flushed whenever the window's focus changes.
	bool FlushKeysOnFocusChange() const override;

	bool bMenuOpen = false;               // the menu is on screen (the HUD draws nothing, the mech ignores input)
	TSharedPtr<SWidget> MenuWidget;       // root of the current tree (the outer border); none while closed
	TSharedPtr<SScrollBox> MenuScrollBox; // the page body's scroll box of the current tree; kept after closing
	TMap<FString, float> ScrollOffsets;   // offset per scroll key, keys folded to upper case; never emptied
	FString ScrollKey;                    // key of the body on screen, as MenuPage spells it ("EQUIPO/19")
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
	// Builds the title, build line and tab bar into Root.
	void BuildFrameHeader(const TSharedRef<SVerticalBox>& Root, const UKVGameInstance& GameInstance);
	// The two banner rows of a running graphics trial, at root indices 3 and 4.
	void BuildTrialBanner(const TSharedRef<SVerticalBox>& Root, UKVGameInstance& GameInstance);

	int32 RebuildCount = 0;
	// ---- end private menu shell ----

	// ---- Private state: pages ----
	// ---- end private pages ----
};
