#include "Korvanthel/Persistence/KVGameInstance.h"

#include "Core/FileHelper.h"
#include "Core/FileManager.h"
#include "Core/Paths.h"

#include "Korvanthel/Persistence/KVProcessSwitches.h"
#include "Korvanthel/Persistence/KVProfileFingerprint.h"
#include "Korvanthel/Persistence/KVSaveFaultCheckpoint.h"

#include <chrono>
#include <thread>

namespace
{
// The process is meant to die here: the outside driver kills it once it has read the ready file.
[[noreturn]] void HoldUntilKilled()
{
	const auto Step = std::chrono::duration<double>(KVFaultHoldStepSeconds);
	for (;;)
	{
		std::this_thread::sleep_for(Step);
	}
}
} // namespace

IKVSavePhaseObserver* UKVGameInstance::GetSavePhaseObserver()
{
	return bAutomation ? &FaultInjector : nullptr;
}

void UKVGameInstance::SaveFaultCheckpoint(const FString& Phase)
{
	if (IKVSavePhaseObserver* const Observer = GetSavePhaseObserver())
	{
		Observer->OnSavePhase(Phase);
	}
}

bool FKVSaveFaultInjector::IsArmedAt(const FString& Phase) const
{
	return Owner.bAutomation && !Owner.FaultPhase.IsEmpty() && Owner.FaultPhase.Equals(Phase, ESearchCase::IgnoreCase);
}

bool FKVSaveFaultInjector::StopsHalfWritten(const FString& PartialPhase) const
{
	return IsArmedAt(PartialPhase);
}

void FKVSaveFaultInjector::HoldHalfWritten(const FString& PartialPhase, const FString& StagedPath,
	const uint8* HalfBytes, int64 NumBytes)
{
	// Not examined: the phase follows either way, and the driver finds what a crash mid-write would leave.
	static_cast<void>(IFileManager::Get().MakeDirectory(FPaths::GetPath(StagedPath), true));
	static_cast<void>(FFileHelper::SaveBytesToFile(HalfBytes, NumBytes, StagedPath,
		EFileWriteFlags::FlushToDisk | EFileWriteFlags::ReplaceEntry));
	OnSavePhase(PartialPhase);
}

void FKVSaveFaultInjector::OnSavePhase(const FString& Phase)
{
	if (!IsArmedAt(Phase))
	{
		return;
	}
	FString EvidenceDir;
	FString ReadyPath;
	if (Owner.MakeProfilePath(KVEvidenceFolderName, EvidenceDir))
	{
		static_cast<void>(IFileManager::Get().MakeDirectory(EvidenceDir, true));
		ReadyPath = FPaths::Combine(EvidenceDir, KVFaultReadyFileName);
	}
	const UKVProfile* const Current = Owner.Profile.Get();
	const uint32 Fingerprint = ProfileFingerprintCrc(Current, &Owner);
	const int64 Sequence = Current != nullptr ? Current->Sequence : 0;
	const int64 Epoch = Current != nullptr ? Current->CriticalEpoch : 0;
	if (!ReadyPath.IsEmpty())
	{
		// Not examined: the driver times out on a missing file, and the hold follows either way.
		static_cast<void>(FFileHelper::SaveStringToFile(
			FormatFaultReadyLine(Phase, FKVProcessSwitches::Get().FaultToken, Sequence, Epoch, Fingerprint), ReadyPath,
			EEncodingOptions::AutoDetect));
	}
	if (Owner.FaultHoldOverride)
	{
		Owner.FaultHoldOverride(Phase);
		return;
	}
	HoldUntilKilled();
}
