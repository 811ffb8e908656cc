#include "Korvanthel/UI/KVMenuPages.h"

#include "Korvanthel/UI/KVUI.h"

void KVMenuPages::BuildFabrica(const FKVMenuPageContext& Context)
{
	KVUI::AddTextRow(Context.Body, FString(TEXT("FABRICA")), 18, KVUI::Palette::Heading);
}
