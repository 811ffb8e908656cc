#pragma once

// The structural check of a whole profile, its resumable expedition included, made before every save and after
// every decode: indices inside their catalogues, identifiers valid and unique, builds complete and owned, numbers
// finite and inside their ranges, run entities consistent with each other. The check only reads the profile; its
// indexes and sets live for one call.

#include "Core/CoreTypes.h"
#include "Core/Guid.h"
#include "Core/Map.h"
#include "Core/String.h"

#include "Korvanthel/Data/KVLoadout.h"

class UKVProfile;

// The one text every refusal of ValidateProfileStructure leaves.
inline constexpr const TCHAR* KVProfileStructureInvalidText =
	TEXT("Estructura de perfil invalida; se preservan los archivos.");

// True when the profile is sound. On the first rule that fails (a null profile included) OutMessage is set to
// KVProfileStructureInvalidText and the result is false; on success OutMessage is untouched. The profile is
// never changed.
[[nodiscard]] bool ValidateProfileStructure(const UKVProfile* Profile, FString& OutMessage);

// True when every slot of Loadout uses owned copies correctly. PieceDesignsById maps each owned piece id to its
// Design, ModKindsById each owned mod copy id to its Kind. PreviewDesign is the design a training run may show
// without owning it, -1 (or any value outside the piece catalogue) for none. Per slot i: the training preview
// (design PreviewDesign fits slot i, Part equals it, no PieceId) needs no piece; otherwise PieceId names an owned
// piece whose Design equals Part, not used by an earlier slot; at most MaxModsPerPiece mod ids; each mod id names
// an owned copy not used anywhere earlier in the build whose design allows slot i.
[[nodiscard]] bool ValidateLoadoutOwnership(const TMap<FGuid, int32>& PieceDesignsById,
	const TMap<FGuid, int32>& ModKindsById, const FKVLoadout& Loadout, int32 PreviewDesign);

// Accepts a run-local id (shared by enemies, props and shots) once: false when Id is below 1, not below NextId or
// already in InOutClaimedIds; otherwise adds it and returns true.
[[nodiscard]] bool ClaimRunId(int32 Id, int32 NextId, TSet<int32>& InOutClaimedIds);
