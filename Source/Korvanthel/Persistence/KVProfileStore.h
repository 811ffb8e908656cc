#pragma once

// FKVProfileStore: the fixed names and texts of the crash-safe profile store (UKVGameInstance's SaveProfile,
// LoadProfile, DecodeProfileFile and MigrateProfile). File names are relative to SaveDir; texts are the player's
// Spanish and are left in SaveError or Notice exactly as written here.

#include "Core/CoreTypes.h"

struct FKVProfileStore
{
	// Files of a profile folder.
	static constexpr const TCHAR* CurrentFile = TEXT("current.kvs");        // the newest published snapshot
	static constexpr const TCHAR* PreviousFile = TEXT("previous.kvs");      // the snapshot before it
	static constexpr const TCHAR* OlderFile = TEXT("older.kvs");            // the snapshot before that
	static constexpr const TCHAR* StagedFile = TEXT("current.kvs.writing"); // the staged new snapshot
	static constexpr const TCHAR* EpochFile = TEXT("commit.epoch");         // the last committed critical epoch
	static constexpr int64 MaxEpochFileBytes = 4096; // a longer file cannot be a marker and counts as damaged

	// Save phases, announced in this order to the fault checkpoint.
	static constexpr const TCHAR* PhaseValidation = TEXT("validation");
	static constexpr const TCHAR* PhaseSerialization = TEXT("serialization");
	static constexpr const TCHAR* PhasePublication = TEXT("publication");
	static constexpr const TCHAR* PhasePublicationPartial = TEXT("publication-partial"); // automation fault only
	static constexpr const TCHAR* PhaseStaged = TEXT("staged");
	static constexpr const TCHAR* PhaseMarker = TEXT("marker");
	static constexpr const TCHAR* PhaseRotated = TEXT("rotated");
	static constexpr const TCHAR* PhasePublished = TEXT("published");
	static constexpr const TCHAR* PhaseReport = TEXT("report");
	static constexpr const TCHAR* PhaseReported = TEXT("reported");

	// Save failures (saving blocked).
	static constexpr const TCHAR* SerializationFailedText = TEXT("Error al serializar el perfil.");
	static constexpr const TCHAR* RotateOlderFailedText = TEXT("No se pudo rotar el tercer respaldo.");
	static constexpr const TCHAR* KeepPreviousFailedText = TEXT("No se pudo conservar el respaldo.");
	static constexpr const TCHAR* StageFailedText = TEXT("No se pudo escribir el nuevo guardado.");
	static constexpr const TCHAR* EpochWriteFailedText =
		TEXT("Guardado completo en espera; no se pudo publicar su transaccion. Archivos preservados.");
	static constexpr const TCHAR* KeepCurrentFailedText = TEXT("No se pudo preservar el guardado actual.");
	static constexpr const TCHAR* PublishFailedText = TEXT("No se pudo publicar el guardado.");

	// Load failures (saving blocked).
	static constexpr const TCHAR* EpochUnreadableText =
		TEXT("No se pudo leer el registro de transaccion. Archivos preservados.");
	static constexpr const TCHAR* EpochDamagedText =
		TEXT("Registro de transaccion danado; se preserva el perfil sin sobrescribirlo.");
	static constexpr const TCHAR* EpochNumberInvalidText =
		TEXT("Numero de transaccion invalido; archivos preservados.");
	static constexpr const TCHAR* EpochMissingText =
		TEXT("Falta el registro de transaccion; no se arriesga un retroceso de inventario.");
	static constexpr const TCHAR* EpochRepairFailedText =
		TEXT("Estado completo recuperable, pero no pudo confirmarse su transaccion. Archivos preservados.");
	static constexpr const TCHAR* PromotionFailedText =
		TEXT("Guardado interrumpido verificado, pero no pudo publicarse. Archivos preservados.");
	static constexpr const TCHAR* NothingVerifiableText =
		TEXT("No hay guardado verificable del ultimo cambio permanente. Archivos preservados; no se crea otro perfil "
			 "encima.");

	// Notices.
	static constexpr const TCHAR* RecoveredNotice =
		TEXT("Recuperado respaldo verificable, incluida escritura completa interrumpida. No se reinician resultados.");
	static constexpr const TCHAR* FiveModSpacesNotice =
		TEXT("\nRevision 0.3: cinco espacios; copias sobrantes libres en inventario, sin perder piezas.");

	// Log lines (LogTemp).
	static constexpr const TCHAR* ReportFailedWarning =
		TEXT("Local expedition report could not be written; durable gameplay save is intact.");
	static constexpr const TCHAR* SaveBlockedLogFormat = TEXT("KRVL save blocked: %s (%s)");
};
