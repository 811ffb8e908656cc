/*
 * Compares the game's catalogue with expected values written out by hand: piece designs, mods,
 * names, enemy figures, element multipliers, upgrade kits and loot. The first tests walk whole
 * tables row by row, where the position of a row is itself part of the contract because other rows
 * and tables refer to it by index. The last test is driven by a list of cases: each names a
 * lookup, its inputs and its result, and RunLookup turns that into the real call. That list holds
 * the inputs outside the valid range. The tests only read constant data, so they can run in any
 * order.
 */
#include "Korvanthel/Data/KVCatalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace
{
// Both overloads end in UTF-8 std::string, so the game's strings and the char16_t literals of the
// tables compare by content and print readably when a check fails.
std::string Utf8(const FString& Text)
{
	return Text.ToUtf8();
}

std::string Utf8(const char16_t* Text)
{
	return FString(Text).ToUtf8();
}

// Copies into a std::vector so that a cost or slot list compares in one step, length included, and
// a failure prints both lists.
std::vector<int32> ToVector(const TArray<int32>& Values)
{
	return std::vector<int32>(Values.begin(), Values.end());
}

// The design table as the game documents it, row by row.
struct FPieceRow
{
	// The fields follow the columns of PieceRows, which is filled by position; a field moved here
	// without its column could still compile between two int32 neighbours and compare the wrong
	// values.
	const char16_t* Id;
	const char16_t* Name;
	int32 Slot;
	// Index into the family names, 0 for Destruccion to 5 for Supervivencia, or -1 for a piece
	// without a family, as in the 25 base designs.
	int32 Family;
	// For the hands of slot 19 this matches the first index of GetWeaponText: 0 line, 1 fan, 2
	// area. Other pieces have 0.
	int32 Geometry;
	// For the hands of slot 20 this matches the second index of GetWeaponText, with 0 for plain
	// impact and 2 for brake; the piercing hand has 1. Other pieces have 0.
	int32 Behavior;
	int32 Tier;
	// Row number of the design this one upgrades, or -1 when it is not an upgrade. Row 35, the fan
	// at tier 1, has 25, the row of the tier 0 fan. Inserting a row in the middle would shift
	// these references.
	int32 BaseDesign;
	int32 Variant;
	// Six amounts in the order of the resource names, from Aleacion to Marcas.
	std::vector<int32> Cost;
	double BuildSeconds;
};

// The cost of a tier 1 row is its base cost plus one upgrade kit. Row 34 builds on row 19: {5, 3,
// 3, 2, 0, 25} plus {20, 12, 10, 8, 1, 150} gives {25, 15, 13, 10, 1, 175}. A change to a base
// cost or to the kit therefore touches the tier 1 rows as well.
const FPieceRow PieceRows[] = {
	{u"P1-T0-SL01", u"Planta izquierda T0", 0, -1, 0, 0, 0, -1, 0, {5, 3, 3, 2, 0, 25}, 300.0},           // 0
	{u"P1-T0-SL02", u"Planta derecha T0", 1, -1, 0, 0, 0, -1, 0, {5, 3, 3, 2, 0, 25}, 300.0},             // 1
	{u"P1-T0-SL03", u"Pie izquierdo T0", 2, -1, 0, 0, 0, -1, 0, {5, 3, 3, 2, 0, 25}, 300.0},              // 2
	{u"P1-T0-SL04", u"Pie derecho T0", 3, -1, 0, 0, 0, -1, 0, {5, 3, 3, 2, 0, 25}, 300.0},                // 3
	{u"P1-T0-SL05", u"Rodilla izquierda T0", 4, -1, 0, 0, 0, -1, 0, {5, 3, 3, 2, 0, 25}, 300.0},          // 4
	{u"P1-T0-SL06", u"Rodilla derecha T0", 5, -1, 0, 0, 0, -1, 0, {5, 3, 3, 2, 0, 25}, 300.0},            // 5
	{u"P1-T0-SL07", u"Muslo izquierdo T0", 6, -1, 0, 0, 0, -1, 0, {5, 3, 3, 2, 0, 25}, 300.0},            // 6
	{u"P1-T0-SL08", u"Muslo derecho T0", 7, -1, 0, 0, 0, -1, 0, {5, 3, 3, 2, 0, 25}, 300.0},              // 7
	{u"P1-T0-SL09", u"Pelvis T0", 8, -1, 0, 0, 0, -1, 0, {5, 3, 3, 2, 0, 25}, 300.0},                     // 8
	{u"P1-T0-SL10", u"Abdomen T0", 9, -1, 0, 0, 0, -1, 0, {5, 3, 3, 2, 0, 25}, 300.0},                    // 9
	{u"P1-T0-SL11", u"Torso T0", 10, -1, 0, 0, 0, -1, 0, {5, 3, 3, 2, 0, 25}, 300.0},                     // 10
	{u"P1-T0-SL12", u"Hombro izquierdo T0", 11, -1, 0, 0, 0, -1, 0, {5, 3, 3, 2, 0, 25}, 300.0},          // 11
	{u"P1-T0-SL13", u"Hombro derecho T0", 12, -1, 0, 0, 0, -1, 0, {5, 3, 3, 2, 0, 25}, 300.0},            // 12
	{u"P1-T0-SL14", u"Antebrazo izquierdo T0", 13, -1, 0, 0, 0, -1, 0, {5, 3, 3, 2, 0, 25}, 300.0},       // 13
	{u"P1-T0-SL15", u"Antebrazo derecho T0", 14, -1, 0, 0, 0, -1, 0, {5, 3, 3, 2, 0, 25}, 300.0},         // 14
	{u"P1-T0-SL16", u"Codo izquierdo T0", 15, -1, 0, 0, 0, -1, 0, {5, 3, 3, 2, 0, 25}, 300.0},            // 15
	{u"P1-T0-SL17", u"Codo derecho T0", 16, -1, 0, 0, 0, -1, 0, {5, 3, 3, 2, 0, 25}, 300.0},              // 16
	{u"P1-T0-SL18", u"Brazo izquierdo T0", 17, -1, 0, 0, 0, -1, 0, {5, 3, 3, 2, 0, 25}, 300.0},           // 17
	{u"P1-T0-SL19", u"Brazo derecho T0", 18, -1, 0, 0, 0, -1, 0, {5, 3, 3, 2, 0, 25}, 300.0},             // 18
	{u"P1-T0-SL20", u"Linea T0", 19, -1, 0, 0, 0, -1, 0, {5, 3, 3, 2, 0, 25}, 300.0},                     // 19
	{u"P1-T0-SL21", u"Impacto T0", 20, -1, 0, 0, 0, -1, 0, {5, 3, 3, 2, 0, 25}, 300.0},                   // 20
	{u"P1-T0-SL22", u"Cuello T0", 21, -1, 0, 0, 0, -1, 0, {5, 3, 3, 2, 0, 25}, 300.0},                    // 21
	{u"P1-T0-SL23", u"Cabeza T0", 22, -1, 0, 0, 0, -1, 0, {5, 3, 3, 2, 0, 25}, 300.0},                    // 22
	{u"P1-T0-SL24", u"Espalda estructural T0", 23, -1, 0, 0, 0, -1, 0, {5, 3, 3, 2, 0, 25}, 300.0},       // 23
	{u"P1-T0-SL25", u"Modulo dorsal T0", 24, -1, 0, 0, 0, -1, 0, {5, 3, 3, 2, 0, 25}, 300.0},             // 24
	{u"P1-HAND-L-FAN", u"Abanico T0", 19, 0, 1, 0, 0, -1, 0, {50, 40, 20, 10, 2, 400}, 600.0},            // 25
	{u"P1-HAND-L-AREA", u"Area T0", 19, 0, 2, 0, 0, -1, 0, {50, 40, 20, 10, 2, 400}, 600.0},              // 26
	{u"P1-HAND-R-PIERCE", u"Perforacion T0", 20, 0, 0, 1, 0, -1, 0, {50, 40, 20, 10, 2, 400}, 600.0},     // 27
	{u"P1-HAND-R-BRAKE", u"Frenado T0", 20, 2, 0, 2, 0, -1, 0, {50, 40, 20, 10, 2, 400}, 600.0},          // 28
	{u"P1-THIGH-L-RUN", u"Muslo corredor I", 6, 3, 0, 0, 0, -1, 0, {20, 6, 15, 4, 0, 100}, 600.0},        // 29
	{u"P1-THIGH-R-RUN", u"Muslo corredor D", 7, 3, 0, 0, 0, -1, 0, {20, 6, 15, 4, 0, 100}, 600.0},        // 30
	{u"P1-TORSO-GUARD", u"Torso Guardia", 10, 1, 0, 0, 0, -1, 0, {80, 20, 30, 20, 2, 600}, 1800.0},       // 31
	{u"P1-HEAD-ACQUIRE", u"Cabeza Adquisicion", 22, 4, 0, 0, 0, -1, 0, {10, 30, 5, 8, 1, 250}, 1200.0},   // 32
	{u"P1-PACK-COOL", u"Modulo Radiador", 24, 5, 0, 0, 0, -1, 0, {25, 20, 10, 20, 2, 500}, 1800.0},       // 33
	{u"P1-T0-SL20-T1", u"Linea T1", 19, -1, 0, 0, 1, 19, 0, {25, 15, 13, 10, 1, 175}, 1800.0},            // 34
	{u"P1-HAND-L-FAN-T1", u"Abanico T1", 19, 0, 1, 0, 1, 25, 0, {70, 52, 30, 18, 3, 550}, 1800.0},        // 35
	{u"P1-HAND-L-AREA-T1", u"Area T1", 19, 0, 2, 0, 1, 26, 0, {70, 52, 30, 18, 3, 550}, 1800.0},          // 36
	{u"P1-T0-SL21-T1", u"Impacto T1", 20, -1, 0, 0, 1, 20, 0, {25, 15, 13, 10, 1, 175}, 1800.0},          // 37
	{u"P1-HAND-R-PIERCE-T1", u"Perforacion T1", 20, 0, 0, 1, 1, 27, 0, {70, 52, 30, 18, 3, 550}, 1800.0}, // 38
	{u"P1-HAND-R-BRAKE-T1", u"Frenado T1", 20, 2, 0, 2, 1, 28, 0, {70, 52, 30, 18, 3, 550}, 1800.0},      // 39
	{u"P3-FOOT-L-AGILE", u"Pie agil I", 2, 3, 0, 0, 0, -1, 1, {15, 5, 12, 4, 0, 75}, 600.0},              // 40
	{u"P3-FOOT-R-AGILE", u"Pie agil D", 3, 3, 0, 0, 0, -1, 1, {15, 5, 12, 4, 0, 75}, 600.0},              // 41
	{u"P3-FOOT-L-JUMP", u"Pie de salto I", 2, 4, 0, 0, 0, -1, 2, {12, 10, 8, 6, 0, 75}, 600.0},           // 42
	{u"P3-FOOT-R-JUMP", u"Pie de salto D", 3, 4, 0, 0, 0, -1, 2, {12, 10, 8, 6, 0, 75}, 600.0},           // 43
};

// BenefitA belongs to BenefitStatA, BenefitB to BenefitStatB and CostAmount to CostStat. The cost
// is stored as a positive number, like the benefits.
struct FModRow
{
	const char16_t* Id;
	const char16_t* Name;
	std::vector<int32> AllowedSlots;
	int32 BenefitStatA;
	int32 BenefitStatB;
	int32 CostStat;
	float BenefitA;
	float BenefitB;
	float CostAmount;
};

// AllowedSlots uses the numbers of the slot names, so {19, 20} means the two hands and {22} the
// head. Rows 8 to 11 change no stat: all three stat indices are -1 and their amounts 0.
const FModRow ModRows[] = {
	{u"MOD-C-V5-SOLE-01", u"Apoyo de avance", {0, 1}, 3, 2, 5, 0.3f, 0.3f, 0.16f},                // 0
	{u"MOD-C-V5-FOOT-01", u"Impulso corto", {2, 3}, 4, 5, 6, 0.2f, 0.3f, 0.15f},                  // 1
	{u"MOD-C-V5-THIGH-01", u"Marcha ligera", {6, 7}, 1, 2, 0, 0.2f, 0.25f, 0.18f},                // 2
	{u"MOD-C-V5-PELVIS-01", u"Centro firme", {8}, 7, 3, 1, 0.25f, 0.25f, 0.25f},                  // 3
	{u"MOD-C-V5-TORSO-01", u"Nucleo reforzado", {10}, 0, 7, 2, 0.2f, 0.2f, 0.2f},                 // 4
	{u"MOD-C-V5-HAND-01", u"Ciclo contenido", {19, 20}, 9, 10, 8, 0.2f, 0.4f, 0.12f},             // 5
	{u"MOD-C-V5-HEAD-01", u"Adquisicion extendida", {22}, 12, 13, 0, 0.2f, 0.2f, 0.25f},          // 6
	{u"MOD-C-V5-PACK-01", u"Radiador amplio", {24}, 11, 10, 1, 0.2f, 0.2f, 0.15f},                // 7
	{u"MOD-S-V5-KNEE-01", u"Junta termica", {4, 5}, -1, -1, -1, 0.0f, 0.0f, 0.0f},                // 8
	{u"MOD-S-V5-ELBOW-01", u"Articulacion antiescarcha", {15, 16}, -1, -1, -1, 0.0f, 0.0f, 0.0f}, // 9
	{u"MOD-S-V5-NECK-01", u"Enlace protegido", {21}, -1, -1, -1, 0.0f, 0.0f, 0.0f},               // 10
	{u"MOD-S-V5-BACK-01", u"Aterrizaje amortiguado", {23}, -1, -1, -1, 0.0f, 0.0f, 0.0f},         // 11
};

TEST(KVCatalogue, PieceDesignsMatchTheDesignTableFieldByField)
{
	const TArray<FKVPieceDesign>& Designs = GetPieceDesigns();
	// Both sizes are fatal checks because the loop indexes PieceRows by the game's count; going on
	// with different lengths could read past the end of the rows.
	ASSERT_EQ(Designs.Num(), 44);
	ASSERT_EQ(std::size(PieceRows), 44u);
	for (int32 Index = 0; Index < Designs.Num(); ++Index)
	{
		SCOPED_TRACE(testing::Message() << "design " << Index);
		const FKVPieceDesign& Design = Designs[Index];
		const FPieceRow& Row = PieceRows[Index];
		EXPECT_EQ(Utf8(Design.Id), Utf8(Row.Id));
		EXPECT_EQ(Utf8(Design.Name), Utf8(Row.Name));
		EXPECT_EQ(Design.Slot, Row.Slot);
		EXPECT_EQ(Design.Family, Row.Family);
		EXPECT_EQ(Design.Geometry, Row.Geometry);
		EXPECT_EQ(Design.Behavior, Row.Behavior);
		EXPECT_EQ(Design.Tier, Row.Tier);
		EXPECT_EQ(Design.BaseDesign, Row.BaseDesign);
		EXPECT_EQ(Design.Variant, Row.Variant);
		EXPECT_EQ(ToVector(Design.Cost), Row.Cost);
		// Exact equality is fine for these doubles: the build times are whole seconds, which a
		// double holds without rounding.
		EXPECT_EQ(Design.BuildSeconds, Row.BuildSeconds);
		// Only the leading designs obey this rule. Design 19 has slot 19, but so has design 25,
		// the fan, which sits after the base designs.
		if (Index < EKVBodySlot::Num)
		{
			EXPECT_EQ(Design.Slot, Index) << "the base design of slot i sits at index i";
		}
	}
	// Compares addresses, not contents: a getter that built a new table for each call would pass
	// the field checks and fail here.
	EXPECT_EQ(&GetPieceDesigns(), &Designs) << "the table is built once and shared";
}

TEST(KVCatalogue, ModDesignsMatchTheModTableFieldByField)
{
	const TArray<FKVModDesign>& Designs = GetModDesigns();
	ASSERT_EQ(Designs.Num(), 12);
	ASSERT_EQ(std::size(ModRows), 12u);
	for (int32 Index = 0; Index < Designs.Num(); ++Index)
	{
		SCOPED_TRACE(testing::Message() << "mod kind " << Index);
		const FKVModDesign& Design = Designs[Index];
		const FModRow& Row = ModRows[Index];
		EXPECT_EQ(Utf8(Design.Id), Utf8(Row.Id));
		EXPECT_EQ(Utf8(Design.Name), Utf8(Row.Name));
		EXPECT_EQ(ToVector(Design.AllowedSlots), Row.AllowedSlots);
		EXPECT_EQ(Design.BenefitStatA, Row.BenefitStatA);
		EXPECT_EQ(Design.BenefitStatB, Row.BenefitStatB);
		EXPECT_EQ(Design.CostStat, Row.CostStat);
		// The amounts are compared without a tolerance, so the game's table has to hold the same
		// float value as the literal, such as 0.3f.
		EXPECT_EQ(Design.BenefitA, Row.BenefitA);
		EXPECT_EQ(Design.BenefitB, Row.BenefitB);
		EXPECT_EQ(Design.CostAmount, Row.CostAmount);
	}
}

// These positions are the numbers other tables use: slot 19 is Mano izquierda, element 3 is Fuego
// and resource 5 is Marcas. Reordering a list would silently change what those numbers mean.
TEST(KVCatalogue, NameTablesHoldTheStoredOrder)
{
	struct FNameTable
	{
		const char* Name;
		const TArray<FString>& Names;
		std::vector<const char16_t*> Expected;
	};
	const FNameTable Tables[] = {
		{"slots", GetSlotNames(),
			{u"Planta izquierda", u"Planta derecha", u"Pie izquierdo", u"Pie derecho", u"Rodilla izquierda",
				u"Rodilla derecha", u"Muslo izquierdo", u"Muslo derecho", u"Pelvis", u"Abdomen", u"Torso",
				u"Hombro izquierdo", u"Hombro derecho", u"Antebrazo izquierdo", u"Antebrazo derecho", u"Codo izquierdo",
				u"Codo derecho", u"Brazo izquierdo", u"Brazo derecho", u"Mano izquierda", u"Mano derecha", u"Cuello",
				u"Cabeza", u"Espalda estructural", u"Modulo dorsal"}},
		{"elements", GetElementNames(), {u"Tierra", u"Aire", u"Agua", u"Fuego", u"Luz", u"Sombra"}},
		{"families", GetFamilyNames(),
			{u"Destruccion", u"Defensa", u"Control", u"Transporte", u"Exploracion", u"Supervivencia"}},
		{"resources", GetResourceNames(),
			{u"Aleacion", u"Electronicos", u"Actuadores", u"Compuesto", u"Nucleos", u"Marcas"}},
	};
	for (const FNameTable& Table : Tables)
	{
		SCOPED_TRACE(Table.Name);
		// Fatal because the loop reads Expected at each index of the game's list. A wrong length
		// ends the whole test, so the tables after it are not compared in that run.
		ASSERT_EQ(Table.Names.Num(), static_cast<int32>(Table.Expected.size()));
		for (int32 Index = 0; Index < Table.Names.Num(); ++Index)
		{
			EXPECT_EQ(Utf8(Table.Names[Index]), Utf8(Table.Expected[static_cast<size_t>(Index)])) << "entry " << Index;
		}
	}
}

TEST(KVCatalogue, EnemyKindsAndElementTableMatchTheBalanceSheet)
{
	struct FEnemyRow
	{
		const char16_t* Name;
		float MaxHealth;
		// Index into the element names: 3 for the first enemy is Fuego, 2 for the fifth is Agua.
		int32 Element;
	};
	const FEnemyRow Enemies[] = {
		{u"Fusilero de rele", 60.0f, 3},
		{u"Vanguardia de choque", 90.0f, 0},
		{u"Hostigador de pasarela", 50.0f, 5},
		{u"Cerrador de paso", 100.0f, 0},
		{u"Partidor de corriente", 90.0f, 2},
		{u"Coloso de la Cuenca", 3200.0f, 0},
	};
	// The loop runs to the game's own count of kinds, so a new kind needs its row in Enemies at
	// the same index.
	for (int32 Kind = 0; Kind < EKVEnemyKind::Num; ++Kind)
	{
		SCOPED_TRACE(testing::Message() << "enemy kind " << Kind);
		EXPECT_EQ(Utf8(GetEnemyName(Kind)), Utf8(Enemies[Kind].Name));
		EXPECT_EQ(GetEnemyMaxHealth(Kind), Enemies[Kind].MaxHealth);
		EXPECT_EQ(GetEnemyElement(Kind), Enemies[Kind].Element);
	}

	// Rows are attackers and columns targets, both in the order of the element names. An advantage
	// one way is a drawback the other way: Tierra against Aire gives 1.05 and Aire against Tierra
	// 0.95. An element against itself is neutral, as are the pairs 0 and 5, 1 and 2, 3 and 4. Each
	// row holds two values of 1.05, two of 0.95 and two of 1.0, and an edit should keep that
	// balance.
	const float Effectiveness[6][6] = {
		{1.0f, 1.05f, 1.05f, 0.95f, 0.95f, 1.0f},
		{0.95f, 1.0f, 1.0f, 1.05f, 1.05f, 0.95f},
		{0.95f, 1.0f, 1.0f, 1.05f, 0.95f, 1.05f},
		{1.05f, 0.95f, 0.95f, 1.0f, 1.0f, 1.05f},
		{1.05f, 0.95f, 1.05f, 1.0f, 1.0f, 0.95f},
		{1.0f, 1.05f, 0.95f, 0.95f, 1.05f, 1.0f},
	};
	for (int32 Attacker = 0; Attacker < EKVElement::Num; ++Attacker)
	{
		for (int32 Target = 0; Target < EKVElement::Num; ++Target)
		{
			EXPECT_EQ(ElementMultiplier(Attacker, Target), Effectiveness[Attacker][Target])
				<< "attacker " << Attacker << ", target " << Target;
		}
	}
}

TEST(KVCatalogue, OnlyTheSixWeaponHandsHaveUpgradesAndEveryKitIsTheSame)
{
	// What a player pays on top of the base piece, in resource order. It equals the difference
	// between the two full costs: for the fan, {70, 52, 30, 18, 3, 550} minus {50, 40, 20, 10, 2,
	// 400}.
	const std::vector<int32> Kit = {20, 12, 10, 8, 1, 150};
	const TArray<FKVPieceDesign>& Designs = GetPieceDesigns();
	for (int32 Index = 0; Index < Designs.Num(); ++Index)
	{
		SCOPED_TRACE(testing::Message() << "design " << Index);
		// The base line and impact hands are 19 and 20, the special hands 25 to 28. The designs 34
		// to 39 are left out, which fixes that an upgrade has no further upgrade.
		const bool bUpgradable = Index == 19 || Index == 20 || (Index >= 25 && Index <= 28);
		const int32 Upgrade = FindUpgradeOf(Index);
		EXPECT_EQ(Upgrade != -1, bUpgradable);
		if (Upgrade != -1)
		{
			// Checks the link in both directions: FindUpgradeOf leads from 19 to 34, and design 34
			// must name 19 as its base. The slot check below then keeps an upgrade on the same
			// hand.
			EXPECT_EQ(Designs[Upgrade].BaseDesign, Index);
			EXPECT_EQ(ToVector(GetUpgradeCost(Upgrade)), Kit);
			EXPECT_EQ(Designs[Upgrade].Slot, Designs[Index].Slot);
		}
		// A tier 0 design is bought at its full cost and has no kit, and the answer for that is an
		// empty list, not six zeros.
		if (Designs[Index].Tier == 0)
		{
			EXPECT_TRUE(GetUpgradeCost(Index).IsEmpty());
		}
	}
}

// One row per lookup: the function, its inputs and the result it must give.
enum class ELookup
{
	EnemyMaxHealth,
	EnemyElement,
	EnemyName,
	ElementMultiplier,
	WeaponText,
	UpgradeCost,
	FindUpgradeOf,
	ZeroCost,
	MakeCost,
	ObjectiveLoot,
	GuardianLoot,
};

using FLookupResult = std::variant<float, int32, std::string, std::vector<int32>>;

// One case of the lookup test. The cases differ in argument count and result type, hence the
// vector of inputs and the variant for the result.
struct FLookupCase
{
	// Becomes the last part of the test's name, so it has to be unique in the list and use only
	// letters and digits, or GoogleTest will not accept it.
	const char* Name;
	ELookup Function;
	// Needs as many entries as RunLookup reads for the function, none for ZeroCost and six for
	// MakeCost; RunLookup does not check the length.
	std::vector<int32> Inputs;
	FLookupResult Expected;
};

// These texts have to stay above LookupCases, which joins them while it is being initialised;
// objects in one source file are initialised in the order of their definitions.
const std::string FanText = "Cobertura cercana; pierde alcance y dano si fallan perdigones";
const std::string LineText = "Precision a distancia; exige seguir un blanco";
const std::string AreaText = "Grupos alrededor de un impacto; lenta y bloqueada por cobertura";
const std::string ImpactText = "impacto fiable, sin utilidad adicional";
const std::string BrakeText = "abre una ventana para reposicionarte; menos dano, no detiene disparos";

// Enemy, element and weapon indices clamp to the nearest valid one: enemy kind 7 reads as 5 and
// gives 3200, and attacker 99 against target 3 reads as row 5, column 3, which is 0.95. Design
// indices do not clamp. For -1, or for 44, one past the last design, GetUpgradeCost gives an empty
// list and FindUpgradeOf gives -1, so a bad index cannot pass for a real design.
const FLookupCase LookupCases[] = {
	{"GuardianHealthForKindAboveRange", ELookup::EnemyMaxHealth, {7}, 3200.0f},
	{"RiflemanHealthForNegativeKind", ELookup::EnemyMaxHealth, {-1}, 60.0f},
	{"HarrierHealth", ELookup::EnemyMaxHealth, {2}, 50.0f},
	{"SplitterElementIsWater", ELookup::EnemyElement, {4}, 2},
	{"NegativeKindElementIsRiflemanFire", ELookup::EnemyElement, {-3}, 3},
	{"GuardianElementIsEarth", ELookup::EnemyElement, {99}, 0},
	{"GuardianNameForKindAboveRange", ELookup::EnemyName, {6}, std::string("Coloso de la Cuenca")},
	{"FireAttackingEarth", ELookup::ElementMultiplier, {3, 0}, 1.05f},
	{"EarthAttackingFire", ELookup::ElementMultiplier, {0, 3}, 0.95f},
	{"ElementsClampToEarthAndShadow", ELookup::ElementMultiplier, {-4, 99}, 1.0f},
	{"NegativeAttackerReadsAsEarth", ELookup::ElementMultiplier, {-4, 1}, 1.05f},
	{"AttackerAboveRangeReadsAsShadow", ELookup::ElementMultiplier, {99, 3}, 0.95f},
	{"FanWithBrake", ELookup::WeaponText, {1, 2}, FanText + " / " + BrakeText},
	{"WeaponIndicesClampLow", ELookup::WeaponText, {-5, -1}, LineText + " / " + ImpactText},
	{"WeaponIndicesClampHigh", ELookup::WeaponText, {9, 9}, AreaText + " / " + BrakeText},
	{"UpgradeCostOfLineT1", ELookup::UpgradeCost, {34}, std::vector<int32>{20, 12, 10, 8, 1, 150}},
	{"UpgradeCostOfBrakeT1", ELookup::UpgradeCost, {39}, std::vector<int32>{20, 12, 10, 8, 1, 150}},
	{"UpgradeCostOfBaseDesignIsEmpty", ELookup::UpgradeCost, {0}, std::vector<int32>{}},
	{"UpgradeCostOfNegativeDesignIsEmpty", ELookup::UpgradeCost, {-1}, std::vector<int32>{}},
	{"UpgradeCostPastTheCatalogueIsEmpty", ELookup::UpgradeCost, {44}, std::vector<int32>{}},
	{"UpgradeOfLineT0", ELookup::FindUpgradeOf, {19}, 34},
	{"UpgradeOfImpactT0", ELookup::FindUpgradeOf, {20}, 37},
	{"UpgradeOfAreaT0", ELookup::FindUpgradeOf, {26}, 36},
	{"UpgradeOfBrakeT0", ELookup::FindUpgradeOf, {28}, 39},
	{"NoUpgradeOfAnUpgrade", ELookup::FindUpgradeOf, {34}, -1},
	{"NoUpgradeOfABaseSole", ELookup::FindUpgradeOf, {0}, -1},
	{"NoUpgradeOfNegativeDesign", ELookup::FindUpgradeOf, {-1}, -1},
	{"NoUpgradePastTheCatalogue", ELookup::FindUpgradeOf, {44}, -1},
	{"ZeroCostIsSixZeros", ELookup::ZeroCost, {}, std::vector<int32>{0, 0, 0, 0, 0, 0}},
	{"MakeCostKeepsResourceOrder", ELookup::MakeCost, {1, 2, 3, 4, 5, 6}, std::vector<int32>{1, 2, 3, 4, 5, 6}},
	{"ObjectiveLootBundle", ELookup::ObjectiveLoot, {}, std::vector<int32>{20, 12, 10, 8, 0, 100}},
	{"GuardianLootBundle", ELookup::GuardianLoot, {}, std::vector<int32>{0, 0, 0, 0, 1, 150}},
};

// Converts each result to one of the variant's four types. The type matters as much as the value,
// because the comparison in the test also looks at which alternative is held.
FLookupResult RunLookup(const FLookupCase& Case)
{
	const std::vector<int32>& In = Case.Inputs;
	// There is no default branch, so a compiler that warns about unhandled enumerators can point
	// out a new ELookup value without a call here.
	switch (Case.Function)
	{
		case ELookup::EnemyMaxHealth:
			return GetEnemyMaxHealth(In[0]);
		case ELookup::EnemyElement:
			return GetEnemyElement(In[0]);
		case ELookup::EnemyName:
			return Utf8(GetEnemyName(In[0]));
		case ELookup::ElementMultiplier:
			return ElementMultiplier(In[0], In[1]);
		case ELookup::WeaponText:
			return Utf8(GetWeaponText(In[0], In[1]));
		case ELookup::UpgradeCost:
			return ToVector(GetUpgradeCost(In[0]));
		case ELookup::FindUpgradeOf:
			return FindUpgradeOf(In[0]);
		case ELookup::ZeroCost:
			return ToVector(ZeroCost());
		case ELookup::MakeCost:
			return ToVector(MakeCost(In[0], In[1], In[2], In[3], In[4], In[5]));
		// One objective bundle and one guardian bundle add up to {20, 12, 10, 8, 1, 250}, which
		// covers one upgrade kit. The single Nucleos it needs comes from the guardian's share.
		case ELookup::ObjectiveLoot:
			return ToVector(ObjectiveLoot());
		case ELookup::GuardianLoot:
			return ToVector(GuardianLoot());
	}
	// Reached only by a value outside the enumerators. The result then holds a float 0, which
	// matches none of the expected values listed above.
	return FLookupResult();
}

using FKVCatalogueLookup = testing::TestWithParam<FLookupCase>;

// Variants are equal only when they hold the same alternative with an equal value, so an int32 3
// would not match an expected 3.0f. Floats are compared exactly.
TEST_P(FKVCatalogueLookup, ClampsItsIndexAndGivesTheTableValue)
{
	EXPECT_EQ(RunLookup(GetParam()), GetParam().Expected);
}

// Names each test after its case, so a failure shows the case's own name in place of a bare index.
INSTANTIATE_TEST_SUITE_P(Table, FKVCatalogueLookup, testing::ValuesIn(LookupCases),
	[](const testing::TestParamInfo<FLookupCase>& Info) { return std::string(Info.param.Name); });

} // namespace
