#include "Korvanthel/UI/KVMenuPages.h"

#include "Korvanthel/UI/KVUI.h"

void KVMenuPages::BuildOpciones(const FKVMenuPageContext& Context)
{
	KVUI::AddTextRow(Context.Body, FString(TEXT("OPCIONES")), 18, KVUI::Palette::Heading);
}

void KVMenuPages::BuildAyuda(const FKVMenuPageContext& Context)
{
	KVUI::AddTextRow(Context.Body, FString(TEXT("AYUDA")), 18, KVUI::Palette::Heading);
}
