/*
 * Turns constant tables into the catalogue of pieces, mods, names, enemies, elements and costs
 * that callers look up by integer index. The piece and mod lists are built once, on first use, and
 * then handed out as constant references. A row's position is its identity, so reordering a table
 * changes what a stored index means. The piece list is joined from four blocks in a fixed order:
 * base, special, upgraded and foot designs. Enemy, element and weapon lookups clamp a bad index,
 * while the upgrade lookups answer it with an empty cost or INDEX_NONE.
 */
#include "Korvanthel/Data/KVCatalogue.h"

#include "Core/MathUtility.h"

#include <iterator>

namespace
{
// The name tables, in stored-index order.
constexpr const TCHAR* SlotNameTexts[EKVBodySlot::Num] = {
	TEXT("Planta izquierda"),
	TEXT("Planta derecha"),
	TEXT("Pie izquierdo"),
	TEXT("Pie derecho"),
	TEXT("Rodilla izquierda"),
	TEXT("Rodilla derecha"),
	TEXT("Muslo izquierdo"),
	TEXT("Muslo derecho"),
	TEXT("Pelvis"),
	TEXT("Abdomen"),
	TEXT("Torso"),
	TEXT("Hombro izquierdo"),
	TEXT("Hombro derecho"),
	TEXT("Antebrazo izquierdo"),
	TEXT("Antebrazo derecho"),
	TEXT("Codo izquierdo"),
	TEXT("Codo derecho"),
	TEXT("Brazo izquierdo"),
	TEXT("Brazo derecho"),
	TEXT("Mano izquierda"),
	TEXT("Mano derecha"),
	TEXT("Cuello"),
	TEXT("Cabeza"),
	TEXT("Espalda estructural"),
	TEXT("Modulo dorsal"),
};

// The same order gives the rows and columns of ElementEffectiveness, so the two tables have to
// change together.
constexpr const TCHAR* ElementNameTexts[EKVElement::Num] = {
	TEXT("Tierra"),
	TEXT("Aire"),
	TEXT("Agua"),
	TEXT("Fuego"),
	TEXT("Luz"),
	TEXT("Sombra"),
};

constexpr const TCHAR* FamilyNameTexts[EKVObjectiveFamily::Num] = {
	TEXT("Destruccion"),
	TEXT("Defensa"),
	TEXT("Control"),
	TEXT("Transporte"),
	TEXT("Exploracion"),
	TEXT("Supervivencia"),
};

// Every cost and loot array follows this order: in {5, 3, 3, 2, 0, 25} the 5 is Aleacion and the
// 25 is Marcas.
constexpr const TCHAR* ResourceNameTexts[EKVResource::Num] = {
	TEXT("Aleacion"),
	TEXT("Electronicos"),
	TEXT("Actuadores"),
	TEXT("Compuesto"),
	TEXT("Nucleos"),
	TEXT("Marcas"),
};

struct FEnemyKindRow
{
	const TCHAR* Name;
	float MaxHealth;
	// Index into the element tables, usable directly in ElementMultiplier.
	int32 Element;
};

// The last row also answers for any kind above the range, because ClampEnemyKind stops there.
constexpr FEnemyKindRow EnemyKindRows[EKVEnemyKind::Num] = {
	{TEXT("Fusilero de rele"), 60.0f, EKVElement::Fire},
	{TEXT("Vanguardia de choque"), 90.0f, EKVElement::Earth},
	{TEXT("Hostigador de pasarela"), 50.0f, EKVElement::Shadow},
	{TEXT("Cerrador de paso"), 100.0f, EKVElement::Earth},
	{TEXT("Partidor de corriente"), 90.0f, EKVElement::Water},
	{TEXT("Coloso de la Cuenca"), 3200.0f, EKVElement::Earth},
};

// Rows: attacker element; columns: target element.
constexpr float ElementEffectiveness[EKVElement::Num][EKVElement::Num] = {
	{1.0f, 1.05f, 1.05f, 0.95f, 0.95f, 1.0f},
	{0.95f, 1.0f, 1.0f, 1.05f, 1.05f, 0.95f},
	{0.95f, 1.0f, 1.0f, 1.05f, 0.95f, 1.05f},
	{1.05f, 0.95f, 0.95f, 1.0f, 1.0f, 1.05f},
	{1.05f, 0.95f, 1.05f, 1.0f, 1.0f, 0.95f},
	{1.0f, 1.05f, 0.95f, 0.95f, 1.05f, 1.0f},
};

constexpr const TCHAR* GeometryTexts[EKVWeaponGeometry::Num] = {
	TEXT("Precision a distancia; exige seguir un blanco"),
	TEXT("Cobertura cercana; pierde alcance y dano si fallan perdigones"),
	TEXT("Grupos alrededor de un impacto; lenta y bloqueada por cobertura"),
};

constexpr const TCHAR* BehaviorTexts[EKVWeaponBehavior::Num] = {
	TEXT("impacto fiable, sin utilidad adicional"),
	TEXT("alinea dos enemigos; menos dano individual y mas calor"),
	TEXT("abre una ventana para reposicionarte; menos dano, no detiene disparos"),
};

// Base designs: one per slot, all with the same fabrication order.
constexpr int32 BaseDesignCost[EKVResource::Num] = {5, 3, 3, 2, 0, 25};
// Five minutes; the special designs take between 600 and 1800 seconds.
constexpr double BaseDesignBuildSeconds = 300.0;

// The special designs appended after the base ones (EKVPieceDesign::FirstSpecial onwards).
struct FSpecialPieceRow
{
	const TCHAR* Id;
	const TCHAR* Name;
	int32 Slot;
	int32 Family;
	int32 Cost[EKVResource::Num];
	double BuildSeconds;
	int32 Geometry;
	int32 Behavior;
};

// Zero is also a valid index in both weapon text tables, so GetWeaponText returns a text for a
// torso too. Whether a piece is a weapon has to be told from its slot.
constexpr int32 NotAWeapon = 0; // the geometry and behaviour of every piece but the hands
constexpr int32 Destruction = EKVObjectiveFamily::Destruction;
constexpr int32 Defense = EKVObjectiveFamily::Defense;
constexpr int32 Control = EKVObjectiveFamily::Control;
constexpr int32 Transport = EKVObjectiveFamily::Transport;
constexpr int32 Exploration = EKVObjectiveFamily::Exploration;
constexpr int32 Survival = EKVObjectiveFamily::Survival;

constexpr FSpecialPieceRow SpecialPieceRows[] = {
	{TEXT("P1-HAND-L-FAN"), TEXT("Abanico T0"), EKVBodySlot::HandLeft, Destruction, {50, 40, 20, 10, 2, 400}, 600.0,
		EKVWeaponGeometry::Fan, EKVWeaponBehavior::Impact},
	{TEXT("P1-HAND-L-AREA"), TEXT("Area T0"), EKVBodySlot::HandLeft, Destruction, {50, 40, 20, 10, 2, 400}, 600.0,
		EKVWeaponGeometry::Area, EKVWeaponBehavior::Impact},
	{TEXT("P1-HAND-R-PIERCE"), TEXT("Perforacion T0"), EKVBodySlot::HandRight, Destruction, {50, 40, 20, 10, 2, 400},
		600.0, EKVWeaponGeometry::Line, EKVWeaponBehavior::Pierce},
	{TEXT("P1-HAND-R-BRAKE"), TEXT("Frenado T0"), EKVBodySlot::HandRight, Control, {50, 40, 20, 10, 2, 400}, 600.0,
		EKVWeaponGeometry::Line, EKVWeaponBehavior::Brake},
	{TEXT("P1-THIGH-L-RUN"), TEXT("Muslo corredor I"), EKVBodySlot::ThighLeft, Transport, {20, 6, 15, 4, 0, 100}, 600.0,
		NotAWeapon, NotAWeapon},
	{TEXT("P1-THIGH-R-RUN"), TEXT("Muslo corredor D"), EKVBodySlot::ThighRight, Transport, {20, 6, 15, 4, 0, 100},
		600.0, NotAWeapon, NotAWeapon},
	{TEXT("P1-TORSO-GUARD"), TEXT("Torso Guardia"), EKVBodySlot::Torso, Defense, {80, 20, 30, 20, 2, 600}, 1800.0,
		NotAWeapon, NotAWeapon},
	{TEXT("P1-HEAD-ACQUIRE"), TEXT("Cabeza Adquisicion"), EKVBodySlot::Head, Exploration, {10, 30, 5, 8, 1, 250},
		1200.0, NotAWeapon, NotAWeapon},
	{TEXT("P1-PACK-COOL"), TEXT("Modulo Radiador"), EKVBodySlot::DorsalModule, Survival, {25, 20, 10, 20, 2, 500},
		1800.0, NotAWeapon, NotAWeapon},
};
// The nine rows must fill the indices from FirstSpecial up to FirstUpgrade. Adding a row without
// moving the constants stops the build here instead of shifting each later design by one.
static_assert(
	EKVPieceDesign::FirstSpecial + static_cast<int32>(std::size(SpecialPieceRows)) == EKVPieceDesign::FirstUpgrade);

// Upgraded designs (EKVPieceDesign::FirstUpgrade onwards): each copies its source and adds the upgrade kit to the
// source's cost.
constexpr int32 UpgradeSourceDesigns[] = {EKVBodySlot::HandLeft, EKVPieceDesign::HandLeftFan,
	EKVPieceDesign::HandLeftArea, EKVBodySlot::HandRight, EKVPieceDesign::HandRightPierce,
	EKVPieceDesign::HandRightBrake};
// Six sources give six upgrades, in the order of the table above. The base hands are listed by
// slot because a base design's index equals its slot.
static_assert(EKVPieceDesign::FirstUpgrade + static_cast<int32>(std::size(UpgradeSourceDesigns))
	== EKVPieceDesign::FirstFootVariant);
// Added to the source's cost for each resource: the base left hand goes from {5, 3, 3, 2, 0, 25}
// to {25, 15, 13, 10, 1, 175}.
constexpr int32 UpgradeKitCost[EKVResource::Num] = {20, 12, 10, 8, 1, 150};
// Replaces the source's build time and is not added to it.
constexpr double UpgradeBuildSeconds = 1800.0;

// Foot variants (EKVPieceDesign::FirstFootVariant onwards), each built for the left foot and then for the right foot.
struct FFootVariantRow
{
	// Starts at 1, because 0 is what AddPieceDesign stores for a piece that is no foot variant.
	int32 Variant;
	const TCHAR* Word;     // goes between "Pie" and the side letter of the name
	const TCHAR* IdSuffix; // last part of the id
	int32 Family;
	int32 Cost[EKVResource::Num];
};

constexpr FFootVariantRow FootVariantRows[] = {
	{1, TEXT("agil"), TEXT("AGILE"), Transport, {15, 5, 12, 4, 0, 75}},
	{2, TEXT("de salto"), TEXT("JUMP"), Exploration, {12, 10, 8, 6, 0, 75}},
};
constexpr double FootBuildSeconds = 600.0;

struct FFootSide
{
	int32 Slot;
	const TCHAR* IdLetter;
	const TCHAR* NameLetter;
};

constexpr FFootSide FootSides[] = {
	{EKVBodySlot::FootLeft, TEXT("L"), TEXT("I")},
	{EKVBodySlot::FootRight, TEXT("R"), TEXT("D")},
};
// Two variants on two sides make four designs, which must end exactly at Num.
static_assert(EKVPieceDesign::FirstFootVariant + static_cast<int32>(std::size(FootVariantRows) * std::size(FootSides))
	== EKVPieceDesign::Num);

struct FModRow
{
	const TCHAR* Id;
	const TCHAR* Name;
	int32 AllowedSlots[2]; // one or two slots; an unused second entry is NoSlot
	int32 BenefitStatA;
	int32 BenefitStatB;
	// CostAmount is written as a positive number like the benefits; only the column tells a loss
	// from a gain.
	int32 CostStat;
	float BenefitA;
	float BenefitB;
	float CostAmount;
};

constexpr int32 NoSlot = INDEX_NONE;
// Marks the four MOD-S rows, which change no stat and carry zero amounts.
constexpr int32 NoStat = INDEX_NONE;

// Columns: id, name, allowed slots, benefit stats A and B, cost stat, benefit amounts A and B, cost amount.
constexpr FModRow ModRows[EKVModKind::Num] = {
	{TEXT("MOD-C-V5-SOLE-01"), TEXT("Apoyo de avance"), {EKVBodySlot::SoleLeft, EKVBodySlot::SoleRight},
		EKVMechStat::Braking, EKVMechStat::Acceleration, EKVMechStat::DashDistance, 0.3f, 0.3f, 0.16f},
	{TEXT("MOD-C-V5-FOOT-01"), TEXT("Impulso corto"), {EKVBodySlot::FootLeft, EKVBodySlot::FootRight},
		EKVMechStat::Jump, EKVMechStat::DashDistance, EKVMechStat::DashRecoveryRate, 0.2f, 0.3f, 0.15f},
	{TEXT("MOD-C-V5-THIGH-01"), TEXT("Marcha ligera"), {EKVBodySlot::ThighLeft, EKVBodySlot::ThighRight},
		EKVMechStat::Speed, EKVMechStat::Acceleration, EKVMechStat::Health, 0.2f, 0.25f, 0.18f},
	{TEXT("MOD-C-V5-PELVIS-01"), TEXT("Centro firme"), {EKVBodySlot::Pelvis, NoSlot}, EKVMechStat::Stability,
		EKVMechStat::Braking, EKVMechStat::Speed, 0.25f, 0.25f, 0.25f},
	{TEXT("MOD-C-V5-TORSO-01"), TEXT("Nucleo reforzado"), {EKVBodySlot::Torso, NoSlot}, EKVMechStat::Health,
		EKVMechStat::Stability, EKVMechStat::Acceleration, 0.2f, 0.2f, 0.2f},
	{TEXT("MOD-C-V5-HAND-01"), TEXT("Ciclo contenido"), {EKVBodySlot::HandLeft, EKVBodySlot::HandRight},
		EKVMechStat::ProjectileSpeed, EKVMechStat::Dissipation, EKVMechStat::Damage, 0.2f, 0.4f, 0.12f},
	{TEXT("MOD-C-V5-HEAD-01"), TEXT("Adquisicion extendida"), {EKVBodySlot::Head, NoSlot}, EKVMechStat::LockRange,
		EKVMechStat::AcquisitionRate, EKVMechStat::Health, 0.2f, 0.2f, 0.25f},
	{TEXT("MOD-C-V5-PACK-01"), TEXT("Radiador amplio"), {EKVBodySlot::DorsalModule, NoSlot}, EKVMechStat::HeatCapacity,
		EKVMechStat::Dissipation, EKVMechStat::Speed, 0.2f, 0.2f, 0.15f},
	{TEXT("MOD-S-V5-KNEE-01"), TEXT("Junta termica"), {EKVBodySlot::KneeLeft, EKVBodySlot::KneeRight}, NoStat, NoStat,
		NoStat, 0.0f, 0.0f, 0.0f},
	{TEXT("MOD-S-V5-ELBOW-01"), TEXT("Articulacion antiescarcha"), {EKVBodySlot::ElbowLeft, EKVBodySlot::ElbowRight},
		NoStat, NoStat, NoStat, 0.0f, 0.0f, 0.0f},
	{TEXT("MOD-S-V5-NECK-01"), TEXT("Enlace protegido"), {EKVBodySlot::Neck, NoSlot}, NoStat, NoStat, NoStat, 0.0f,
		0.0f, 0.0f},
	{TEXT("MOD-S-V5-BACK-01"), TEXT("Aterrizaje amortiguado"), {EKVBodySlot::StructuralBack, NoSlot}, NoStat, NoStat,
		NoStat, 0.0f, 0.0f, 0.0f},
};

// Objective loot holds no Nucleos, while the guardian table below gives one of them and, apart
// from Marcas, nothing else.
constexpr int32 ObjectiveLootAmounts[EKVResource::Num] = {20, 12, 10, 8, 0, 100};
constexpr int32 GuardianLootAmounts[EKVResource::Num] = {0, 0, 0, 0, 1, 150};

// Takes the array by reference, so its length is part of the type and a table with another number
// of resources does not compile.
TArray<int32> CostFromAmounts(const int32 (&Amounts)[EKVResource::Num])
{
	return TArray<int32>(Amounts, EKVResource::Num);
}

// Reads Count entries without a check, so Count must be the length of the table passed in.
TArray<FString> NamesFromTexts(const TCHAR* const* Texts, int32 Count)
{
	TArray<FString> Names;
	Names.Reserve(Count);
	for (int32 Index = 0; Index < Count; ++Index)
	{
		Names.Add(FString(Texts[Index]));
	}
	return Names;
}

void AddPieceDesign(TArray<FKVPieceDesign>& Designs, const FSpecialPieceRow& Row)
{
	FKVPieceDesign& Design = Designs.AddDefaulted_GetRef();
	Design.Id = Row.Id;
	Design.Name = Row.Name;
	Design.Slot = Row.Slot;
	Design.Family = Row.Family;
	Design.Cost = CostFromAmounts(Row.Cost);
	Design.BuildSeconds = Row.BuildSeconds;
	Design.Geometry = Row.Geometry;
	Design.Behavior = Row.Behavior;
	Design.Tier = 0;
	// No source design, so GetUpgradeCost returns an empty array for these pieces.
	Design.BaseDesign = INDEX_NONE;
	Design.Variant = 0;
}

// Appends the four blocks in the order the EKVPieceDesign constants expect. Later blocks also
// depend on earlier ones, since each upgrade copies a base or special design already in the list.
TArray<FKVPieceDesign> BuildPieceDesigns()
{
	TArray<FKVPieceDesign> Designs;
	Designs.Reserve(EKVPieceDesign::Num);

	for (int32 Slot = 0; Slot < EKVBodySlot::Num; ++Slot)
	{
		FKVPieceDesign& Design = Designs.AddDefaulted_GetRef();
		// Ids count from 1 and slots from 0, so slot 0 becomes P1-T0-SL01.
		Design.Id = FString::Printf(TEXT("P1-T0-SL%02d"), Slot + 1);
		Design.Name = FString(SlotNameTexts[Slot]) + TEXT(" T0");
		Design.Slot = Slot;
		// Family, Geometry, Behavior, Tier, BaseDesign and Variant are not set in this block, so
		// base designs depend on the defaults of FKVPieceDesign.
		Design.Cost = CostFromAmounts(BaseDesignCost);
		Design.BuildSeconds = BaseDesignBuildSeconds;
	}
	// The base hands are named after their weapon, not after the slot.
	Designs[EKVBodySlot::HandLeft].Name = TEXT("Linea T0");
	Designs[EKVBodySlot::HandRight].Name = TEXT("Impacto T0");

	for (const FSpecialPieceRow& Row : SpecialPieceRows)
	{
		AddPieceDesign(Designs, Row);
	}

	// Runs after the base hands were renamed, so the copied name is "Linea T0" and turns into
	// "Linea T1". Before the renaming the upgrade would carry the slot's name.
	for (const int32 Source : UpgradeSourceDesigns)
	{
		// A copy and not a reference: the source must keep its own cost, and Designs grows at the
		// end of the loop body.
		FKVPieceDesign Upgrade = Designs[Source];
		// The suffix is appended and nothing in the id is replaced, so an upgraded base hand has
		// both T0 and T1 in its id. Only the name has its T0 exchanged.
		Upgrade.Id += TEXT("-T1");
		Upgrade.Name.ReplaceInline(TEXT("T0"), TEXT("T1"), ESearchCase::IgnoreCase);
		Upgrade.Tier = 1;
		// The link that GetUpgradeCost and FindUpgradeOf follow; it is an index into this same
		// list.
		Upgrade.BaseDesign = Source;
		Upgrade.BuildSeconds = UpgradeBuildSeconds;
		for (int32 Resource = 0; Resource < EKVResource::Num; ++Resource)
		{
			Upgrade.Cost[Resource] += UpgradeKitCost[Resource];
		}
		Designs.Add(std::move(Upgrade));
	}

	// Variant outside, side inside: agile left, agile right, jump left, jump right. The first is
	// P3-FOOT-L-AGILE, named "Pie agil I".
	for (const FFootVariantRow& Variant : FootVariantRows)
	{
		for (const FFootSide& Side : FootSides)
		{
			FKVPieceDesign& Design = Designs.AddDefaulted_GetRef();
			Design.Id = FString::Printf(TEXT("P3-FOOT-%s-%s"), Side.IdLetter, Variant.IdSuffix);
			Design.Name = FString::Printf(TEXT("Pie %s %s"), Variant.Word, Side.NameLetter);
			Design.Slot = Side.Slot;
			Design.Family = Variant.Family;
			Design.Variant = Variant.Variant;
			Design.Cost = CostFromAmounts(Variant.Cost);
			Design.BuildSeconds = FootBuildSeconds;
		}
	}
	return Designs;
}

TArray<FKVModDesign> BuildModDesigns()
{
	TArray<FKVModDesign> Designs;
	Designs.Reserve(EKVModKind::Num);
	for (const FModRow& Row : ModRows)
	{
		FKVModDesign& Design = Designs.AddDefaulted_GetRef();
		Design.Id = Row.Id;
		Design.Name = Row.Name;
		for (const int32 Slot : Row.AllowedSlots)
		{
			// Leaves the filler out, so Pelvis mods list one slot and Sole mods two, and readers
			// of AllowedSlots do not meet INDEX_NONE.
			if (Slot != NoSlot)
			{
				Design.AllowedSlots.Add(Slot);
			}
		}
		// For the MOD-S rows the three stats stay INDEX_NONE, so they must be tested before they
		// are used as an index.
		Design.BenefitStatA = Row.BenefitStatA;
		Design.BenefitStatB = Row.BenefitStatB;
		Design.CostStat = Row.CostStat;
		Design.BenefitA = Row.BenefitA;
		Design.BenefitB = Row.BenefitB;
		Design.CostAmount = Row.CostAmount;
	}
	return Designs;
}

// Keeps a damaged or outdated kind inside the table: -1 reads the first row, and a value past the
// end reads the last.
int32 ClampEnemyKind(int32 Kind)
{
	return FMath::Clamp(Kind, 0, EKVEnemyKind::Num - 1);
}

int32 ClampElement(int32 Element)
{
	return FMath::Clamp(Element, 0, EKVElement::Num - 1);
}
} // namespace

// The local static is built on the first call and lives until the program ends, so the reference
// may be kept. C++ makes its initialization thread-safe. The other list getters work the same way.
const TArray<FKVPieceDesign>& GetPieceDesigns()
{
	static const TArray<FKVPieceDesign> Designs = BuildPieceDesigns();
	return Designs;
}

const TArray<FKVModDesign>& GetModDesigns()
{
	static const TArray<FKVModDesign> Designs = BuildModDesigns();
	return Designs;
}

const TArray<FString>& GetSlotNames()
{
	static const TArray<FString> Names = NamesFromTexts(SlotNameTexts, EKVBodySlot::Num);
	return Names;
}

const TArray<FString>& GetElementNames()
{
	static const TArray<FString> Names = NamesFromTexts(ElementNameTexts, EKVElement::Num);
	return Names;
}

const TArray<FString>& GetFamilyNames()
{
	static const TArray<FString> Names = NamesFromTexts(FamilyNameTexts, EKVObjectiveFamily::Num);
	return Names;
}

const TArray<FString>& GetResourceNames()
{
	static const TArray<FString> Names = NamesFromTexts(ResourceNameTexts, EKVResource::Num);
	return Names;
}

// An unknown high kind therefore gets the last row's 3200 and not zero, while a negative one gets
// 60.
float GetEnemyMaxHealth(int32 Kind)
{
	return EnemyKindRows[ClampEnemyKind(Kind)].MaxHealth;
}

int32 GetEnemyElement(int32 Kind)
{
	return EnemyKindRows[ClampEnemyKind(Kind)].Element;
}

FString GetEnemyName(int32 Kind)
{
	return FString(EnemyKindRows[ClampEnemyKind(Kind)].Name);
}

// The attacker picks the row, so the order of the arguments matters: Fire against Earth gives
// 1.05, Earth against Fire 0.95. Values outside the range are clamped to the first or last
// element.
float ElementMultiplier(int32 AttackerElement, int32 TargetElement)
{
	return ElementEffectiveness[ClampElement(AttackerElement)][ClampElement(TargetElement)];
}

FString GetWeaponText(int32 Geometry, int32 Behavior)
{
	const int32 GeometryIndex = FMath::Clamp(Geometry, 0, EKVWeaponGeometry::Num - 1);
	const int32 BehaviorIndex = FMath::Clamp(Behavior, 0, EKVWeaponBehavior::Num - 1);
	return FString(GeometryTexts[GeometryIndex]) + TEXT(" / ") + BehaviorTexts[BehaviorIndex];
}

// Six zeros and not an empty array, so code that walks all the resources can index it;
// GetUpgradeCost uses an empty array for "no upgrade".
TArray<int32> ZeroCost()
{
	return MakeCost(0, 0, 0, 0, 0, 0);
}

static_assert(EKVResource::Num == 6, "MakeCost takes one amount per resource");

// The parameters follow the order of ResourceNameTexts. All six are plain integers, so the
// compiler does not notice two swapped amounts.
TArray<int32> MakeCost(int32 Alloy, int32 Electronics, int32 Actuators, int32 Composite, int32 Cores, int32 Marks)
{
	return TArray<int32>{Alloy, Electronics, Actuators, Composite, Cores, Marks};
}

TArray<int32> ObjectiveLoot()
{
	return CostFromAmounts(ObjectiveLootAmounts);
}

TArray<int32> GuardianLoot()
{
	return CostFromAmounts(GuardianLootAmounts);
}

// Recovers the kit by subtracting the source's cost from the upgrade's, so the player's existing
// piece is not charged again. For the upgraded fan hand, Marcas give 550 - 400 = 150. A bad index
// or a design without a source returns an empty array, which callers must test before indexing.
TArray<int32> GetUpgradeCost(int32 Design)
{
	const TArray<FKVPieceDesign>& Designs = GetPieceDesigns();
	// The first test guards the second, which already reads Designs[Design].
	if (!Designs.IsValidIndex(Design) || !Designs.IsValidIndex(Designs[Design].BaseDesign))
	{
		return TArray<int32>();
	}
	const TArray<int32>& Cost = Designs[Design].Cost;
	const TArray<int32>& BaseCost = Designs[Designs[Design].BaseDesign].Cost;
	TArray<int32> Kit;
	Kit.Reserve(EKVResource::Num);
	for (int32 Resource = 0; Resource < EKVResource::Num; ++Resource)
	{
		Kit.Add(Cost[Resource] - BaseCost[Resource]);
	}
	return Kit;
}

// Searches for the tier 1 design whose BaseDesign is the given one. For the base left hand, the
// first source in the table, that is the design at FirstUpgrade. An upgrade has none of its own,
// because no source in the table is itself upgraded, so it gives INDEX_NONE.
int32 FindUpgradeOf(int32 Design)
{
	const TArray<FKVPieceDesign>& Designs = GetPieceDesigns();
	if (!Designs.IsValidIndex(Design))
	{
		return INDEX_NONE;
	}
	for (int32 Index = 0; Index < Designs.Num(); ++Index)
	{
		if (Designs[Index].BaseDesign == Design && Designs[Index].Tier == 1)
		{
			return Index;
		}
	}
	return INDEX_NONE;
}
