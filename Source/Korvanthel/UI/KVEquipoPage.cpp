#include "Korvanthel/UI/KVMenuPages.h"

#include "Korvanthel/UI/KVUI.h"

void KVMenuPages::BuildEquipo(const FKVMenuPageContext& Context)
{
	KVUI::AddTextRow(Context.Body, FString(TEXT("EQUIPO")), 18, KVUI::Palette::Heading);
}
