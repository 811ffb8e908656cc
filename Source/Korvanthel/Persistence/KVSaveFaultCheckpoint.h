#pragma once

// The save fault checkpoint's ready file, as the outside driver reads it: "save-checkpoint.ready.json" in the
// profile folder's "Evidence", one JSON object on one line without blanks or line end, keys "phase", "token",
// "sequence", "epoch", "fingerprint" in that order, written as 8-bit text when every character is below 128 and
// as UTF-16LE with a byte-order mark otherwise. UKVGameInstance::SaveFaultCheckpoint writes it.

#include "Core/CoreTypes.h"
#include "Core/String.h"

inline constexpr const TCHAR* KVEvidenceFolderName = TEXT("Evidence");
inline constexpr const TCHAR* KVFaultReadyFileName = TEXT("save-checkpoint.ready.json");
class UKVGameInstance;

// Command-line option whose value the ready file carries as "token" (empty when absent).
inline constexpr const TCHAR* KVFaultTokenOption = TEXT("-KRVLFaultToken=");
// Seconds between the wake-ups of the endless hold that waits for the outside driver to end the process.
inline constexpr double KVFaultHoldStepSeconds = 0.02;

// The ready line. Phase and Token are written as JSON strings, escaped the way the condensed JSON writer escapes
// ('"', '\' and control characters), so any token keeps the file parseable; ASCII text without those characters
// comes out unchanged. Fingerprint is printed as eight upper-case hexadecimal digits.
FString FormatFaultReadyLine(const FString& Phase, const FString& Token, int64 Sequence, int64 CriticalEpoch,
	uint32 Fingerprint);

// An observer of a save's phases and of its staged writes. A game instance has one only under automation
// (bAutomation, set by "-KRVLAutoTest" at start-up or by the checks on their case stores); in a normal run it is
// null and the store pays nothing for it.
class IKVSavePhaseObserver
{
public:
	virtual ~IKVSavePhaseObserver() = default;
	// Phase is reached (the save's phases and the report writer's, as the caller names them).
	virtual void OnSavePhase(const FString& Phase) = 0;
	// Whether the staged write about to be made must stop half-written at PartialPhase.
	virtual bool StopsHalfWritten(const FString& PartialPhase) const = 0;
	// Writes HalfBytes to StagedPath, as a crash mid-write would leave it, and reaches PartialPhase.
	virtual void HoldHalfWritten(const FString& PartialPhase, const FString& StagedPath, const uint8* HalfBytes,
		int64 NumBytes) = 0;
};

// The save fault checkpoint: at the phase equal to the instance's FaultPhase (ignoring case) it writes the ready
// file with the profile's counters and fingerprint and the process's fault token, then holds until the outside
// driver kills the process (or runs the instance's FaultHoldOverride instead, in tests).
class FKVSaveFaultInjector final : public IKVSavePhaseObserver
{
public:
	explicit FKVSaveFaultInjector(UKVGameInstance& InOwner)
		: Owner(InOwner)
	{
	}
	FKVSaveFaultInjector(const FKVSaveFaultInjector&) = delete;
	FKVSaveFaultInjector& operator=(const FKVSaveFaultInjector&) = delete;

	void OnSavePhase(const FString& Phase) override;
	bool StopsHalfWritten(const FString& PartialPhase) const override;
	void HoldHalfWritten(const FString& PartialPhase, const FString& StagedPath, const uint8* HalfBytes,
		int64 NumBytes) override;

private:
	bool IsArmedAt(const FString& Phase) const;

	UKVGameInstance& Owner;
};
