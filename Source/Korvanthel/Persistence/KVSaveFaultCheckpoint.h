#pragma once

// The save fault checkpoint's ready file, as the outside driver reads it: "save-checkpoint.ready.json" in the
// profile folder's "Evidence", one JSON object on one line without blanks or line end, keys "phase", "token",
// "sequence", "epoch", "fingerprint" in that order, written as 8-bit text when every character is below 128 and
// as UTF-16LE with a byte-order mark otherwise. UKVGameInstance::SaveFaultCheckpoint writes it.

#include "Core/CoreTypes.h"
#include "Core/String.h"

inline constexpr const TCHAR* KVEvidenceFolderName = TEXT("Evidence");
inline constexpr const TCHAR* KVFaultReadyFileName = TEXT("save-checkpoint.ready.json");
// Command-line option whose value the ready file carries as "token" (empty when absent).
inline constexpr const TCHAR* KVFaultTokenOption = TEXT("-KRVLFaultToken=");
// Seconds between the wake-ups of the endless hold that waits for the outside driver to end the process.
inline constexpr double KVFaultHoldStepSeconds = 0.02;

// The ready line. Phase and Token are written as JSON strings, escaped the way the condensed JSON writer escapes
// ('"', '\' and control characters), so any token keeps the file parseable; ASCII text without those characters
// comes out unchanged. Fingerprint is printed as eight upper-case hexadecimal digits.
FString FormatFaultReadyLine(const FString& Phase, const FString& Token, int64 Sequence, int64 CriticalEpoch,
	uint32 Fingerprint);
