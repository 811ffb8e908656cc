#include "Korvanthel/Persistence/KVGameInstance.h"

#include "Core/FileHelper.h"
#include "Core/FileManager.h"
#include "Core/Logging.h"
#include "Core/PlatformTime.h"
#include "CoreUObject/SaveGameSystem.h"

#include "Korvanthel/Data/KVProfileValidation.h"
#include "Korvanthel/Data/KVUtcClock.h"
#include "Korvanthel/Persistence/KVCommitEpoch.h"
#include "Korvanthel/Persistence/KVProfileStore.h"
#include "Korvanthel/Persistence/KVSnapshotCodec.h"
#include "Korvanthel/Persistence/KVWriteTextAtomic.h"

#include <algorithm>
#include <utility>

// The save side of the crash-safe profile store. A save validates, serialises into the three reused buffers, then
// publishes: the complete new snapshot is staged and flushed first, a critical save commits its epoch next, and
// only then are the generations rotated by moves (older deleted, previous to older, current to previous, staged to
// current). Until the staged file is complete every older generation is untouched, so an interrupted or failed
// save always leaves a verified snapshot behind; the load repairs every state in between.

namespace
{
constexpr double MillisecondsPerSecond = 1000.0;

double ElapsedMs(double FromSeconds, double ToSeconds)
{
	return (ToSeconds - FromSeconds) * MillisecondsPerSecond;
}
} // namespace

bool UKVGameInstance::BlockSaving(const FString& Reason)
{
	bSaveBlocked = true;
	SaveError = Reason;
	return false;
}

bool UKVGameInstance::IsProfilePathOccupied(const FString& Path)
{
	// A directory, a link or a FIFO in the way counts: each is something the store must neither ignore nor
	// overwrite.
	return IFileManager::Get().EntryExists(Path);
}

bool UKVGameInstance::MoveProfileFile(const FString& To, const FString& From)
{
	constexpr bool bReplace = true;
	constexpr bool bEvenIfReadOnly = true;
	constexpr bool bRetry = true;
	return IFileManager::Get().Move(To, From, bReplace, bEvenIfReadOnly, bRetry);
}

bool UKVGameInstance::DeleteProfileFile(const FString& Path)
{
	constexpr bool bRequireExists = false;
	constexpr bool bEvenReadOnly = true;
	return IFileManager::Get().Delete(Path, bRequireExists, bEvenReadOnly);
}

bool UKVGameInstance::EnsureProfileFolderDurable()
{
	if (DurableFolder == SaveDir)
	{
		return true;
	}
	if (!IFileManager::Get().MakeDirectoryDurable(SaveDir))
	{
		return false;
	}
	DurableFolder = SaveDir;
	return true;
}

bool UKVGameInstance::SaveProfile(bool bCritical)
{
	const double StartSeconds = FPlatformTime::Seconds();
	if (bSaveBlocked || Profile == nullptr)
	{
		return false;
	}
	UKVProfile& Saved = *Profile;

	SaveFaultCheckpoint(FKVProfileStore::PhaseValidation);
	if (!ValidateProfileStructure(&Saved, SaveError))
	{
		bSaveBlocked = true;
		return false;
	}
	const double ValidatedSeconds = FPlatformTime::Seconds();
	if (bCritical)
	{
		++Saved.CriticalEpoch;
	}
	++Saved.Sequence;
	Saved.MaxObservedUtc = std::max(Saved.MaxObservedUtc, NowUtcSeconds() + Saved.QaClockOffset);

	SaveFaultCheckpoint(FKVProfileStore::PhaseSerialization);
	PayloadBuffer.Reset();
	FileBuffer.Reset();
	BlobBuffer.Reset();
	// The orders travel as compact records beside the blob, so the engine serialisation never walks them.
	TArray<FKVOrder> Orders = std::move(Saved.Orders);
	const bool bNameWireWasActive = Saved.bNameWireActive;
	Saved.bNameWireActive = true;
	const bool bSerialised = FSaveGameSystem::SaveGameToMemory(&Saved, BlobBuffer);
	Saved.bNameWireActive = bNameWireWasActive;
	Saved.Orders = std::move(Orders);
	if (!bSerialised || !FKVSnapshotCodec::WritePayload(Saved.Orders, BlobBuffer, PayloadBuffer))
	{
		return BlockSaving(FKVProfileStore::SerializationFailedText);
	}
	FKVSnapshotCodec::WriteFile(PayloadBuffer, FileBuffer);

	const double PublicationSeconds = FPlatformTime::Seconds();
	SaveFaultCheckpoint(FKVProfileStore::PhasePublication);
	if (!PublishSnapshot(bCritical))
	{
		return false;
	}

	const double ReportSeconds = FPlatformTime::Seconds();
	SaveFaultCheckpoint(FKVProfileStore::PhaseReport);
	// A failed report only warns: the durable save stands and saving stays allowed.
	if (!WriteRunReport())
	{
		UE_LOG(LogTemp, Warning, TEXT("%s"), FKVProfileStore::ReportFailedWarning);
	}
	SaveFaultCheckpoint(FKVProfileStore::PhaseReported);

	const double EndSeconds = FPlatformTime::Seconds();
	LastValidationMs = ElapsedMs(StartSeconds, ValidatedSeconds);
	LastSerializationMs = ElapsedMs(ValidatedSeconds, PublicationSeconds);
	LastPublicationMs = ElapsedMs(PublicationSeconds, ReportSeconds);
	LastReportMs = ElapsedMs(ReportSeconds, EndSeconds);
	LastSaveMs = ElapsedMs(StartSeconds, EndSeconds);
	ValidationMsTotal += LastValidationMs;
	SerializationMsTotal += LastSerializationMs;
	PublicationMsTotal += LastPublicationMs;
	ReportMsTotal += LastReportMs;
	SaveMsTotal += LastSaveMs;
	SaveMsMax = std::max(SaveMsMax, LastSaveMs);
	++SaveCount;
	return true;
}

bool UKVGameInstance::PublishSnapshot(bool bCritical)
{
	FString StagedPath;
	FString CurrentPath;
	FString PreviousPath;
	FString OlderPath;
	FString EpochPath;
	if (!MakeProfilePath(FKVProfileStore::StagedFile, StagedPath)
		|| !MakeProfilePath(FKVProfileStore::CurrentFile, CurrentPath)
		|| !MakeProfilePath(FKVProfileStore::PreviousFile, PreviousPath)
		|| !MakeProfilePath(FKVProfileStore::OlderFile, OlderPath)
		|| !MakeProfilePath(FKVProfileStore::EpochFile, EpochPath))
	{
		// No folder to write into: the staged file cannot be written.
		return BlockSaving(FKVProfileStore::StageFailedText);
	}
	// The folder (and every parent made for it) is on disk before anything in it is, so the first save of a new
	// folder cannot vanish with the folder.
	if (!EnsureProfileFolderDurable())
	{
		return BlockSaving(FKVProfileStore::StageFailedText);
	}

	if (bAutomation && FaultPhase.Equals(FKVProfileStore::PhasePublicationPartial, ESearchCase::IgnoreCase))
	{
		// Fault injection: the process stops with half of the new file staged, as a crash mid-write would leave it.
		static_cast<void>(FFileHelper::SaveBytesToFile(FileBuffer.GetData(), FileBuffer.Num() / 2, StagedPath,
			EFileWriteFlags::FlushToDisk | EFileWriteFlags::ReplaceEntry));
		SaveFaultCheckpoint(FKVProfileStore::PhasePublicationPartial);
	}
	// The staged file is the store's own: a link or a stray file there is replaced, never written through, and
	// a directory stays an obstruction that fails the step.
	if (!FFileHelper::SaveBytesToFile(FileBuffer.GetData(), FileBuffer.Num(), StagedPath,
			EFileWriteFlags::FlushToDisk | EFileWriteFlags::ReplaceEntry))
	{
		return BlockSaving(FKVProfileStore::StageFailedText);
	}
	SaveFaultCheckpoint(FKVProfileStore::PhaseStaged);

	if (bCritical)
	{
		// The staged entry reaches the disk before the epoch that names it, so a power cut can never leave a
		// committed epoch that no file holds.
		if (!IFileManager::Get().FlushDirectoryToDisk(SaveDir)
			|| !WriteTextAtomic(EpochPath, FKVCommitEpoch::Format(Profile->CriticalEpoch)))
		{
			return BlockSaving(FKVProfileStore::EpochWriteFailedText);
		}
	}
	SaveFaultCheckpoint(FKVProfileStore::PhaseMarker);

	if (IsProfilePathOccupied(OlderPath) && !DeleteProfileFile(OlderPath))
	{
		return BlockSaving(FKVProfileStore::RotateOlderFailedText);
	}
	if (IsProfilePathOccupied(PreviousPath) && !MoveProfileFile(OlderPath, PreviousPath))
	{
		return BlockSaving(FKVProfileStore::KeepPreviousFailedText);
	}
	if (IsProfilePathOccupied(CurrentPath) && !MoveProfileFile(PreviousPath, CurrentPath))
	{
		return BlockSaving(FKVProfileStore::KeepCurrentFailedText);
	}
	SaveFaultCheckpoint(FKVProfileStore::PhaseRotated);

	// A rename that is not yet on disk is not published: the folder flush belongs to the step.
	if (!MoveProfileFile(CurrentPath, StagedPath) || !IFileManager::Get().FlushDirectoryToDisk(SaveDir))
	{
		return BlockSaving(FKVProfileStore::PublishFailedText);
	}
	SaveFaultCheckpoint(FKVProfileStore::PhasePublished);
	return true;
}
