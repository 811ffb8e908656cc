#pragma once

// The harness core shared by every check mode: evidence files (pretty JSON in the automatic encoding, read back
// capped), screenshots and the exit request, the committed-epoch reader and the profile fingerprints. Evidence
// lives in the running profile folder's "Evidence" folder. The case recorder and case stores are members of
// AKVGameMode (KVHarness_GameMode.cpp). Game thread only; every file access completes inside the call.

#include "Core/CoreTypes.h"
#include "Core/FileHelper.h"
#include "Core/JsonObject.h"
#include "Core/SharedPointer.h"
#include "Core/String.h"

class UGameEngine;
class UKVGameInstance;
class UKVProfile;
class UObject;

inline constexpr const TCHAR* KVEvidenceFolderPart = TEXT("Evidence");
inline constexpr const TCHAR* KVCasesFolderPart = TEXT("Cases");
inline constexpr const TCHAR* KVCommitEpochFileName = TEXT("commit.epoch");
// Evidence, receipts and markers are small; a larger file is refused rather than read.
inline constexpr int64 KVMaxEvidenceReadBytes = 64ll * 1024 * 1024;

// Writes Object (nullptr: no case recorded yet, written as "{}") with the engine's pretty JSON writer (CR LF, one
// tab per level) in Encoding: the automatic one by default (8-bit when every character is below 128, else
// UTF-16LE with a byte-order mark), or UTF-8 without byte-order mark for the checks whose evidence is UTF-8;
// the file is replaced and missing parent folders are made. A failed write is not retried and does not stop the
// check, but it logs "KRVL_EVIDENCE_FAILED <path>" at Error, so the outside driver never takes an older file for
// this one. Returns whether the file was written.
bool WriteJsonFile(const FString& Path, const TSharedPtr<FJsonObject>& Object,
	EEncodingOptions Encoding = EEncodingOptions::AutoDetect);

// The JSON object in the file at Path (byte-order mark and encoding detected by the engine); null for a missing,
// unreadable or oversized file, a text that is not JSON or a root that is not an object.
TSharedPtr<FJsonObject> ReadJsonFile(const FString& Path);

// Requests a PNG of the next rendered frame, interface included, at EvidenceFolder + "/" + Name + ".png" (no
// suffix added). Nothing without an engine.
void TakeEvidenceScreenshot(UGameEngine* Engine, const FString& EvidenceFolder, const FString& Name);

// The checks' non-forced exit request: the frame finishes, end of play and shutdown run, the process exits with
// 0. Nothing without an engine.
void RequestAutomationExit(UGameEngine* Engine);

// The committed epoch written in Store's commit.epoch, read leniently: the text split on blanks, tabs, CR and LF
// (empty parts dropped); with exactly three parts, the middle one converted the way wcstoll does (an optional
// sign and the leading digits; 0 when there are none, saturated beyond 64 bits); otherwise, and for a missing or
// unreadable file or a store without a folder, -1. The first and third parts are not examined (the strict reader
// is FKVCommitEpoch::Parse).
int64 ReadCommitEpoch(const UKVGameInstance* Store);

// A file-name part from a switch value or label: every character outside [A-Za-z0-9_-] becomes "_", so a value
// never leaves its folder, climbs with "..", or breaks a name.
FString SafeFileNamePart(const FString& Value);

// CRC-32 (zlib, from 0) of the save-game blob of a duplicate of Profile made inside Outer, with Sequence,
// CriticalEpoch and MaxObservedUtc set to 0 and, when bResetRun, the run reset to a default FKVRun; the CRC covers
// the bytes after the blob's header. Profile is not changed. 0 without a profile or when serialising fails.
uint32 ProfilePayloadCrc(const UKVProfile* Profile, bool bResetRun, UObject* Outer);

// ProfilePayloadCrc of the running profile with the run reset, as "%08X"; the whole blob is also written to the
// running folder's Evidence as "arc-inventory-" + SafeFileNamePart(Label) + ".bin" (a failed write logs
// KRVL_EVIDENCE_FAILED). "00000000" without a running profile.
FString InventoryFingerprint(UKVGameInstance* Running, const FString& Label);
