#include "Korvanthel/Persistence/KVGameInstance.h"

#include "Core/DateTime.h"
#include "Core/Logging.h"
#include "Core/PlatformClock.h"
#include "Core/PlatformTime.h"
#include "CoreUObject/SaveGameSystem.h"

#include "Korvanthel/Data/KVProfileValidation.h"
#include "Korvanthel/Persistence/KVOrdersOutOfBlob.h"
#include "Korvanthel/Persistence/KVProfileStore.h"
#include "Korvanthel/Persistence/KVSnapshotCodec.h"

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
constexpr double SecondsPerNanosecond = 1.e-9;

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

const IPlatformClock& UKVGameInstance::GetClock() const
{
	return Clock != nullptr ? *Clock : FPlatformTime::GetClock();
}

double UKVGameInstance::ClockUtcSeconds() const
{
	return FDateTime::FromUnixMilliseconds(GetClock().GetUtcUnixMilliseconds()).ToUnixSeconds();
}

double UKVGameInstance::ClockSeconds() const
{
	return static_cast<double>(GetClock().GetMonotonicNanoseconds()) * SecondsPerNanosecond;
}

FKVSnapshotFolder& UKVGameInstance::GetSnapshotFolder()
{
	if (SnapshotFolder.GetDir() != SaveDir)
	{
		SnapshotFolder = FKVSnapshotFolder(SaveDir);
	}
	return SnapshotFolder;
}

bool UKVGameInstance::SaveProfile(bool bCritical)
{
	const double StartSeconds = ClockSeconds();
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
	const double ValidatedSeconds = ClockSeconds();
	if (bCritical)
	{
		++Saved.CriticalEpoch;
	}
	++Saved.Sequence;
	Saved.MaxObservedUtc = std::max(Saved.MaxObservedUtc, ClockUtcSeconds() + Saved.QaClockOffset);

	SaveFaultCheckpoint(FKVProfileStore::PhaseSerialization);
	PayloadBuffer.Reset();
	FileBuffer.Reset();
	BlobBuffer.Reset();
	bool bSerialised = false;
	{
		// The orders travel as compact records beside the blob, so the engine serialisation never walks them.
		const FKVOrdersOutOfBlob Blob(Saved);
		bSerialised = FSaveGameSystem::SaveGameToMemory(&Saved, BlobBuffer)
			&& FKVSnapshotCodec::WritePayload(Blob.GetOrders(), BlobBuffer, PayloadBuffer);
	}
	if (!bSerialised)
	{
		return BlockSaving(FKVProfileStore::SerializationFailedText);
	}
	FKVSnapshotCodec::WriteFile(PayloadBuffer, FileBuffer);

	const double PublicationSeconds = ClockSeconds();
	SaveFaultCheckpoint(FKVProfileStore::PhasePublication);
	if (!PublishSnapshot(bCritical))
	{
		return false;
	}

	const double ReportSeconds = ClockSeconds();
	SaveFaultCheckpoint(FKVProfileStore::PhaseReport);
	// A failed report only warns: the durable save stands and saving stays allowed.
	if (!WriteRunReport())
	{
		UE_LOG(LogTemp, Warning, TEXT("%s"), FKVProfileStore::ReportFailedWarning);
	}
	SaveFaultCheckpoint(FKVProfileStore::PhaseReported);

	const double EndSeconds = ClockSeconds();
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
	FKVSnapshotFolder& Folder = GetSnapshotFolder();
	// No folder to write into, or one that could not be made durably (a power loss after the first save must
	// not take the new folder away): the staged file cannot be written.
	if (!Folder.IsValid() || !Folder.MakeDurable())
	{
		return BlockSaving(FKVProfileStore::StageFailedText);
	}

	IKVSavePhaseObserver* const Observer = GetSavePhaseObserver();
	if (Observer != nullptr && Observer->StopsHalfWritten(FKVProfileStore::PhasePublicationPartial))
	{
		// Fault injection: the process stops with half of the new file staged, as a crash mid-write would leave it.
		Observer->HoldHalfWritten(FKVProfileStore::PhasePublicationPartial, Folder.StagedPath(), FileBuffer.GetData(),
			FileBuffer.Num() / 2);
	}
	if (!Folder.Stage(FileBuffer.GetData(), FileBuffer.Num()))
	{
		return BlockSaving(FKVProfileStore::StageFailedText);
	}
	SaveFaultCheckpoint(FKVProfileStore::PhaseStaged);

	// The staged entry reaches the disk before the epoch that names it, so a power cut can never leave a
	// committed epoch that no file holds.
	if (bCritical && !Folder.CommitEpoch(Profile->CriticalEpoch))
	{
		return BlockSaving(FKVProfileStore::EpochWriteFailedText);
	}
	SaveFaultCheckpoint(FKVProfileStore::PhaseMarker);

	switch (Folder.RotateForSave())
	{
		case EKVRotation::Done:
			break;
		case EKVRotation::OlderNotDeleted:
			return BlockSaving(FKVProfileStore::RotateOlderFailedText);
		case EKVRotation::PreviousNotKept:
			return BlockSaving(FKVProfileStore::KeepPreviousFailedText);
		case EKVRotation::CurrentNotKept:
			return BlockSaving(FKVProfileStore::KeepCurrentFailedText);
	}
	SaveFaultCheckpoint(FKVProfileStore::PhaseRotated);

	if (!Folder.Publish())
	{
		return BlockSaving(FKVProfileStore::PublishFailedText);
	}
	SaveFaultCheckpoint(FKVProfileStore::PhasePublished);
	return true;
}
