#include "Korvanthel/Persistence/KVGameInstance.h"

#include "Core/CommandLine.h"
#include "Core/FileHelper.h"
#include "Core/FileManager.h"
#include "Core/Parse.h"
#include "Core/Paths.h"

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

void UKVGameInstance::SaveFaultCheckpoint(const FString& Phase)
{
	if (!bAutomation || FaultPhase.IsEmpty() || !FaultPhase.Equals(Phase, ESearchCase::IgnoreCase))
	{
		return;
	}
	FString EvidenceDir;
	FString ReadyPath;
	if (MakeProfilePath(KVEvidenceFolderName, EvidenceDir))
	{
		static_cast<void>(IFileManager::Get().MakeDirectory(EvidenceDir, true));
		ReadyPath = FPaths::Combine(EvidenceDir, KVFaultReadyFileName);
	}
	// Commas are kept: the token is written unchanged.
	FString Token;
	static_cast<void>(FParse::Value(FCommandLine::Get(), KVFaultTokenOption, Token, false));

	const UKVProfile* const Current = Profile.Get();
	const uint32 Fingerprint = ProfileFingerprintCrc(Current, this);
	const int64 Sequence = Current != nullptr ? Current->Sequence : 0;
	const int64 Epoch = Current != nullptr ? Current->CriticalEpoch : 0;
	if (!ReadyPath.IsEmpty())
	{
		// Not examined: the driver times out on a missing file, and the hold follows either way.
		static_cast<void>(FFileHelper::SaveStringToFile(
			FormatFaultReadyLine(Phase, Token, Sequence, Epoch, Fingerprint), ReadyPath, EEncodingOptions::AutoDetect));
	}
	if (FaultHoldOverride)
	{
		FaultHoldOverride(Phase);
		return;
	}
	HoldUntilKilled();
}
