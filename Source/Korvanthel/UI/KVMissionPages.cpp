#include "Korvanthel/UI/KVMenuPages.h"

#include "Korvanthel/UI/KVUI.h"

void KVMenuPages::BuildMision(const FKVMenuPageContext& Context)
{
	KVUI::AddTextRow(Context.Body, FString(TEXT("MISION")), 18, KVUI::Palette::Heading);
}

void KVMenuPages::BuildCuenca(const FKVMenuPageContext& Context)
{
	KVUI::AddTextRow(Context.Body, FString(TEXT("CUENCA")), 18, KVUI::Palette::Heading);
}

void KVMenuPages::BuildHerencia(const FKVMenuPageContext& Context)
{
	KVUI::AddTextRow(Context.Body, FString(TEXT("HERENCIA")), 18, KVUI::Palette::Heading);
}

void KVMenuPages::BuildInforme(const FKVMenuPageContext& Context)
{
	KVUI::AddTextRow(Context.Body, FString(TEXT("INFORME")), 18, KVUI::Palette::Heading);
}

void KVMenuPages::BuildObjetivo(const FKVMenuPageContext& Context)
{
	KVUI::AddTextRow(Context.Body, FString(TEXT("OBJETIVO")), 18, KVUI::Palette::Heading);
}

void KVMenuPages::BuildAbandonar(const FKVMenuPageContext& Context)
{
	KVUI::AddTextRow(Context.Body, FString(TEXT("ABANDONAR")), 18, KVUI::Palette::Heading);
}
