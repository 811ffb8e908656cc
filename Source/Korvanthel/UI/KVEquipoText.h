#pragma once

// The text builders of the EQUIPO page: copy groups of a slot, copy labels and the stat comparisons. They depend
// only on their arguments and the static catalogues; catalogue indices read from records are range-checked (an
// index outside its table shows the fallback name "sin datos" and never indexes out).

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/Guid.h"
#include "Core/String.h"

#include "Korvanthel/Data/KVMechStats.h"
#include "Korvanthel/Data/KVPiece.h"

// One piece design among the owned copies that fit a slot.
struct FKVCopyGroup
{
	int32 Design = 0;        // piece design index
	TArray<FKVPiece> Copies; // the owned copies of that design, in the profile's Pieces order
	FGuid Representative;    // the copy shown first: the selected one, else the equipped one, else the first
};

namespace KVUI
{
constexpr float StatTolerance = 1e-4f;   // stat differences at or below it do not count
constexpr double WeaponTolerance = 1e-8; // weapon heat, interval and range differences at or below it do not count
constexpr int32 MaxListedChanges = 3;    // gains and losses from stats listed by FormatBuildComparison

// One group per design (valid index, design's Slot == Slot) in order of first appearance; Pieces is not changed.
TArray<FKVCopyGroup> GroupCopiesByDesign(const TArray<FKVPiece>& Pieces, int32 Slot, const FGuid& EquippedId,
	const FGuid& SelectedId);
// Piece is SelectedCopy and its design fits Slot.
bool IsSelectedCopyForSlot(const FKVPiece& Piece, int32 Slot, const FGuid& SelectedCopy);
// "Copia %d de %d": Piece's 1-based position among the owned copies of its design, and their number.
FString FormatCopyLabel(const FKVPiece& Piece, const TArray<FKVPiece>& Pieces);
// "GANAS: ...\nSACRIFICAS: ..." from current A to candidate B.
FString FormatBuildComparison(const FKVMechStats& Current, const FKVMechStats& Candidate);
// The technical list of changed stats and protections; "Sin cambio adicional por los topes." when none.
FString BuildStatChangeSummary(const FKVMechStats& Current, const FKVMechStats& Candidate);
// "SIRVE PARA: ..." for a slot (the weapon text for the hands).
FString GetStatPurposeText(const FKVMechStats& Stats, int32 Slot);
// The local contribution of mod kind Kind at a balance revision (the old tables below revision 2).
FString ModContributionText(int32 Kind, int32 BalanceRevision);
// A piece design's name, or "sin datos" outside the catalogue.
FString DesignName(int32 Design);
} // namespace KVUI
