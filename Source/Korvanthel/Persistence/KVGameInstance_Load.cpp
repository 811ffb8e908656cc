#include "Korvanthel/Persistence/KVGameInstance.h"

#include "Core/FileHelper.h"
#include "Core/FileManager.h"
#include "Core/Logging.h"

#include "Korvanthel/Persistence/KVCommitEpoch.h"
#include "Korvanthel/Persistence/KVProfileMigration.h"
#include "Korvanthel/Persistence/KVProfileStore.h"
#include "Korvanthel/Persistence/KVSnapshotCodec.h"
#include "Korvanthel/Persistence/KVWriteTextAtomic.h"

#include <algorithm>

// The load side of the crash-safe profile store: the committed epoch first, then every snapshot generation and
// the staged file as candidates. Only a snapshot that verifies and whose critical epoch is not below the
// committed one is acceptable; the highest Sequence wins (ties go to the earlier candidate). An interrupted save
// is finished here (epoch raised, staged file promoted), and any doubt blocks saving instead of inventing a new
// profile over files that cannot be trusted.

namespace
{
// Candidate order; a later candidate replaces an earlier one only with a strictly higher Sequence.
enum ECandidate : int32
{
	CandidateCurrent = 0,
	CandidateStaged = 1,
	CandidatePrevious = 2,
	CandidateOlder = 3,
	CandidateCount = 4,
};

// What reading a snapshot found at its path.
enum class ESnapshotRead : uint8
{
	Read,    // the whole file is in the bytes
	Missing, // nothing at the path
	Refused, // something is there that cannot be read as a snapshot (the reason says why)
};

// Whether a read that did not succeed found nothing at Path. The open says so itself ("not found"); only a
// refused open asks the path again, since some refusals (a file under a path that is not a folder) mean that
// nothing is there, while a link, a FIFO or a directory is something the store must not skip.
bool FoundNothing(EFileReadResult Result, const FString& Path)
{
	return Result == EFileReadResult::NotFound
		|| (Result == EFileReadResult::Failed && !FKVSnapshotFolder::IsOccupied(Path));
}

// The whole file at Path in one read, its size checked before a byte is read, so an oversized file never
// reaches memory. A link where a snapshot should be is not read through: the store reads only the folder's own
// files. On Missing or Refused OutReason holds the read step's text.
ESnapshotRead ReadSnapshotBytes(const FString& Path, FFileBytes& OutBytes, FString& OutReason)
{
	EFileReadResult ReadResult = EFileReadResult::Failed;
	if (FFileHelper::LoadFileToBufferCapped(OutBytes, Path, FKVSnapshotCodec::MaxFileBytes, &ReadResult,
			EFileReadFlags::NoFollowLinks))
	{
		return ESnapshotRead::Read;
	}
	OutReason =
		ReadResult == EFileReadResult::TooLarge ? FKVSnapshotCodec::SizeInvalidText : FKVSnapshotCodec::ReadFailedText;
	return FoundNothing(ReadResult, Path) ? ESnapshotRead::Missing : ESnapshotRead::Refused;
}

void Discard(UKVProfile* Profile)
{
	if (Profile != nullptr)
	{
		Profile->MarkAsGarbage();
	}
}
} // namespace

bool UKVGameInstance::DecodeProfileFile(const FString& Path, UKVProfile*& OutProfile, FString& OutReason)
{
	FFileBytes Bytes;
	return ReadSnapshotBytes(Path, Bytes, OutReason) == ESnapshotRead::Read
		&& FKVSnapshotCodec::DecodeProfile(Bytes.GetData(), Bytes.Num(), this, OutProfile, OutReason);
}

bool UKVGameInstance::RefuseLoad(const FString& Reason)
{
	// Without profile.lock the files may be mid-write by the process that holds it: the lock's text stays the
	// reason shown, and the refusal only keeps saving blocked.
	if (IsProfileFolderReadOnly() && bSaveBlocked)
	{
		return false;
	}
	return BlockSaving(Reason);
}

bool UKVGameInstance::LoadProfile()
{
	const FKVSnapshotFolder& Folder = GetSnapshotFolder();
	if (!Folder.IsValid())
	{
		// No folder: nothing to load and nothing to protect.
		return false;
	}
	const FString& EpochPath = Folder.EpochPath();
	const FString* const Paths[CandidateCount] = {
		&Folder.CurrentPath(),
		&Folder.StagedPath(),
		&Folder.PreviousPath(),
		&Folder.OlderPath(),
	};

	// The epoch is read at once: no look at the path before the open.
	int64 CommittedEpoch = 0;
	FString EpochText;
	EFileReadResult EpochRead = EFileReadResult::Failed;
	const bool bEpochRead = FFileHelper::LoadFileToStringCapped(EpochText, EpochPath,
		FKVProfileStore::MaxEpochFileBytes, &EpochRead, EFileReadFlags::NoFollowLinks);
	const bool bEpochExists = bEpochRead || !FoundNothing(EpochRead, EpochPath);
	if (bEpochExists)
	{
		if (!bEpochRead)
		{
			// A marker cannot be that long: it is damaged, not unreadable.
			return RefuseLoad(EpochRead == EFileReadResult::TooLarge ? FKVProfileStore::EpochDamagedText
																	 : FKVProfileStore::EpochUnreadableText);
		}
		switch (FKVCommitEpoch::Parse(EpochText, CommittedEpoch))
		{
			case EKVEpochParse::Valid:
				break;
			case EKVEpochParse::Damaged:
				return RefuseLoad(FKVProfileStore::EpochDamagedText);
			case EKVEpochParse::InvalidNumber:
				return RefuseLoad(FKVProfileStore::EpochNumberInvalidText);
		}
	}

	// Every candidate is read once. Its counters are peeked first, so that only the likely winner is decoded
	// (CRC, records, blob, validation): candidates are tried by peeked Sequence, highest first, and one that
	// cannot beat the chosen one even if it decoded is never decoded. The rule stays the same: the highest
	// Sequence among the acceptable wins, a tie goes to the earlier candidate.
	bool bOccupied[CandidateCount] = {};
	bool bRead[CandidateCount] = {};
	bool bPeeked[CandidateCount] = {};
	FKVSnapshotCounters Peeked[CandidateCount];
	FFileBytes Bytes[CandidateCount];
	FString Reasons[CandidateCount];
	bool bAnyFile = false;
	for (int32 Index = 0; Index < CandidateCount; ++Index)
	{
		const ESnapshotRead Read = ReadSnapshotBytes(*Paths[Index], Bytes[Index], Reasons[Index]);
		bOccupied[Index] = Read != ESnapshotRead::Missing;
		bAnyFile = bAnyFile || bOccupied[Index];
		bRead[Index] = Read == ESnapshotRead::Read;
		bPeeked[Index] =
			bRead[Index] && FKVSnapshotCodec::PeekCounters(Bytes[Index].GetData(), Bytes[Index].Num(), Peeked[Index]);
	}

	int32 ChosenIndex = INDEX_NONE;
	UKVProfile* Chosen = nullptr;
	const auto Beats = [&](int64 Sequence, int32 Index) {
		return Chosen == nullptr || Sequence > Chosen->Sequence
			|| (Sequence == Chosen->Sequence && Index < ChosenIndex);
	};
	// Decodes candidate Index and keeps it when acceptable and better than the chosen one; false when its decoded
	// counters are not the peeked ones.
	const auto Try = [&](int32 Index, bool bCheckPeek)
	{
		UKVProfile* Decoded = nullptr;
		if (!FKVSnapshotCodec::DecodeProfile(Bytes[Index].GetData(), Bytes[Index].Num(), this, Decoded, Reasons[Index]))
		{
			return true;
		}
		const bool bAsPeeked = !bCheckPeek
			|| (Decoded->Sequence == Peeked[Index].Sequence && Decoded->CriticalEpoch == Peeked[Index].CriticalEpoch);
		if (!bAsPeeked || Decoded->CriticalEpoch < CommittedEpoch || !Beats(Decoded->Sequence, Index))
		{
			Discard(Decoded);
			return bAsPeeked;
		}
		Discard(Chosen);
		Chosen = Decoded;
		ChosenIndex = Index;
		return true;
	};
	int32 Order[CandidateCount] = {CandidateCurrent, CandidateStaged, CandidatePrevious, CandidateOlder};
	std::stable_sort(Order, Order + CandidateCount,
		[&](int32 A, int32 B) { return bPeeked[A] && (!bPeeked[B] || Peeked[A].Sequence > Peeked[B].Sequence); });
	bool bPeekHeld = true;
	for (const int32 Index : Order)
	{
		if (!bRead[Index])
		{
			continue;
		}
		if (bPeeked[Index] && (Peeked[Index].CriticalEpoch < CommittedEpoch || !Beats(Peeked[Index].Sequence, Index)))
		{
			continue;
		}
		if (!Try(Index, bPeeked[Index]))
		{
			bPeekHeld = false;
			break;
		}
	}
	if (!bPeekHeld)
	{
		// A decoded profile disagreed with its peeked counters: every candidate is decoded, in order.
		Discard(Chosen);
		Chosen = nullptr;
		ChosenIndex = INDEX_NONE;
		for (int32 Index = 0; Index < CandidateCount; ++Index)
		{
			if (bRead[Index])
			{
				static_cast<void>(Try(Index, false));
			}
		}
	}

	// A first save interrupted before its epoch was written leaves exactly one staged snapshot of a granted
	// profile at Sequence 1 and epoch 1; that missing marker is expected.
	const bool bBootstrap = !bEpochExists && ChosenIndex == CandidateStaged && Chosen->InitialGranted
		&& Chosen->Sequence == 1 && Chosen->CriticalEpoch == 1 && !bOccupied[CandidateCurrent]
		&& !bOccupied[CandidatePrevious] && !bOccupied[CandidateOlder];
	// The same first save cut short while it wrote its staged snapshot leaves that file torn and nothing else:
	// no epoch was ever committed, so the folder is still fresh (the new profile's first save overwrites the torn
	// file). Refusing it would keep the player out of a folder that never held a profile. Only a file that never
	// became whole counts: a complete snapshot refused for its content (another build's, or damaged before its
	// save) may be the player's only copy and keeps the refusal.
	const bool bTornFirstSave = !bEpochExists && Chosen == nullptr && bOccupied[CandidateStaged]
		&& FKVSnapshotCodec::IsIncompleteFileReason(Reasons[CandidateStaged]) && !bOccupied[CandidateCurrent]
		&& !bOccupied[CandidatePrevious] && !bOccupied[CandidateOlder];
	if (bTornFirstSave)
	{
		UE_LOG(LogTemp, Warning,
			TEXT("Profile store: the interrupted first save in '%s' holds nothing verifiable; "
				 "starting a new profile"),
			*SaveDir);
		return false;
	}
	if (bAnyFile && !bEpochExists && !bBootstrap)
	{
		Discard(Chosen);
		return RefuseLoad(FKVProfileStore::EpochMissingText);
	}

	if (Chosen == nullptr)
	{
		if (!bAnyFile && CommittedEpoch == 0)
		{
			// A fresh folder: the caller creates a new profile.
			return false;
		}
		RefuseLoad(FKVProfileStore::NothingVerifiableText);
		UE_LOG(LogTemp, Error, FKVProfileStore::SaveBlockedLogFormat, FKVProfileStore::NothingVerifiableText, *SaveDir);
		return false;
	}

	// Without profile.lock the folder may belong to a running process: install what verifies, repair nothing.
	const bool bMayRepair = !IsProfileFolderReadOnly();
	if (bMayRepair && (!bEpochExists || CommittedEpoch < Chosen->CriticalEpoch)
		&& !WriteTextAtomic(EpochPath, FKVCommitEpoch::Format(Chosen->CriticalEpoch)))
	{
		Discard(Chosen);
		return RefuseLoad(FKVProfileStore::EpochRepairFailedText);
	}
	Profile = Chosen;

	if (ChosenIndex == CandidateStaged)
	{
		if (bMayRepair && !Folder.Promote())
		{
			return RefuseLoad(FKVProfileStore::PromotionFailedText);
		}
		Notice = FKVProfileStore::RecoveredNotice;
	}
	else if (ChosenIndex == CandidatePrevious || ChosenIndex == CandidateOlder)
	{
		Notice = FKVProfileStore::RecoveredNotice;
	}

	if (bSaveBlocked)
	{
		return true;
	}
	if (MigrateProfile())
	{
		constexpr bool bCritical = true;
		return SaveProfile(bCritical);
	}
	return true;
}

bool UKVGameInstance::MigrateProfile()
{
	if (Profile == nullptr || bSaveBlocked)
	{
		return false;
	}
	const bool bBuildTimes = FKVProfileMigration::ShortenOpenBuildTimes(*Profile);
	const bool bModSpaces = FKVProfileMigration::CutToFiveModSpaces(*Profile);
	if (bModSpaces)
	{
		Notice += FKVProfileStore::FiveModSpacesNotice;
	}
	const bool bRecipes = FKVProfileMigration::AddUpgradeRecipes(*Profile, bQaProfile);
	return bBuildTimes || bModSpaces || bRecipes;
}
