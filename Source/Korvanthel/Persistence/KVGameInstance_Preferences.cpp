#include "Korvanthel/Persistence/KVGameInstance.h"

#include "Core/FileHelper.h"
#include "Core/FileManager.h"
#include "Core/MathUtility.h"
#include "Core/Paths.h"

// Loading with recovery and the crash-safe publication of preferences.json. Beside it live the staged file
// (preferences.json.writing) and the last valid file (preferences.previous.json), which is itself replaced only
// through its own staged file, flushed and moved into place, so a crash never leaves a torn backup.

namespace
{
constexpr const TCHAR* PreferencesFileName = TEXT("preferences.json");
constexpr const TCHAR* StagedPreferencesFileName = TEXT("preferences.json.writing");
constexpr const TCHAR* BackupFileName = TEXT("preferences.previous.json");
constexpr const TCHAR* StagedBackupFileName = TEXT("preferences.previous.json.writing");

constexpr const TCHAR* RecoveredNotice =
	TEXT("Ajustes danados: recuperados ajustes seguros. Tu inventario y expedicion no se han modificado.");
constexpr const TCHAR* SavedNotice = TEXT("Ajustes confirmados y guardados.");
constexpr const TCHAR* NotAppliedSuffix =
	TEXT(" No se aplicaron los cambios; se conservan los últimos ajustes confirmados.");
constexpr const TCHAR* ProtectedReason = TEXT("El perfil está protegido contra escritura.");
constexpr const TCHAR* InvalidReason = TEXT("Ajustes no válidos.");
constexpr const TCHAR* WriteFailedReason = TEXT("No se pudieron escribir los ajustes.");
constexpr const TCHAR* VerifyFailedReason = TEXT("Ajustes fuera de rango; el archivo anterior permanece intacto.");
constexpr const TCHAR* BackupUnreadableReason = TEXT("No se pudo verificar el respaldo anterior de ajustes.");
constexpr const TCHAR* BackupCopyFailedReason = TEXT("No se pudo conservar el respaldo de ajustes.");
constexpr const TCHAR* PublishFailedReason = TEXT("No se pudieron publicar los ajustes; respaldo anterior conservado.");
constexpr const TCHAR* BackupNeedsReviewReason =
	TEXT("No se publicaron los ajustes; el archivo actual sigue válido, pero el respaldo requiere revisión.");

// Something is at Path: a file, or a directory standing where one belongs. Either counts as present, so a
// directory in the way is reported instead of being taken for a missing file.
// Anything at the path (a file, a folder, a link, a FIFO) is a preferences file that failed, not a missing one.
bool IsPathOccupied(const FString& Path)
{
	return IFileManager::Get().EntryExists(Path);
}

// Removes a staged file that a failed step left; a directory in the way is never removed.
void RemoveStagedFile(const FString& StagedPath)
{
	IFileManager& Files = IFileManager::Get();
	if (Files.FileExists(StagedPath))
	{
		static_cast<void>(Files.Delete(StagedPath, false, true));
	}
}

// Puts Bytes at Path crash-safely: written to StagedPath and flushed, moved over Path (replacing it, also when
// read-only, without retrying), then the folder flushed. False when writing or moving fails; Path is then as it
// was and the staged file is gone.
bool ReplaceFileThroughStage(const FString& Path, const FString& StagedPath, const TArray<uint8>& Bytes)
{
	IFileManager& Files = IFileManager::Get();
	if (!FFileHelper::SaveArrayToFile(Bytes, StagedPath, EFileWriteFlags::FlushToDisk | EFileWriteFlags::ReplaceEntry)
		|| !Files.Move(Path, StagedPath, EMoveFlags::Replace | EMoveFlags::EvenIfReadOnly))
	{
		RemoveStagedFile(StagedPath);
		return false;
	}
	// The move is done and is what counts; a failed folder flush only makes it less durable (and is logged).
	static_cast<void>(Files.FlushDirectoryToDisk(FPaths::GetPath(Path)));
	return true;
}
} // namespace

void UKVGameInstance::LoadPreferences()
{
	// A trial still on screen would outlive its state below: put the confirmed tuple back first.
	if (bGraphicsTrialActive)
	{
		ApplyVideoSettings(RollbackVideo);
	}

	Preferences = FKVPreferences::Defaults();
	if (Profile != nullptr)
	{
		Preferences.Sensitivity = FMath::IsFinite(Profile->Sensitivity)
			? static_cast<float>(FMath::Clamp(static_cast<double>(Profile->Sensitivity), FKVPreferences::MinSensitivity,
				FKVPreferences::MaxSensitivity))
			: 1.0f;
		Preferences.InvertY = Profile->InvertY;
		Preferences.ReducedMotion = Profile->ReducedMotion;
	}

	bPreferencesRecovered = false;
	FString CurrentPath;
	FString BackupPath;
	if (MakeProfilePath(PreferencesFileName, CurrentPath) && MakeProfilePath(BackupFileName, BackupPath)
		&& !FKVPreferences::LoadFromFile(CurrentPath, Preferences)
		&& (IsPathOccupied(CurrentPath) || IsPathOccupied(BackupPath)))
	{
		// A backup that fails too leaves the defaults and the profile's mouse settings in place.
		static_cast<void>(FKVPreferences::LoadFromFile(BackupPath, Preferences));
		bPreferencesRecovered = true;
		Notice = RecoveredNotice;
	}

	bGraphicsTrialActive = false;
	GraphicsTrialDeadline = 0.0;
	PendingVideo = Preferences.Video;
	ConfirmedPreferences = Preferences;
}

bool UKVGameInstance::SavePreferences()
{
	const auto Fail = [this](const FString& Reason)
	{
		Preferences = ConfirmedPreferences;
		Notice = Reason + NotAppliedSuffix;
		return false;
	};

	if (bSaveBlocked)
	{
		return Fail(SaveError.IsEmpty() ? FString(ProtectedReason) : SaveError);
	}
	if (!Preferences.Video.IsAllowed() || Preferences.Keys.Num() != KVKeyBindings::ActionCount)
	{
		return Fail(InvalidReason);
	}

	FString CurrentPath;
	FString StagedPath;
	FString BackupPath;
	FString StagedBackupPath;
	if (!MakeProfilePath(PreferencesFileName, CurrentPath) || !MakeProfilePath(StagedPreferencesFileName, StagedPath)
		|| !MakeProfilePath(BackupFileName, BackupPath) || !MakeProfilePath(StagedBackupFileName, StagedBackupPath))
	{
		return Fail(WriteFailedReason);
	}

	IFileManager& Files = IFileManager::Get();
	FString Text;
	if (!Preferences.ToJsonText(Text)
		|| !FFileHelper::SaveStringToFile(Text, StagedPath, EEncodingOptions::ForceUTF8WithoutBOM,
			EFileWriteFlags::FlushToDisk | EFileWriteFlags::ReplaceEntry))
	{
		RemoveStagedFile(StagedPath);
		return Fail(WriteFailedReason);
	}

	// What is published is what reads back: the record read from the staged file becomes the confirmed copy.
	FKVPreferences Published;
	if (!FKVPreferences::LoadFromFile(StagedPath, Published))
	{
		RemoveStagedFile(StagedPath);
		return Fail(VerifyFailedReason);
	}

	// From here on the staged file stays on failure: it is valid, and the next save overwrites it.
	const bool bBackupExisted = IsPathOccupied(BackupPath);
	TArray<uint8> BackupBytes;
	if (bBackupExisted && !FFileHelper::LoadFileToArray(BackupBytes, BackupPath))
	{
		return Fail(BackupUnreadableReason);
	}

	// Only a valid current file becomes the backup, so the backup always holds the last valid file. Its bytes
	// are checked and copied from one read, so the copy is exactly what was checked.
	bool bBackupReplaced = false;
	TArray<uint8> CurrentBytes;
	FKVPreferences CurrentRecord;
	if (FFileHelper::LoadFileToArrayCapped(CurrentBytes, CurrentPath, FKVPreferences::MaxFileBytes)
		&& FKVPreferences::ReadFromBytes(CurrentBytes.GetData(), CurrentBytes.Num(), CurrentRecord))
	{
		if (!ReplaceFileThroughStage(BackupPath, StagedBackupPath, CurrentBytes))
		{
			return Fail(BackupCopyFailedReason);
		}
		bBackupReplaced = true;
	}

	if (Files.Move(CurrentPath, StagedPath, EMoveFlags::Replace | EMoveFlags::EvenIfReadOnly))
	{
		static_cast<void>(Files.FlushDirectoryToDisk(SaveDir));
		Preferences = Published;
		ConfirmedPreferences = Published;
		if (Profile != nullptr)
		{
			Profile->Sensitivity = Published.Sensitivity;
			Profile->InvertY = Published.InvertY;
			Profile->ReducedMotion = Published.ReducedMotion;
		}
		Notice = SavedNotice;
		return true;
	}

	// The current file stays; the backup goes back to what it held before this save.
	if (!bBackupReplaced)
	{
		return Fail(PublishFailedReason);
	}
	const bool bBackupRestored = bBackupExisted ? ReplaceFileThroughStage(BackupPath, StagedBackupPath, BackupBytes)
												: Files.Delete(BackupPath, false, true);
	return Fail(bBackupRestored ? PublishFailedReason : BackupNeedsReviewReason);
}

float UKVGameInstance::EffectGain(float Gain) const
{
	const double Clamped = FMath::IsNaN(Gain) ? 1.0 : FMath::Clamp(static_cast<double>(Gain), 0.0, 1.0);
	return static_cast<float>(Clamped * Preferences.MasterVolume * Preferences.EffectsVolume);
}
