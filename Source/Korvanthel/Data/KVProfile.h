#pragma once

// UKVProfile: the whole persisted player state, saved whole through the engine's save-game serialisation under
// the class "/Script/Korvanthel.KVProfile". The saved fields below keep their declared order, names and types,
// which are part of the stored format; the two name-cache members before them are working state, never saved.

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/Guid.h"
#include "Core/Map.h"
#include "Core/Name.h"
#include "Core/String.h"
#include "CoreUObject/ObjectPtr.h"
#include "CoreUObject/SaveGame.h"

#include "Korvanthel/Data/KVTypes.h"

class UKVProfile : public USaveGame
{
	DECLARE_CLASS(UKVProfile, USaveGame)

public:
	static constexpr int32 CurrentFormat = 1;
	static constexpr const TCHAR* CurrentBalanceVersion = TEXT("prototype-0.1");

	// Working members of the save path (not reflected, not saved, not duplicated).
	bool bNameWireActive = false;             // set only around the store's serialisation of this profile
	TMap<FName, TArray<uint8>> NameWireCache; // serialised bytes of each name already written

	int32 Format = CurrentFormat;                   // profile format; a loaded profile must hold 1
	FString BalanceVersion = CurrentBalanceVersion; // balance label; a loaded profile must hold it (any case)
	int64 Sequence = 0;                             // raised by one at every save; never negative
	int64 CriticalEpoch = 0;                        // raised by one at every critical save; never negative
	bool InitialGranted = false;                    // the starting inventory was granted
	FKVLoadout Loadout;                             // the equipped build
	TArray<FKVPiece> Pieces;                        // owned piece copies
	TArray<FKVModCopy> Mods;                        // owned mod copies
	TArray<int32> Resources;                        // six amounts in resource order once set up, each at least 0
	TArray<int32> Recipes;                          // unlocked piece design indices
	TArray<int32> Families;                         // objective families completed in extracted runs (0..5)
	TArray<FKVOrder> Orders;                        // factory orders, open and closed
	TArray<FGuid> ResolvedRuns;                     // ids of runs already settled; each valid and listed once
	FKVRun Run;                                     // the current or last expedition
	double QaClockOffset = 0.0;                     // seconds added to UTC now by the profile clock
	double MaxObservedUtc = 0.0;                    // highest profile-clock value seen, Unix seconds
	float Sensitivity = 1.0f;                       // mouse sensitivity mirrored from the preferences
	bool InvertY = false;                           // inverted vertical look, mirrored from the preferences
	bool ReducedMotion = false;                     // reduced camera motion, mirrored from the preferences

	// The engine's object serialisation; while saving with bNameWireActive set, every name goes through
	// FKVSaveNameArchive bound to NameWireCache (same bytes as the engine's own path).
	void Serialize(FArchive& Ar) override;

	// The automation checks' long history (KVSyntheticHistory.h): Count synthetic pieces and 2 x Count mod
	// copies put ahead of the owned ones, Orders replaced by Count closed orders dated from now on the wall
	// clock. Does not save. Count is clamped to 0..65536.
	void AddSyntheticLargeState(int32 Count);
};

// A new profile with every default, inside Outer (nullptr: the transient package).
UKVProfile* NewProfileObject(UObject* Outer);

// A deep copy of Profile inside Outer through the engine's object duplication: every saved field is copied,
// the name cache starts empty. nullptr for a null Profile.
UKVProfile* DuplicateProfile(const UKVProfile* Profile, UObject* Outer);

// The same for the profile an object reference holds; nullptr when it holds none.
UKVProfile* DuplicateProfileRef(const TObjectPtr<UKVProfile>& ProfileRef, UObject* Outer);
