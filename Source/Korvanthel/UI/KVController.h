#pragma once

// AKVController: the player controller that owns the menu.
// Registered in "/Script/Korvanthel" at module start-up.
// Each block below belongs to one topic file; add members inside their own block.

#include "Core/Guid.h"
#include "Core/Map.h"
#include "Core/SharedPointer.h"
#include "Core/String.h"
#include "Engine/InputCoreTypes.h"
#include "Engine/PlayerController.h"

#include <optional>

class SScrollBox;
class SSlider;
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
	// Page moves: OpenMenu with the page ("INFORME", "CUENCA", "HERENCIA", "MISION").
	void OnOpenPageClicked(const FString& Page);
	// Training: in base the run is resumed first; then the trial scene restarts.
	void OnRepeatTrialClicked();
	// "VOLVER A BASE / terminar ensayo" and "CONFIRMAR ABANDONO": the game mode abandons the run.
	void OnAbandonRunClicked();
	// "SEGUIR ENSAYO", "RETOMAR EXPEDICION", "VOLVER AL COMBATE": in base the run resumes, else the menu closes.
	void OnContinueRunClicked();
	// "SUSPENDER Y SALIR": a non-critical SaveRun, then quit. A save that fails on this click (saving was not
	// blocked before it) does not quit: the menu rebuilds to show the alarm row, and the next click quits.
	void OnSuspendAndQuitClicked();
	// "ABANDONAR: ...": MenuPage = "ABANDONAR" and a rebuild (not OpenMenu).
	void OnAbandonPageClicked();
	// The contract cycles: priority family mod 6, guaranteed mod mod 12, trial scene mod 3; then a rebuild.
	void OnPriorityClicked();
	void OnGuaranteedModClicked();
	void OnTrialSceneClicked();
	// "OTRO CONTRATO  /  sin coste": ContractSeed = (the counter's low 30 bits) + 1; a rebuild.
	void OnNewContractClicked();
	// "SALIR DE EXPEDICION" and "CAMPO DE PRUEBA": StartExpedition; a rebuild only when it refuses.
	void OnDeployClicked(bool bTraining);
	// "Ruta nueva: ": the route variant mod 3, saved; the old value put back when the save fails; a rebuild.
	void OnRouteVariantClicked();
	// "Muestra tecnica": the samples flag inverted, saved (put back on failure), the base rebuilt; a rebuild.
	void OnTechnicalSamplesClicked();
	// "RECORRER LA BASE Y COMPROBAR ESCALA" and OBJETIVO's "VOLVER": CloseMenu.
	void OnCloseMenuClicked();
	// "GUARDAR Y SALIR": a non-critical profile save, then quit; a failure on this click rebuilds instead.
	void OnSaveAndQuitClicked();
	// ---- end mission pages ----

	// ---- EQUIPO handlers (KVEquipoPage.cpp) ----
	// Each ends with a rebuild. "Re-apply" is AKVPawn::ApplyBuild on the mech with the profile's loadout and mods,
	// only while the base is the current level.
	void OnTechnicalDetailsClicked();                        // toggles bShowTechnicalDetails
	void OnClearModsClicked();                               // ClearAllMods; re-apply when it succeeds
	void OnSlotGroupClicked(int32 Group);                    // SlotGroup = Group, SelectedSlot = its first slot
	void OnSlotRowClicked(int32 Slot);                       // SelectedSlot = Slot
	void OnEquipPieceClicked(int32 Slot, const FGuid& Copy); // SelectedCopy = Copy; EquipPiece; re-apply on success
	void OnCompareCopyClicked(const FGuid& Copy);            // SelectedCopy = Copy
	void OnToggleCopiesClicked(int32 Key);                   // Key (slot x 100 + design) in or out of ExpandedDesigns
	void OnUpgradeKitClicked(int32 Slot);                    // StartUpgrade of the piece equipped in Slot
	void OnAddModCopyClicked(int32 Slot, int32 Kind);        // AddModCopies +1; re-apply when modifiable
	void OnRemoveModCopyClicked(int32 Slot, int32 Kind);     // AddModCopies -1; re-apply when modifiable
	void OnRecycleModClicked(int32 Kind);                    // SacrificeMod
	void OnUseModCopiesClicked(int32 Slot, int32 Kind, int32 Count); // SetModCopies; re-apply when modifiable
	void OnMirrorModsClicked(int32 Slot);                            // MirrorModsToOppositeSide; re-apply on success
	// When modifiable: the next element and a critical save; a failed save puts the old element back.
	void OnElementClicked();
	// ---- end equipo ----

	// ---- FABRICA handlers (KVFabricaPage.cpp) ----
	// Each ends with a rebuild unless said otherwise. The order buttons act on the order with OrderId (found by
	// id when it no longer sits at Index); Ready is fixed when the page was built: collect (then re-apply when the
	// profile is modifiable, whatever the collect returned), else cancel.
	void OnOrderActionClicked(int32 Index, bool bReady, const FGuid& OrderId);
	void OnRefreshOrdersClicked(); // only the rebuild
	// When modifiable: QaClockOffset + 300 s and a critical save; a failed save puts the offset and MaxObservedUtc
	// back, so the page never shows a clock the disk does not hold.
	void OnAdvanceClockClicked();
	void OnCraftClicked(int32 Design);        // StartCraft
	void OnRecyclePieceClicked(int32 Design); // RecyclePiece
	// A training run with Design (known recipes only); rebuilds only when the start is refused.
	void OnTryDesignClicked(int32 Design);
	// ---- end fabrica ----

	// ---- OPCIONES and AYUDA handlers (KVOptionsPage.cpp) ----
	// Each ends with a rebuild unless said otherwise. Preference changes go to the working copy and are saved at
	// once (a failed save leaves the confirmed values and its notice); video changes only touch PendingVideo.
	void OnOptionsTabClicked(int32 Tab); // OptionsTab = Tab
	void OnSensitivityClicked();         // +0.25; past 3 it wraps to 0.25; saved
	void OnInvertYClicked();             // toggled; saved
	void OnAimModeClicked();             // toggled; saved (put back on failure); then held keys flushed
	void OnRestoreKeysClicked();         // the default keys, saved
	void OnRebindKeySelected(int32 Action, const FKey& Key); // RebindAction (runs inside the selector's callback)
	void OnVolumeSliderChanged(int32 Row, float Value);      // SetVolume; no rebuild
	void OnTestSoundClicked();                               // "Dash" at 0.35; no rebuild
	// Unless a graphics trial runs: the next resolution, window mode, quality or frame-rate limit in PendingVideo.
	void OnResolutionClicked();
	void OnWindowModeClicked();
	void OnQualityClicked();
	void OnFpsLimitClicked(); // a limit outside the cycle stays as it is
	void OnTryGraphicsClicked();
	void OnSafeGraphicsClicked(); // unless a trial runs: 1280 x 720, windowed, quality 1, 60 FPS
	void OnTextScaleClicked();    // 1 -> 1.15 -> 1.3 -> 1; saved
	void OnMotionFeedbackClicked();
	// Only in the base with a modifiable profile: the next reference size, a critical save (the old size put back
	// when it fails), then the base rebuilt.
	void OnReferenceHeightClicked();                 // +25, or 150 from 300 on
	void OnReferenceWidthClicked();                  // +10, or 70 from 130 on
	void OnToggleHintClicked(int32 Topic);           // bit Topic of DismissedHints toggled; saved (put back on failure)
	void OnFeedbackCategoryClicked();                // the next of the five categories
	void OnFeedbackScoreClicked();                   // 3 -> 4 -> 5 -> 1 -> 2
	void OnFeedbackNoteChanged(const FString& Text); // SetFeedbackNote; no rebuild
	// Appends the "human_feedback" event. Only when the line was appended is the note emptied and the player
	// thanked; otherwise the note stays in the box and the notice says it was not kept.
	void OnSaveFeedbackClicked();
	// Row 0 master, row 1 effects: the gain stored and saved (result not examined), then the row's slider, when
	// it still exists, set silently to the gain now stored (the confirmed one after a failed save). No rebuild.
	void SetVolume(int32 Row, float Value);
	// FeedbackNote = the first 2000 UTF-16 units of Text, one fewer when the cut would split a surrogate pair.
	void SetFeedbackNote(const FString& Text);
	TWeakPtr<SSlider> VolumeSliders[2]; // the AUDIO sliders of the current tree, master first; weak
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
	// Quits after a save, unless the save failed on this click (saving was not blocked before it): then the
	// menu rebuilds so the saving-blocked row shows why, and the next click quits.
	void QuitAfterSave(bool bWasBlocked);
	// AKVPawn::ApplyBuild with the profile's loadout and mods on the mech, when the base is the current level.
	void ReapplyBuildInBase();
	// Field = (Field + 1) mod Count on the game instance, then a rebuild.
	void CycleMenuChoice(int32 UKVGameInstance::*Field, int32 Count);
	// ---- end private pages ----
};
