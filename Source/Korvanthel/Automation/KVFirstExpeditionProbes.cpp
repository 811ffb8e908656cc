/*
 * Measures what the first-expedition check records and hands back plain results. The page probes
 * walk a widget tree's text blocks and turn what they meet into flags. The name-wire measurement
 * serialises enlarged duplicates of a profile with the name cache off and on, compares the bytes
 * and averages the times. The preference retry blocks a save, expects its refusal, unblocks it and
 * saves again. The profile work runs on duplicates and the saves go through separate stores, so
 * the running profile keeps its content.
 */
#include "Korvanthel/Automation/KVFirstExpeditionProbes.h"

#include "Core/Array.h"
#include "Core/FileHelper.h"
#include "Core/FileManager.h"
#include "Core/Logging.h"
#include "Core/Paths.h"
#include "Core/PlatformTime.h"
#include "CoreUObject/SaveGameSystem.h"
#include "Slate/Geometry.h"
#include "Slate/TextBlock.h"

#include "Korvanthel/Automation/KVReportTests.h"
#include "Korvanthel/Automation/KVStoreCheckSupport.h"
#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Data/KVProfileValidation.h"
#include "Korvanthel/Data/KVSaveNameArchive.h"
#include "Korvanthel/Persistence/KVGameInstance.h"

namespace
{
constexpr int32 HistorySizes[] = {128, 512, 2048};
constexpr const TCHAR* ProbeFlagKey = TEXT("nameEncodingModesCaseUnicodeNumberAndBoundExact");
constexpr float RetryMasterVolume = 0.5f;
constexpr float ConfirmedMasterVolume = 1.0f;
constexpr const TCHAR* RejectedNoticeText = TEXT("No se aplicaron");
constexpr const TCHAR* ConfirmedNoticeText = TEXT("confirmados");
constexpr const TCHAR* PreferencesStagedFile = TEXT("preferences.json.writing");

// One serialisation of Profile with the name cache on or off; its time in milliseconds goes to InOutSumMs.
bool Serialize(UKVProfile& Profile, bool bCached, TArray<uint8>& OutBytes, double& InOutSumMs)
{
	// Switched on for this one call and cleared again below, so no later save of the profile uses
	// the cache by accident.
	Profile.bNameWireActive = bCached;
	OutBytes.Reset();
	// Only SaveGameToMemory lies between the two clock readings. The time is added to the caller's
	// sum, not assigned, so one variable can gather many repetitions.
	const uint64 Start = FPlatformTime::Cycles64();
	const bool bSaved = FSaveGameSystem::SaveGameToMemory(&Profile, OutBytes);
	InOutSumMs += FPlatformTime::ToMilliseconds64(Start, FPlatformTime::Cycles64());
	Profile.bNameWireActive = false;
	return bSaved;
}

// A new preference store on Folder with its own duplicate of Running's profile.
UKVGameInstance* NewPreferenceStore(UKVGameInstance& Running, UObject* Outer, const FString& Folder)
{
	UKVGameInstance* const Store = NewGameInstanceObject(Outer);
	Store->Profile = DuplicateProfile(Running.Profile.Get(), Store);
	// Preferences are loaded from and saved to this folder, so two stores given the same folder
	// share only what is on disk.
	Store->SaveDir = Folder;
	return Store;
}
} // namespace

namespace KVFirstExpedition
{
// When several blocks start with the prefix, the last one visited decides the wrapped flag. A
// block taller than WrappedHeightUnits counts as wrapped.
void FHeritageProbe::Visit(const FString& Text, float HeightUnits)
{
	if (Text.StartsWith(HypothesisPrefix, ESearchCase::IgnoreCase))
	{
		bHypothesisFound = true;
		bHypothesisWrapped = HeightUnits > WrappedHeightUnits;
	}
}

// Each flag stays set once a block has matched, so the order of the blocks does not matter. The
// purpose may stand anywhere in a text; the other two must begin it.
void FTerminalProbe::Visit(const FString& Text)
{
	bHypothesisShown = bHypothesisShown || Text.StartsWith(HypothesisPrefix, ESearchCase::IgnoreCase);
	bHeritageLinkShown = bHeritageLinkShown || Text.StartsWith(HeritageLinkPrefix, ESearchCase::IgnoreCase);
	bPurposeShown = bPurposeShown || Text.Contains(PurposeText, ESearchCase::IgnoreCase);
}

FHeritageProbe ProbeHeritagePage(const TSharedPtr<SWidget>& Root)
{
	FHeritageProbe Probe;
	// Uses the cached height, so the page must have been laid out before the probe runs.
	KVReportTests::WalkTextBlocks(Root,
		[&Probe](const FString& Text, const STextBlock& Block)
		{ Probe.Visit(Text, static_cast<float>(Block.GetCachedGeometry().GetLocalSize().Y)); });
	return Probe;
}

FTerminalProbe ProbeTerminalPage(const TSharedPtr<SWidget>& Root)
{
	FTerminalProbe Probe;
	KVReportTests::WalkTextBlocks(Root, [&Probe](const FString& Text, const STextBlock&) { Probe.Visit(Text); });
	return Probe;
}

// Applies the scale and rotation of the render transform to the local size and wants both results
// above zero. A size of 400 by 300 at scale 0.5 gives 200 by 150 and passes; an empty size fails.
// The position is not used, so this does not tell whether the widget lies inside the window.
bool HasPositiveOnScreenSize(const FGeometry& Geometry)
{
	const FVector2D Size = Geometry.GetLocalSize();
	const FSlateRenderTransform Transform = Geometry.GetAccumulatedRenderTransform();
	const FMatrix2x2& Matrix = Transform.GetMatrix();
	return Size.X * Matrix.M[0][0] + Size.Y * Matrix.M[1][0] > 0.0
		&& Size.X * Matrix.M[0][1] + Size.Y * Matrix.M[1][1] > 0.0;
}

FNameWireResult MeasureNameWire(const UKVProfile& Running, UObject* Outer, const FNameWireHook& Hook)
{
	FNameWireResult Result;
	const bool bProbe = RunNameWireProbe();
	// The results start from the probe or from true and each size can only lower them, so one
	// failure at any size remains in the final answer.
	Result.bBytesEqual = bProbe;
	Result.bReadable = true;
	Result.bBounded = true;
	Result.Costs = MakeShared<FJsonObject>();
	Result.Costs->SetBoolField(ProbeFlagKey, bProbe);
	for (const int32 Size : HistorySizes)
	{
		UKVProfile* const Duplicate = DuplicateProfile(&Running, Outer);
		if (Duplicate == nullptr)
		{
			// A failed duplicate fails two results and leaves no entry in the costs for that size.
			Result.bBytesEqual = Result.bReadable = false;
			continue;
		}
		Duplicate->AddSyntheticLargeState(Size);
		double Untimed = 0.0;
		TArray<uint8> Stock;
		TArray<uint8> Wire;
		// This untimed pair supplies the reference bytes and fills the name cache before timing
		// starts. The earlier result stands last in the condition, so both forms are serialised
		// even after a failure at a smaller size.
		Result.bBytesEqual = Serialize(*Duplicate, false, Stock, Untimed) && Serialize(*Duplicate, true, Wire, Untimed)
			&& Stock == Wire && Result.bBytesEqual;
		// Reads the bytes written with the cache through the ordinary loader; they must give a
		// sound profile with exactly Size orders.
		const UKVProfile* const Loaded =
			Cast<UKVProfile>(FSaveGameSystem::LoadGameFromBuffer(Wire.GetData(), Wire.Num(), Outer));
		FString Reason;
		Result.bReadable = Loaded != nullptr && ValidateProfileStructure(Loaded, Reason) && Loaded->Orders.Num() == Size
			&& Result.bReadable;
		// Runs between the reference bytes and the timed pairs, so a change the hook makes to the
		// saved data shows up as a mismatch with Stock.
		if (Hook)
		{
			Hook(*Duplicate);
		}
		double UncachedMs = 0.0;
		double CachedMs = 0.0;
		TArray<uint8> Bytes;
		for (int32 Pair = 0; Pair < TimedPairs; ++Pair)
		{
			// Serialize stands first so that every repetition runs and is timed even after a
			// mismatch; otherwise the sums would cover fewer runs than the division below assumes.
			Result.bBytesEqual =
				Serialize(*Duplicate, false, Bytes, UncachedMs) && Bytes == Stock && Result.bBytesEqual;
			Result.bBytesEqual = Serialize(*Duplicate, true, Bytes, CachedMs) && Bytes == Stock && Result.bBytesEqual;
		}
		// Checked after all the repetitions, when the cache has seen every name this duplicate
		// writes.
		Result.bBounded = Duplicate->NameWireCache.Num() <= MaxCachedNames && Result.bBounded;
		const TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
		// Mean per call: a sum of 64 ms over 32 pairs is written as 2 ms.
		Entry->SetNumberField(TEXT("uncachedMeanMs"), UncachedMs / TimedPairs);
		Entry->SetNumberField(TEXT("cachedMeanMs"), CachedMs / TimedPairs);
		Result.Costs->SetObjectField(FString::Printf(TEXT("%d"), Size), Entry);
	}
	return Result;
}

bool RunPreferenceRetry(UKVGameInstance& Running, UObject* Outer)
{
	FString Folder;
	if (Running.Profile.Get() == nullptr || !Running.MakeProfilePath(PreferenceRetryFolderPart, Folder))
	{
		return false;
	}
	if (!IFileManager::Get().MakeDirectory(Folder, true))
	{
		UE_LOG(LogTemp, Warning, TEXT("Preference retry folder '%s' could not be made"), *Folder);
	}
	UKVGameInstance* const Store = NewPreferenceStore(Running, Outer, Folder);
	// Loading and saving once without an obstacle shows that the folder can be written, so the
	// later refusal can be put down to the obstruction.
	Store->LoadPreferences();
	const bool bFirst = Store->SavePreferences();

	// The name must be the one the store stages its preferences under; with another name the save
	// would go through and bRejected would be false.
	const FString Staged = FPaths::Combine(Folder, PreferencesStagedFile);
	(void)KVStoreChecks::Obstruct(Staged);
	Store->Preferences.MasterVolume = RetryMasterVolume;
	// The save must fail, say so in its notice and put the volume back from 0.5 to the confirmed
	// 1.0.
	const bool bRejected = !Store->SavePreferences()
		&& Store->Notice.Contains(RejectedNoticeText, ESearchCase::IgnoreCase)
		&& Store->Preferences.MasterVolume == ConfirmedMasterVolume;
	const bool bCleared = KVStoreChecks::RemoveObstruction(Staged);

	// Set again because the refused save is expected to have restored 1.0; the retry needs the new
	// value.
	Store->Preferences.MasterVolume = RetryMasterVolume;
	const bool bRetried = Store->SavePreferences()
		&& Store->Notice.Contains(ConfirmedNoticeText, ESearchCase::IgnoreCase)
		&& !Store->Notice.Contains(RejectedNoticeText, ESearchCase::IgnoreCase);

	// A fresh store sees only the file, so a volume of 0.5 here proves that the retry reached the
	// disk and not just memory.
	UKVGameInstance* const Loader = NewPreferenceStore(Running, Outer, Folder);
	Loader->LoadPreferences();
	// Judged only at the end, so a failed step does not keep the obstruction from being removed.
	return bFirst && bRejected && bCleared && bRetried && Loader->Preferences.MasterVolume == RetryMasterVolume;
}
} // namespace KVFirstExpedition
