/*
 * Turns designs, owned copies and computed stats into the texts of the equipment page, and groups
 * a slot's copies by design. The functions hold no state: they work from their arguments and the
 * catalogue tables. Comparisons take two finished stat blocks, A for the present build and B for
 * the candidate, so swapping them turns gains into losses. Piece and mod indexes outside the
 * tables give a fallback text.
 */
#include "Korvanthel/UI/KVEquipoText.h"

#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/UI/KVUI.h"

#include <cmath>

namespace
{
// Positions in the stat table whose labels BuildStatChangeSummary replaces. They are plain
// numbers, so a change in the order of EKVMechStat must be repeated here.
constexpr int32 DashRecoveryStat = 6;
constexpr int32 AcquisitionStat = 13;
const TCHAR* const ProtectionNames[EKVModKind::NumProtections] = {TEXT("Frio/aceleracion"), TEXT("Frio/remate"),
	TEXT("Interferencia"), TEXT("Aterrizaje")};
// Indexed by the mod kind minus FirstProtection, in the same order as the names above.
const TCHAR* const ProtectionModTexts[EKVModKind::NumProtections] = {
	TEXT("Mitiga 25% de la penalizacion de aceleracion por frio"),
	TEXT("Mitiga 25% de la penalizacion de cuerpo a cuerpo por frio"),
	TEXT("Mitiga 25% de interferencia en la fijacion"),
	TEXT("Mitiga 25% de la recuperacion tras aterrizaje fuerte"),
};
// Revision-1 contributions of the stat mods, in percent by kind 0..7.
constexpr float OldBenefitPercent[EKVModKind::FirstProtection] = {8, 8, 8, 5, 5, 5, 5, 5};
constexpr float OldCostPercent[EKVModKind::FirstProtection] = {10, 10, 8, 5, 8, 5, 8, 8};
// From this revision on, the percentages come from the design table instead of the two arrays
// above.
constexpr int32 ModernContributionRevision = 2;

FString Join(const TArray<FString>& Items, const TCHAR* Separator)
{
	FString Text;
	for (int32 Index = 0; Index < Items.Num(); ++Index)
	{
		if (Index > 0)
		{
			Text += Separator;
		}
		Text += Items[Index];
	}
	return Text;
}

// The stat's name, or "sin datos" for a design field of -1 or beyond the table.
FString StatNameOrFallback(int32 Stat)
{
	return Stat >= 0 && Stat < EKVMechStat::Num ? GetStatName(Stat) : FString(TEXT("sin datos"));
}

// An unknown design gives -1, which equals no real slot, so such a piece drops out of the slot's
// groups.
int32 DesignSlot(int32 Design)
{
	const TArray<FKVPieceDesign>& Designs = GetPieceDesigns();
	return Designs.IsValidIndex(Design) ? Designs[Design].Slot : -1;
}
} // namespace

FString KVUI::DesignName(int32 Design)
{
	const TArray<FKVPieceDesign>& Designs = GetPieceDesigns();
	return Designs.IsValidIndex(Design) ? Designs[Design].Name : FString(TEXT("sin datos"));
}

// Collects the slot's pieces by design, in order of first appearance, then picks a representative
// for each group. The selected copy wins over the equipped one, and that over the first: with
// copies a, b and c, b equipped and c selected, c is chosen.
TArray<FKVCopyGroup> KVUI::GroupCopiesByDesign(const TArray<FKVPiece>& Pieces, int32 Slot, const FGuid& EquippedId,
	const FGuid& SelectedId)
{
	TArray<FKVCopyGroup> Groups;
	for (const FKVPiece& Piece : Pieces)
	{
		if (DesignSlot(Piece.Design) != Slot)
		{
			continue;
		}
		FKVCopyGroup* Group =
			Groups.FindByPredicate([&Piece](const FKVCopyGroup& Each) { return Each.Design == Piece.Design; });
		if (Group == nullptr)
		{
			FKVCopyGroup Added;
			Added.Design = Piece.Design;
			Groups.Add(Added);
			// Fetched after the Add, because adding may move the array's storage. The pointer is
			// used only until the next piece is read.
			Group = &Groups.Last();
		}
		Group->Copies.Add(Piece);
	}
	for (FKVCopyGroup& Group : Groups)
	{
		Group.Representative = Group.Copies[0].Id;
		for (const FKVPiece& Copy : Group.Copies)
		{
			if (Copy.Id == EquippedId)
			{
				Group.Representative = EquippedId;
			}
		}
		// A second pass after the one for the equipped copy, so the selection wins wherever the
		// two stand in the list.
		for (const FKVPiece& Copy : Group.Copies)
		{
			if (Copy.Id == SelectedId)
			{
				Group.Representative = SelectedId;
			}
		}
	}
	return Groups;
}

bool KVUI::IsSelectedCopyForSlot(const FKVPiece& Piece, int32 Slot, const FGuid& SelectedCopy)
{
	return Piece.Id == SelectedCopy && DesignSlot(Piece.Design) == Slot;
}

// Numbers a copy among those of its design, in list order. With designs 4, 7, 4, 4, the third
// piece reads "Copia 2 de 3". A piece missing from the list gets position 0.
FString KVUI::FormatCopyLabel(const FKVPiece& Piece, const TArray<FKVPiece>& Pieces)
{
	int32 Position = 0;
	int32 Count = 0;
	for (const FKVPiece& Each : Pieces)
	{
		if (Each.Design != Piece.Design)
		{
			continue;
		}
		++Count;
		if (Position == 0 && Each.Id == Piece.Id)
		{
			Position = Count;
		}
	}
	return FString::Printf(TEXT("Copia %d de %d"), Position, Count);
}

FString KVUI::FormatBuildComparison(const FKVMechStats& A, const FKVMechStats& B)
{
	TArray<FString> Gains;
	TArray<FString> Losses;
	for (int32 Stat = 0; Stat < EKVMechStat::Num; ++Stat)
	{
		const float Difference = B.Stats[Stat] - A.Stats[Stat];
		if (std::fabs(Difference) <= StatTolerance)
		{
			continue;
		}
		TArray<FString>& List = Difference > 0.0f ? Gains : Losses;
		// The limit drops later stats in table order, not the smallest changes. Protection and
		// weapon entries are added afterwards without it.
		if (List.Num() < MaxListedChanges)
		{
			List.Add(GetStatName(Stat));
		}
	}
	for (int32 Protection = 0; Protection < EKVModKind::NumProtections; ++Protection)
	{
		if (B.Protections[Protection] > A.Protections[Protection])
		{
			Gains.Add(TEXT("proteccion ambiental"));
		}
	}
	// For heat and interval the lower value is the gain, for range the higher: an interval going
	// from 0.80 to 0.50 s lists "cadencia" under gains.
	if (A.Geometry != B.Geometry || A.Behavior != B.Behavior)
	{
		const double HeatA = WeaponHeat(A.Geometry, A.Behavior, A.Revision);
		const double HeatB = WeaponHeat(B.Geometry, B.Behavior, B.Revision);
		const double IntervalA = WeaponInterval(A.Geometry, A.Revision);
		const double IntervalB = WeaponInterval(B.Geometry, B.Revision);
		const double RangeA = WeaponRange(A.Geometry, A.Revision);
		const double RangeB = WeaponRange(B.Geometry, B.Revision);
		if (std::fabs(HeatA - HeatB) > WeaponTolerance)
		{
			(HeatA > HeatB ? Gains : Losses).Add(TEXT("eficiencia termica"));
		}
		if (std::fabs(IntervalA - IntervalB) > WeaponTolerance)
		{
			(IntervalA > IntervalB ? Gains : Losses).Add(TEXT("cadencia"));
		}
		if (std::fabs(RangeA - RangeB) > WeaponTolerance)
		{
			(RangeB > RangeA ? Gains : Losses).Add(TEXT("alcance"));
		}
	}
	return FString(TEXT("GANAS: "))
		+ (Gains.IsEmpty() ? FString(TEXT("sin mejora numerica adicional")) : Join(Gains, TEXT(", ")))
		+ TEXT("\nSACRIFICAS: ")
		+ (Losses.IsEmpty() ? FString(TEXT("sin reduccion numerica")) : Join(Losses, TEXT(", ")));
}

FString KVUI::BuildStatChangeSummary(const FKVMechStats& A, const FKVMechStats& B)
{
	FString Text;
	for (int32 Stat = 0; Stat < EKVMechStat::Num; ++Stat)
	{
		if (std::fabs(A.Stats[Stat] - B.Stats[Stat]) <= StatTolerance)
		{
			continue;
		}
		const FString Name = Stat == DashRecoveryStat ? FString(TEXT("Recarga de dash"))
			: Stat == AcquisitionStat                 ? FString(TEXT("Tiempo de fijacion"))
													  : GetStatName(Stat);
		if (!Text.IsEmpty())
		{
			Text += TEXT("\n");
		}
		// Each value is formatted with the height of its own build, since the two builds may
		// differ in height.
		Text += FString::Printf(TEXT("%s: %s -> %s"), *Name, *FormatStat(Stat, A.Stats[Stat], A.HeightUnit),
			*FormatStat(Stat, B.Stats[Stat], B.HeightUnit));
	}
	for (int32 Protection = 0; Protection < EKVModKind::NumProtections; ++Protection)
	{
		if (A.Protections[Protection] != B.Protections[Protection])
		{
			Text += FString::Printf(TEXT("\n%s: %.0f%% -> %.0f%% mitigado"), ProtectionNames[Protection],
				static_cast<double>(A.Protections[Protection] * 100.0f),
				static_cast<double>(B.Protections[Protection] * 100.0f));
		}
	}
	return Text.IsEmpty() ? FString(TEXT("Sin cambio adicional por los topes.")) : Text;
}

// Hands come first because their text depends on the build's weapon; the other slots get a fixed
// sentence. Slots without a case of their own reach the last line.
FString KVUI::GetStatPurposeText(const FKVMechStats& Stats, int32 Slot)
{
	if (Slot == EKVBodySlot::HandLeft || Slot == EKVBodySlot::HandRight)
	{
		return GetWeaponText(Stats.Geometry, Stats.Behavior);
	}
	if (Slot == EKVBodySlot::Torso)
	{
		return TEXT("SIRVE PARA: supervivencia y guardia frontal.");
	}
	if (Slot == EKVBodySlot::Head)
	{
		return TEXT("SIRVE PARA: detectar amenazas con el pulso.");
	}
	if (Slot >= EKVBodySlot::SoleLeft && Slot <= EKVBodySlot::ThighRight)
	{
		return TEXT("SIRVE PARA: ajustar desplazamiento, salto y dash.");
	}
	if (Slot == EKVBodySlot::Pelvis || Slot == EKVBodySlot::Abdomen)
	{
		return TEXT("SIRVE PARA: sostener el fuego y gestionar calor.");
	}
	return TEXT("SIRVE PARA: ajustar aportes del mecha y mods compatibles.");
}

FString KVUI::ModContributionText(int32 Kind, int32 BalanceRevision)
{
	const TArray<FKVModDesign>& Mods = GetModDesigns();
	if (!Mods.IsValidIndex(Kind))
	{
		return FString(TEXT("sin datos"));
	}
	// Must come before the arrays are read, as they have entries only for kinds below
	// FirstProtection.
	if (Kind >= EKVModKind::FirstProtection)
	{
		return FString(ProtectionModTexts[Kind - EKVModKind::FirstProtection]);
	}
	const FKVModDesign& Mod = Mods[Kind];
	const bool bModern = BalanceRevision >= ModernContributionRevision;
	// Design values are fractions, so 0.08 becomes 8, while the old arrays already hold percent.
	// The old rules use one figure for both benefits: kind 4 at revision 1 gives +5%, +5% and -8%.
	const double BenefitA = bModern ? Mod.BenefitA * 100.0 : OldBenefitPercent[Kind];
	const double BenefitB = bModern ? Mod.BenefitB * 100.0 : OldBenefitPercent[Kind];
	const double Cost = bModern ? Mod.CostAmount * 100.0 : OldCostPercent[Kind];
	return FString::Printf(TEXT("APORTE LOCAL: %s +%.0f%%, %s +%.0f%%, %s -%.0f%%"),
		*StatNameOrFallback(Mod.BenefitStatA), BenefitA, *StatNameOrFallback(Mod.BenefitStatB), BenefitB,
		*StatNameOrFallback(Mod.CostStat), Cost);
}
