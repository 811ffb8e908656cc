#pragma once

// Helpers of the store checks (transaction, state validation, disk fixtures): paths inside a case store's
// folder, whole-file bytes, the by-hand damage the checks do to a folder (a directory in place of a staged file,
// an inverted last byte, a hand-written commit marker), fresh loaders, the probe resource, and the structural
// verdict on a profile. Every helper reports failure as a value, so a failed set-up step fails only its case.

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/String.h"

class UKVGameInstance;
class UKVProfile;
class UObject;

namespace KVStoreChecks
{
inline constexpr int32 MarcasIndex = 5; // the sixth resource, the checks' probe value
inline constexpr int32 ProbeRaise = 17; // what a case adds to Marcas before the save under test

// Store's SaveDir joined with a file name of the store ("current.kvs", ...); empty without a folder.
FString StorePath(const UKVGameInstance& Store, const TCHAR* FileName);
// The whole file; false (OutBytes empty) when it cannot be read.
[[nodiscard]] bool ReadBytes(const FString& Path, TArray<uint8>& OutBytes);
// Writes the bytes over the file in one whole-file write.
[[nodiscard]] bool WriteBytes(const FString& Path, const TArray<uint8>& Bytes);
// Reads the file, complements its last byte and writes it back. False for a missing or empty file (nothing is
// written) or a failed write. OutCorrupted, when given, gets the bytes written.
[[nodiscard]] bool InvertLastByte(const FString& Path, TArray<uint8>* OutCorrupted = nullptr);
// A directory made (without parents) where the store would write a temporary file, so that write fails.
[[nodiscard]] bool Obstruct(const FString& Path);
// Removes that directory again (not recursive; an absent one counts as removed).
[[nodiscard]] bool RemoveObstruction(const FString& Path);
// "commit.epoch" written by hand, directly under its final name, in the store's marker form for Epoch
// (FKVCommitEpoch::Format), in the automatic encoding.
[[nodiscard]] bool WriteCommitMarker(const UKVGameInstance& Store, int64 Epoch);
// A fresh loader for Store's folder: a new uninitialised game instance inside Outer with the QA flag, no
// profile and Store's SaveDir.
UKVGameInstance* NewLoader(UObject* Outer, const UKVGameInstance& Store);
// The profile's Marcas, -1 without a profile or without that resource.
int64 Marcas(const UKVProfile* Profile);
// Adds Amount to the profile's Marcas; false without a profile or without that resource.
[[nodiscard]] bool AddMarcas(UKVProfile* Profile, int32 Amount);
// Whether the structural check accepts the profile (its message dropped); false without one.
bool IsStructurallySound(const UKVProfile* Profile);
} // namespace KVStoreChecks
