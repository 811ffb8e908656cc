#pragma once

// The page builders of the menu: RebuildMenu picks one by MenuPage (any case) and hands it the body box of the
// new tree with everything it reads. A builder only appends rows to Body; its buttons call the controller's
// handlers, which end with a rebuild when they change anything shown.

#include "Core/SharedPointer.h"
#include "Core/String.h"

class AKVController;
class AKVGameMode;
class SVerticalBox;
class UKVGameInstance;
class UKVProfile;
struct FKVMechStats;

struct FKVMenuPageContext
{
	AKVController& Controller;
	TSharedRef<SVerticalBox> Body; // the scroll box's body box of the tree being built
	UKVGameInstance& GameInstance;
	AKVGameMode& GameMode;
	UKVProfile* Profile = nullptr; // the game instance's profile; nullptr when it has none
	bool bRunActive = false;       // the profile's run is active
	const FKVMechStats& Stats;     // the profile loadout's stats with its owned mods, computed once per rebuild
};

namespace KVMenuPages
{
// The ten pages; RebuildMenu tries them in this order and builds AYUDA for any other name.
void BuildMision(const FKVMenuPageContext& Context);
void BuildCuenca(const FKVMenuPageContext& Context);
void BuildHerencia(const FKVMenuPageContext& Context);
void BuildInforme(const FKVMenuPageContext& Context);
void BuildObjetivo(const FKVMenuPageContext& Context);
void BuildAbandonar(const FKVMenuPageContext& Context);
void BuildEquipo(const FKVMenuPageContext& Context);
void BuildFabrica(const FKVMenuPageContext& Context);
void BuildOpciones(const FKVMenuPageContext& Context);
void BuildAyuda(const FKVMenuPageContext& Context);

// Builds the page MenuPage names into Context.Body (the dispatch of RebuildMenu).
void BuildPage(const FString& Page, const FKVMenuPageContext& Context);
} // namespace KVMenuPages
