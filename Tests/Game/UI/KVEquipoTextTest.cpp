// The EQUIPO text builders: comparisons, the technical change list, purpose and contribution lines, material
// lists, copy labels and copy groups, on hand-made stat records and piece lists.

#include "Core/Guid.h"

#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/UI/KVEquipoText.h"
#include "Korvanthel/UI/KVUI.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
using namespace KVUI;

// Every stat starts at 100 and the other fields keep their defaults, so a test changes only what
// it wants to see. The summary test below shows that protections start at 0%.
FKVMechStats Base()
{
	FKVMechStats Stats;
	for (float& Value : Stats.Stats)
	{
		Value = 100.0f;
	}
	return Stats;
}

struct FComparisonCase
{
	const char* Name;
	// Edits only the second record, so a raised value counts as a gain and a lowered one as a
	// loss.
	std::function<void(FKVMechStats&)> Change;
	const char* Expected;
};

TEST(KVUIFormatBuildComparison, ListsGainsAndLossesWithTheirLimits)
{
	// BelowTolerance adds 5e-5 to 100. Neighbouring floats near 100 are under 1e-5 apart, so the
	// difference survives in the record and it is the comparison's tolerance that hides it, not
	// rounding.
	const FComparisonCase Cases[] = {
		{"Identical", [](FKVMechStats&) {}, "GANAS: sin mejora numerica adicional\nSACRIFICAS: sin reduccion numerica"},
		{"BelowTolerance", [](FKVMechStats& B) { B.Stats[0] += 5e-5f; },
			"GANAS: sin mejora numerica adicional\nSACRIFICAS: sin reduccion numerica"},
		{"FourthRisingStatDropped",
			[](FKVMechStats& B)
			{
				// Stats 0 to 3 all rise, but only the names of 0, 1 and 2 are expected: a list
				// stops after three stats.
				for (int32 Stat = 0; Stat < 4; ++Stat)
				{
					B.Stats[Stat] += 1.0f;
				}
			},
			"GANAS: Salud, Velocidad, Aceleracion\nSACRIFICAS: sin reduccion numerica"},
		{"GainsAndLosses",
			[](FKVMechStats& B)
			{
				// The drop of 2 in dash distance is expected after the drop of 1 in jump, so
				// losses are not ranked by size.
				B.Stats[EKVMechStat::Damage] += 2.0f;
				B.Stats[EKVMechStat::DashDistance] -= 2.0f;
				B.Stats[EKVMechStat::Jump] -= 1.0f;
			},
			"GANAS: Dano\nSACRIFICAS: Salto, Distancia dash"},
		{"TwoRisingProtections",
			[](FKVMechStats& B)
			{
				// Each rising protection adds the same general phrase, so two of them give it
				// twice, without a name or a merge.
				B.Protections[0] = 0.25f;
				B.Protections[2] = 0.5f;
			},
			"GANAS: proteccion ambiental, proteccion ambiental\nSACRIFICAS: sin reduccion numerica"},
		{"ProtectionsBeyondThreeStats",
			[](FKVMechStats& B)
			{
				// Five stats rise and three are named, yet the protection still follows them: the
				// limit of three counts stats only.
				for (int32 Stat = 0; Stat < 5; ++Stat)
				{
					B.Stats[Stat] += 1.0f;
				}
				B.Protections[1] = 0.25f;
			},
			"GANAS: Salud, Velocidad, Aceleracion, proteccion ambiental\nSACRIFICAS: sin reduccion numerica"},
		{"FallingProtectionIsNotListed", [](FKVMechStats& B) { B.Protections[3] = -0.25f; },
			"GANAS: sin mejora numerica adicional\nSACRIFICAS: sin reduccion numerica"},
	};
	for (const FComparisonCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Both records are made anew for each case, so no edit carries over into the next one.
		const FKVMechStats A = Base();
		FKVMechStats B = Base();
		Case.Change(B);
		EXPECT_EQ(FormatBuildComparison(A, B).ToUtf8(), Case.Expected);
	}
}

TEST(KVUIFormatBuildComparison, WeaponDirectionsFollowHeatIntervalAndRange)
{
	// All nine ordered pairs run, including each geometry against itself, where the three values
	// are equal and no weapon phrase may appear on either side.
	for (int32 GeometryA = 0; GeometryA < 3; ++GeometryA)
	{
		for (int32 GeometryB = 0; GeometryB < 3; ++GeometryB)
		{
			SCOPED_TRACE(std::to_string(GeometryA) + " -> " + std::to_string(GeometryB));
			FKVMechStats A = Base();
			FKVMechStats B = Base();
			A.Geometry = GeometryA;
			B.Geometry = GeometryB;
			const std::string Text = FormatBuildComparison(A, B).ToUtf8();
			// The text is cut at its first line break, gains before it and losses after it, so a
			// phrase on the wrong side fails the check.
			const std::string Gains = Text.substr(0, Text.find('\n'));
			const std::string Losses = Text.substr(Text.find('\n'));
			// The expected directions come from the same weapon functions the game uses, with each
			// record's own revision. Retuned numbers therefore don't break this test; only a wrong
			// direction does.
			const float HeatA = WeaponHeat(GeometryA, 0, A.Revision);
			const float HeatB = WeaponHeat(GeometryB, 0, B.Revision);
			const float IntervalA = WeaponInterval(GeometryA, A.Revision);
			const float IntervalB = WeaponInterval(GeometryB, B.Revision);
			const float RangeA = WeaponRange(GeometryA, A.Revision);
			const float RangeB = WeaponRange(GeometryB, B.Revision);
			// Lower heat, a shorter interval and a longer range are gains; the opposite are losses.
			EXPECT_EQ(Gains.find("eficiencia termica") != std::string::npos, HeatA > HeatB);
			// The comparisons are strict and checked both ways: the phrase must be present when
			// true and absent when false, so equal values list it nowhere.
			EXPECT_EQ(Losses.find("eficiencia termica") != std::string::npos, HeatA < HeatB);
			EXPECT_EQ(Gains.find("cadencia") != std::string::npos, IntervalA > IntervalB);
			EXPECT_EQ(Losses.find("cadencia") != std::string::npos, IntervalA < IntervalB);
			EXPECT_EQ(Gains.find("alcance") != std::string::npos, RangeB > RangeA);
			EXPECT_EQ(Losses.find("alcance") != std::string::npos, RangeB < RangeA);
		}
	}
}

TEST(KVUIBuildStatChangeSummary, NamesChangedStatsAndProtections)
{
	const FKVMechStats A = Base();
	// Comparing a record with itself must give a full sentence rather than an empty text.
	EXPECT_EQ(BuildStatChangeSummary(A, A).ToUtf8(), "Sin cambio adicional por los topes.");
	FKVMechStats B = Base();
	// The stats are set out of order on purpose of the check below, which expects them by index:
	// 0, 6, 13, then the protections. The fall from 100 to 80 is listed just like the rises.
	B.Stats[EKVMechStat::DashRecoveryRate] = 120.0f;
	B.Stats[EKVMechStat::AcquisitionRate] = 80.0f;
	B.Stats[EKVMechStat::Health] = 150.0f;
	B.Protections[1] = 0.25f;
	const std::string Expected = "Salud: " + FormatStat(0, 100.0f, A.HeightUnit).ToUtf8() + " -> "
		+ FormatStat(0, 150.0f, B.HeightUnit).ToUtf8() + "\nRecarga de dash: "
		+ FormatStat(6, 100.0f, A.HeightUnit).ToUtf8() + " -> " + FormatStat(6, 120.0f, B.HeightUnit).ToUtf8()
		+ "\nTiempo de fijacion: " + FormatStat(13, 100.0f, A.HeightUnit).ToUtf8() + " -> "
		+ FormatStat(13, 80.0f, B.HeightUnit).ToUtf8() + "\nFrio/remate: 0% -> 25% mitigado";
	EXPECT_EQ(BuildStatChangeSummary(A, B).ToUtf8(), Expected);
	FKVMechStats OnlyProtection = Base();
	OnlyProtection.Protections[3] = 0.5f;
	// A protection line brings its own leading line break, so with no stat line before it the text
	// begins with an empty line.
	EXPECT_EQ(BuildStatChangeSummary(A, OnlyProtection).ToUtf8(), "\nAterrizaje: 0% -> 50% mitigado");
}

TEST(KVUIGetStatPurposeText, OneLinePerSlotClass)
{
	FKVMechStats Stats = Base();
	// The same pair goes to GetWeaponText below, which supplies the expected text for slots 19 and
	// 20; the other slots tested have fixed sentences.
	Stats.Geometry = 1;
	Stats.Behavior = 2;
	const std::string Weapon = GetWeaponText(1, 2).ToUtf8();
	const struct
	{
		int32 Slot;
		std::string Expected;
	} Cases[] = {
		{19, Weapon},
		{20, Weapon},
		{10, "SIRVE PARA: supervivencia y guardia frontal."},
		{22, "SIRVE PARA: detectar amenazas con el pulso."},
		{0, "SIRVE PARA: ajustar desplazamiento, salto y dash."},
		{7, "SIRVE PARA: ajustar desplazamiento, salto y dash."},
		{8, "SIRVE PARA: sostener el fuego y gestionar calor."},
		{9, "SIRVE PARA: sostener el fuego y gestionar calor."},
		{11, "SIRVE PARA: ajustar aportes del mecha y mods compatibles."},
		{24, "SIRVE PARA: ajustar aportes del mecha y mods compatibles."},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Slot);
		EXPECT_EQ(GetStatPurposeText(Stats, Case.Slot).ToUtf8(), Case.Expected);
	}
}

TEST(KVUIModContributionText, ModernAndOldTablesAndProtections)
{
	EXPECT_EQ(ModContributionText(0, 2).ToUtf8(), "APORTE LOCAL: Frenado +30%, Aceleracion +30%, Distancia dash -16%");
	// Revision 3 reads the same as 2, while revision 1 has its own smaller percentages.
	EXPECT_EQ(ModContributionText(0, 3).ToUtf8(), "APORTE LOCAL: Frenado +30%, Aceleracion +30%, Distancia dash -16%");
	EXPECT_EQ(ModContributionText(0, 1).ToUtf8(), "APORTE LOCAL: Frenado +8%, Aceleracion +8%, Distancia dash -10%");
	const char* const Protections[] = {"Mitiga 25% de la penalizacion de aceleracion por frio",
		"Mitiga 25% de la penalizacion de cuerpo a cuerpo por frio", "Mitiga 25% de interferencia en la fijacion",
		"Mitiga 25% de la recuperacion tras aterrizaje fuerte"};
	// Whole percentages for revision 1, indexed by kind 0 to 7. One benefit number serves both
	// raised stats: kind 0 gives +8%, +8% and -10%.
	const int32 OldBenefit[] = {8, 8, 8, 5, 5, 5, 5, 5};
	const int32 OldCost[] = {10, 10, 8, 5, 8, 5, 8, 8};
	const TArray<FKVModDesign>& Mods = GetModDesigns();
	for (int32 Kind = 0; Kind < 12; ++Kind)
	{
		SCOPED_TRACE(Kind);
		for (const int32 Revision : {1, 2})
		{
			const std::string Text = ModContributionText(Kind, Revision).ToUtf8();
			// Kinds 8 to 11 are protections, whose text is the same in both revisions; kind 8
			// reads entry 0 and kind 11 entry 3.
			if (Kind >= 8)
			{
				EXPECT_EQ(Text, Protections[Kind - 8]);
				continue;
			}
			const FKVModDesign& Mod = Mods[Kind];
			char Expected[256];
			if (Revision == 1)
			{
				// The stat names come from the current design table even for revision 1; only the
				// percentages differ.
				std::snprintf(Expected, sizeof(Expected), "APORTE LOCAL: %s +%d%%, %s +%d%%, %s -%d%%",
					GetStatName(Mod.BenefitStatA).ToUtf8().c_str(), OldBenefit[Kind],
					GetStatName(Mod.BenefitStatB).ToUtf8().c_str(), OldBenefit[Kind],
					GetStatName(Mod.CostStat).ToUtf8().c_str(), OldCost[Kind]);
			}
			else
			{
				// The table holds fractions, so 0.30 becomes 30 and is printed without decimals.
				std::snprintf(Expected, sizeof(Expected), "APORTE LOCAL: %s +%.0f%%, %s +%.0f%%, %s -%.0f%%",
					GetStatName(Mod.BenefitStatA).ToUtf8().c_str(), Mod.BenefitA * 100.0,
					GetStatName(Mod.BenefitStatB).ToUtf8().c_str(), Mod.BenefitB * 100.0,
					GetStatName(Mod.CostStat).ToUtf8().c_str(), Mod.CostAmount * 100.0);
			}
			EXPECT_EQ(Text, Expected);
		}
	}
	// 12 and -1 lie just outside the valid kinds and must give the fallback text instead of
	// reading past the table.
	EXPECT_EQ(ModContributionText(12, 2).ToUtf8(), "sin datos");
	EXPECT_EQ(ModContributionText(-1, 2).ToUtf8(), "sin datos");
}

TEST(KVUIFormatMaterialList, SixEntriesAtMostWithZeros)
{
	EXPECT_EQ(FormatMaterialList({2, 3, 0, 0, 0, 7}).ToUtf8(),
		"Aleacion 2  |  Electronicos 3  |  Actuadores 0  |  Compuesto 0  |  Nucleos 0  |  Marcas 7");
	// The seventh amount, 9, has no name and is left out.
	EXPECT_EQ(FormatMaterialList({2, 3, 0, 0, 0, 7, 9}).ToUtf8(),
		"Aleacion 2  |  Electronicos 3  |  Actuadores 0  |  Compuesto 0  |  Nucleos 0  |  Marcas 7");
	// A short list prints only the entries it has and is not padded with zeros.
	EXPECT_EQ(FormatMaterialList({5}).ToUtf8(), "Aleacion 5");
	EXPECT_EQ(FormatMaterialList({}).ToUtf8(), "");
}

FKVPiece Piece(uint32 Number, int32 Design)
{
	FKVPiece Made;
	// The number alone makes the id unique, so copies of one design can be told apart.
	Made.Id = FGuid(Number, 0, 0, 0);
	Made.Design = Design;
	return Made;
}

TEST(KVUICopies, LabelsAndGroupsWithTheSelectedCopyFirst)
{
	// Slot 19 (left hand) takes design 19 and its tier-1 designs; design 0 belongs to slot 0; 99 is no design.
	const int32 Other = FindUpgradeOf(19);
	ASSERT_GE(Other, 0);
	// Design 19 sits at indexes 0, 3 and 5, and Other at 2 and 6. Ids count from 1, so index 3
	// holds id 4.
	const TArray<FKVPiece> Pieces = {Piece(1, 19), Piece(2, 0), Piece(3, Other), Piece(4, 19), Piece(5, 99),
		Piece(6, 19), Piece(7, Other)};
	const TArray<FKVPiece> Before = Pieces;
	EXPECT_EQ(FormatCopyLabel(Pieces[0], Pieces).ToUtf8(), "Copia 1 de 3");
	// A label counts pieces of the same design in list order: index 5 is the third of design 19,
	// whatever lies between.
	EXPECT_EQ(FormatCopyLabel(Pieces[5], Pieces).ToUtf8(), "Copia 3 de 3");
	EXPECT_EQ(FormatCopyLabel(Pieces[6], Pieces).ToUtf8(), "Copia 2 de 2");
	EXPECT_EQ(FormatCopyLabel(Pieces[1], Pieces).ToUtf8(), "Copia 1 de 1");

	struct FGroupCase
	{
		const char* Name;
		FGuid Equipped;
		FGuid Selected;
		FGuid FirstRepresentative;
		FGuid SecondRepresentative;
	};
	// An empty guid means that none is given. Each group picks its representative by itself: the
	// selected copy if it is in the group, else the equipped one, else the first.
	const FGroupCase Cases[] = {
		{"NeitherGivenTakesTheFirst", FGuid(), FGuid(), Pieces[0].Id, Pieces[2].Id},
		{"EquippedCopy", Pieces[3].Id, FGuid(), Pieces[3].Id, Pieces[2].Id},
		{"SelectedBeatsEquipped", Pieces[3].Id, Pieces[5].Id, Pieces[5].Id, Pieces[2].Id},
		{"SelectedInTheOtherGroup", Pieces[3].Id, Pieces[6].Id, Pieces[3].Id, Pieces[6].Id},
		{"SelectedOfAnotherSlotIsIgnored", FGuid(), Pieces[1].Id, Pieces[0].Id, Pieces[2].Id},
	};
	for (const FGroupCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const TArray<FKVCopyGroup> Groups = GroupCopiesByDesign(Pieces, 19, Case.Equipped, Case.Selected);
		ASSERT_EQ(Groups.Num(), 2);
		EXPECT_EQ(Groups[0].Design, 19);
		EXPECT_EQ(Groups[0].Copies.Num(), 3);
		EXPECT_EQ(Groups[0].Copies[1].Id, Pieces[3].Id) << "copies in the profile's order";
		EXPECT_EQ(Groups[1].Design, Other);
		EXPECT_EQ(Groups[0].Representative, Case.FirstRepresentative);
		EXPECT_EQ(Groups[1].Representative, Case.SecondRepresentative);
		EXPECT_EQ(Pieces, Before) << "the input is not changed";
	}
	EXPECT_TRUE(IsSelectedCopyForSlot(Pieces[3], 19, Pieces[3].Id));
	// The id matches, but the piece does not fit slot 20; both conditions must hold.
	EXPECT_FALSE(IsSelectedCopyForSlot(Pieces[3], 20, Pieces[3].Id));
	EXPECT_FALSE(IsSelectedCopyForSlot(Pieces[4], 19, Pieces[3].Id));
	EXPECT_FALSE(IsSelectedCopyForSlot(Pieces[4], 19, Pieces[4].Id)) << "no design: fits no slot";
	EXPECT_EQ(DesignName(99).ToUtf8(), "sin datos");
}
} // namespace
