#pragma once

// The parts of the first-expedition check that its tests drive alone: the two text-block probes of the menu
// pages, the on-screen size test of the menu root, the name-wire serialisation comparison with its costs, and
// the preference retry on its own store. Game thread only.

#include "Core/CoreTypes.h"
#include "Core/Function.h"
#include "Core/JsonObject.h"
#include "Core/SharedPointer.h"
#include "Core/String.h"

class FGeometry;
class SWidget;
class UKVGameInstance;
class UKVProfile;
class UObject;

namespace KVFirstExpedition
{
inline constexpr const TCHAR* HypothesisPrefix = TEXT("HIPÓTESIS DE ADAPTACIÓN");
inline constexpr const TCHAR* HeritageLinkPrefix = TEXT("HERENCIA /");
inline constexpr const TCHAR* PurposeText = TEXT("Abre un paso seguro");
inline constexpr float WrappedHeightUnits = 35.0f; // a hypothesis block taller than this spans several lines
inline constexpr int32 TimedPairs = 32;            // timed stock and cached serialisations per history size
inline constexpr int32 MaxCachedNames = 1024;
inline constexpr const TCHAR* PreferenceRetryFolderPart = TEXT("PreferenceRetry");

// The heritage page's walk: a block starting with the hypothesis (any case) is found, and whether it is wrapped
// is decided by its laid-out height; a later matching block decides again.
struct FHeritageProbe
{
	bool bHypothesisFound = false;
	bool bHypothesisWrapped = false;

	void Visit(const FString& Text, float HeightUnits);
};

// The basin terminal page's walk; a flag once raised stays raised. Every comparison ignores case.
struct FTerminalProbe
{
	bool bHypothesisShown = false;   // a block starts with the hypothesis
	bool bHeritageLinkShown = false; // a block starts with "HERENCIA /"
	bool bPurposeShown = false;      // a block contains the terminal's purpose

	void Visit(const FString& Text);
};

// The probes walked over a widget tree with KVReportTests::WalkTextBlocks.
FHeritageProbe ProbeHeritagePage(const TSharedPtr<SWidget>& Root);
FTerminalProbe ProbeTerminalPage(const TSharedPtr<SWidget>& Root);

// Whether the geometry's local size, mapped through the 2 x 2 part of its accumulated render transform, is
// positive in both screen axes.
bool HasPositiveOnScreenSize(const FGeometry& Geometry);

// The outcome of the name-wire comparison over the history sizes.
struct FNameWireResult
{
	bool bBytesEqual = false;      // the probe passed and every cached serialisation equals the stock one
	bool bReadable = false;        // every cached blob loads as a valid profile with exactly its size of orders
	bool bBounded = false;         // no duplicate's name cache grew beyond MaxCachedNames
	TSharedPtr<FJsonObject> Costs; // the cost record: the probe flag, then per size the two mean times
};

// Tests: called with each size's duplicate after its first cached serialisation, before the timed pairs.
using FNameWireHook = TFunction<void(UKVProfile& Duplicate)>;

// Per size in 128, 512, 2048: a duplicate of Running (inside Outer) with that synthetic history, serialised
// stock and with the name cache, loaded back, then TimedPairs timed stock-and-cached pairs, each output compared
// with the first stock bytes.
FNameWireResult MeasureNameWire(const UKVProfile& Running, UObject* Outer, const FNameWireHook& Hook = nullptr);

// The preference retry on a store under "PreferenceRetry": a first save, a save refused by a directory at the
// staged file (notice and confirmed volume back), the directory deleted, the retry with its notice, and a
// separate loader reading master volume 0.5. Whether all of it held.
bool RunPreferenceRetry(UKVGameInstance& Running, UObject* Outer);
} // namespace KVFirstExpedition
