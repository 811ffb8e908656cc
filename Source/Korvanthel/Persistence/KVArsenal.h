#pragma once

// FKVArsenal: the fixed texts and small rules of the arsenal, factory and settlement operations of UKVGameInstance
// (KVGameInstance_Arsenal.cpp, _Factory.cpp, _Settlement.cpp). Texts are the player's Spanish and are left in
// Notice exactly as written here; times are profile-clock seconds.

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/Guid.h"

struct FKVModCopy;
struct FKVSlot;

struct FKVArsenal
{
	static constexpr double UpgradeBuildSeconds = 1200.0; // every upgrade kit, whatever its design
	static constexpr int32 NoOppositeSlot = -1;

	// Notices on success.
	static constexpr const TCHAR* EquippedNotice = TEXT("Pieza seleccionada. Mods e inventario conservados.");
	static constexpr const TCHAR* ModCountAppliedNotice =
		TEXT("Cantidad aplicada. Consulta el cambio global, no solo el porcentaje local.");
	static constexpr const TCHAR* ModCapWarningNotice =
		TEXT("AVISO: estas copias no aportan mejora adicional por los topes; los sacrificios siguen sumando.");
	static constexpr const TCHAR* MirroredNotice =
		TEXT("Mods copiados al lado contrario con copias distintas; las piezas no cambian.");
	static constexpr const TCHAR* ClearedNotice = TEXT("Configuracion sin mods: piezas e inventario conservados.");
	static constexpr const TCHAR* CraftStartedNotice =
		TEXT("Fabricacion iniciada. El reloj continua con el juego cerrado.");
	static constexpr const TCHAR* UpgradeStartedNotice = TEXT("Kit T1 en fabricacion (20 min). Puedes usar tu arma; "
															  "se instala al recoger en base sin perder sus mods.");
	static constexpr const TCHAR* CancelledNotice = TEXT("Orden cancelada: materiales devueltos, tiempo perdido.");
	static constexpr const TCHAR* CollectedNotice = TEXT("Pieza entregada al arsenal. Cambiala desde EQUIPO.");

	// Rejections (false with the text in Notice).
	static constexpr const TCHAR* DeployRunPendingText = TEXT("Retoma o abandona la expedicion pendiente.");
	static constexpr const TCHAR* DeployPieceNotOwnedText = TEXT("Una pieza no pertenece al arsenal o esta duplicada.");
	static constexpr const TCHAR* PieceNotOwnedText =
		TEXT("Pieza no poseida o incompatible: configuracion sin cambios.");
	static constexpr const TCHAR* NoOtherCandidateText = TEXT("Fabrica o desbloquea otra pieza de esta posicion.");
	static constexpr const TCHAR* ModLimitFormat = TEXT("Maximo %d mods por pieza; no se cambio ninguna asignacion.");
	static constexpr const TCHAR* ModIncompatibleText = TEXT("Mod incompatible con esta parte.");
	static constexpr const TCHAR* ModSpacesText = TEXT("Cinco espacios por pieza, sin coste de capacidad adicional.");
	static constexpr const TCHAR* NotEnoughFreeCopiesText =
		TEXT("No hay suficientes copias libres; no se cambio ninguna asignacion.");
	static constexpr const TCHAR* NoOppositeSideText = TEXT("Esta parte no tiene lado contrario.");
	static constexpr const TCHAR* MirrorCopyIncompatibleText = TEXT("Copia incompatible: no se cambio ningun lado.");
	static constexpr const TCHAR* MirrorCopiesMissingText =
		TEXT("Faltan copias fisicas para el lado contrario; operacion rechazada integra.");
	static constexpr const TCHAR* NoFreeCopyText = TEXT("No hay una copia libre; los mods equipados estan protegidos.");
	static constexpr const TCHAR* PieceProtectedText = TEXT("La pieza equipada esta protegida.");
	static constexpr const TCHAR* RecipeLockedText =
		TEXT("Receta bloqueada: extrae tras completar su familia de objetivo.");
	static constexpr const TCHAR* CraftPendingText = TEXT("Ya existe una orden pendiente de esta receta/lado.");
	static constexpr const TCHAR* CraftResourcesText =
		TEXT("Recursos insuficientes. El botin solo se consolida al extraer.");
	static constexpr const TCHAR* NoUpgradeText = TEXT("Esta pieza no tiene otra mejora en el lote T0/T1.");
	static constexpr const TCHAR* UpgradeRecipeLockedText =
		TEXT("Extrae una expedicion para habilitar T1 de tus familias conocidas.");
	static constexpr const TCHAR* UpgradePendingText = TEXT("Ya hay una orden de esta mejora o receta/lado.");
	static constexpr const TCHAR* UpgradeResourcesText = TEXT("Faltan materiales para el kit de mejora.");
	static constexpr const TCHAR* UpgradeSourceMismatchText =
		TEXT("No se puede instalar: la pieza de origen no coincide. Orden y recursos preservados.");

	// Settlement of a run.
	static constexpr const TCHAR* ExtractedResolution = TEXT("EXTRACTED");
	static constexpr const TCHAR* TrainingResolution = TEXT("TRAINING");
	static constexpr const TCHAR* AbandonedResolution = TEXT("ABANDONED");
	static constexpr const TCHAR* FailedResolution = TEXT("FAILED");
	static constexpr const TCHAR* ExtractedNotice =
		TEXT("EXTRACCION CONFIRMADA. Recursos, mods y recetas en tu arsenal.");
	static constexpr const TCHAR* TrainingNotice = TEXT("Ensayo terminado. Arsenal, materiales y recetas sin cambios.");
	static constexpr const TCHAR* LostNotice =
		TEXT("EXPEDICION PERDIDA. Conservas equipo y almacen; el botin pendiente no se entrega.");
	static constexpr const TCHAR* SettlementPendingNotice = TEXT("RESULTADO PENDIENTE DE GUARDADO. No se confirma el "
																 "deposito; conserva los archivos para recuperar el "
																 "estado valido.");
	static constexpr const TCHAR* SettlementDetailFormat =
		TEXT("%s seed=%d time=%.1f marks=%d shots=%d damage=%.1f melee_kills=%d heat_locks=%d");
	static constexpr const TCHAR* ModCountDetailFormat = TEXT("slot=%d kind=%d copies=%d valid=%d");

	// The body slot on the other side of Slot (0-1, 2-3, 4-5, 6-7, 11-12, 13-14, 15-16, 17-18, 19-20, both ways);
	// NoOppositeSlot for the middle slots 8, 9, 10, 21..24 and for any index outside 0..24.
	static int32 OppositeSlot(int32 Slot);

	// Amount + Added kept inside 0..int32 max: an amount never wraps into a negative value (which would fail
	// validation and block saving) and never goes below zero.
	static int32 AddResource(int32 Amount, int32 Added);

	// The mod ids of Slot whose owned copy in Mods is of Kind (ids that name no owned copy do not count).
	static int32 CountSlotModsOfKind(const FKVSlot& Slot, const TArray<FKVModCopy>& Mods, int32 Kind);
	// The kind of the owned copy Id, INDEX_NONE when no owned copy has that id.
	static int32 FindModKind(const TArray<FKVModCopy>& Mods, const FGuid& Id);
};
