/*
 * Turns a page name into a call of its builder by scanning a constant table from the top and
 * passing the context on unchanged. A page without a row here falls through to the help page.
 */
#include "Korvanthel/UI/KVMenuPages.h"

#include "Core/String.h"

namespace
{
using FPageBuilder = void (*)(const FKVMenuPageContext&);

struct FPageEntry
{
	const TCHAR* Name;
	FPageBuilder Build;
};

// The dispatch order; AYUDA is the fallback for every other name.
const FPageEntry Pages[] = {
	{TEXT("MISION"), &KVMenuPages::BuildMision},
	{TEXT("CUENCA"), &KVMenuPages::BuildCuenca},
	{TEXT("HERENCIA"), &KVMenuPages::BuildHerencia},
	{TEXT("INFORME"), &KVMenuPages::BuildInforme},
	{TEXT("OBJETIVO"), &KVMenuPages::BuildObjetivo},
	{TEXT("ABANDONAR"), &KVMenuPages::BuildAbandonar},
	{TEXT("EQUIPO"), &KVMenuPages::BuildEquipo},
	{TEXT("FABRICA"), &KVMenuPages::BuildFabrica},
	{TEXT("OPCIONES"), &KVMenuPages::BuildOpciones},
};
} // namespace

void KVMenuPages::BuildPage(const FString& Page, const FKVMenuPageContext& Context)
{
	for (const FPageEntry& Entry : Pages)
	{
		if (Page.Equals(Entry.Name, ESearchCase::IgnoreCase))
		{
			Entry.Build(Context);
			// Leaving here keeps BuildAyuda from appending its rows below the page just built.
			return;
		}
	}
	BuildAyuda(Context);
}
