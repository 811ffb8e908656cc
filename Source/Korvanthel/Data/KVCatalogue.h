#pragma once

// The game's fixed vocabulary: piece and mod designs, body slots, elements, objective families, resources and
// enemy kinds. Saves store indices into these tables, so their order and contents are part of the save format.
// Index sets are plain int32 values named EKV...; the tables are immutable statics built on first use.

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/String.h"

namespace EKVBodySlot
{
constexpr int32 SoleLeft = 0;
constexpr int32 SoleRight = 1;
constexpr int32 FootLeft = 2;
constexpr int32 FootRight = 3;
constexpr int32 KneeLeft = 4;
constexpr int32 KneeRight = 5;
constexpr int32 ThighLeft = 6;
constexpr int32 ThighRight = 7;
constexpr int32 Pelvis = 8;
constexpr int32 Abdomen = 9;
constexpr int32 Torso = 10;
constexpr int32 ShoulderLeft = 11;
constexpr int32 ShoulderRight = 12;
constexpr int32 ForearmLeft = 13;
constexpr int32 ForearmRight = 14;
constexpr int32 ElbowLeft = 15;
constexpr int32 ElbowRight = 16;
constexpr int32 ArmLeft = 17;
constexpr int32 ArmRight = 18;
constexpr int32 HandLeft = 19;  // carries the weapon geometry
constexpr int32 HandRight = 20; // carries the weapon behaviour
constexpr int32 Neck = 21;
constexpr int32 Head = 22;
constexpr int32 StructuralBack = 23;
constexpr int32 DorsalModule = 24;
constexpr int32 Num = 25;
} // namespace EKVBodySlot

namespace EKVElement
{
constexpr int32 Earth = 0;  // "Tierra"
constexpr int32 Air = 1;    // "Aire"
constexpr int32 Water = 2;  // "Agua"
constexpr int32 Fire = 3;   // "Fuego"
constexpr int32 Light = 4;  // "Luz"
constexpr int32 Shadow = 5; // "Sombra"
constexpr int32 Num = 6;
} // namespace EKVElement

namespace EKVObjectiveFamily
{
constexpr int32 Destruction = 0; // "Destruccion"
constexpr int32 Defense = 1;     // "Defensa"
constexpr int32 Control = 2;     // "Control"
constexpr int32 Transport = 3;   // "Transporte"
constexpr int32 Exploration = 4; // "Exploracion"
constexpr int32 Survival = 5;    // "Supervivencia"
constexpr int32 Num = 6;
} // namespace EKVObjectiveFamily

// Positions in every resource array (amounts, costs, loot).
namespace EKVResource
{
constexpr int32 Alloy = 0;       // "Aleacion"
constexpr int32 Electronics = 1; // "Electronicos"
constexpr int32 Actuators = 2;   // "Actuadores"
constexpr int32 Composite = 3;   // "Compuesto"
constexpr int32 Cores = 4;       // "Nucleos"
constexpr int32 Marks = 5;       // "Marcas"
constexpr int32 Num = 6;
} // namespace EKVResource

namespace EKVEnemyKind
{
constexpr int32 RelayRifleman = 0;   // "Fusilero de rele"
constexpr int32 ShockVanguard = 1;   // "Vanguardia de choque"
constexpr int32 CatwalkHarrier = 2;  // "Hostigador de pasarela"
constexpr int32 PassCloser = 3;      // "Cerrador de paso"
constexpr int32 CurrentSplitter = 4; // "Partidor de corriente"
constexpr int32 Guardian = 5;        // "Coloso de la Cuenca"
constexpr int32 Num = 6;
} // namespace EKVEnemyKind

// Left-hand weapon geometry.
namespace EKVWeaponGeometry
{
constexpr int32 Line = 0; // "Linea"
constexpr int32 Fan = 1;  // "Abanico"
constexpr int32 Area = 2; // "Area"
constexpr int32 Num = 3;
} // namespace EKVWeaponGeometry

// Right-hand weapon behaviour.
namespace EKVWeaponBehavior
{
constexpr int32 Impact = 0; // "Impacto"
constexpr int32 Pierce = 1; // "Perforacion"
constexpr int32 Brake = 2;  // "Frenado"
constexpr int32 Num = 3;
} // namespace EKVWeaponBehavior

// The fourteen mech stats, by the index the mod designs and the stat record use.
namespace EKVMechStat
{
constexpr int32 Health = 0;           // "Salud"
constexpr int32 Speed = 1;            // "Velocidad"
constexpr int32 Acceleration = 2;     // "Aceleracion"
constexpr int32 Braking = 3;          // "Frenado"
constexpr int32 Jump = 4;             // "Salto"
constexpr int32 DashDistance = 5;     // "Distancia dash"
constexpr int32 DashRecoveryRate = 6; // "Tasa recuperacion dash"
constexpr int32 Stability = 7;        // "Estabilidad"
constexpr int32 Damage = 8;           // "Dano"
constexpr int32 ProjectileSpeed = 9;  // "Velocidad proyectil"
constexpr int32 Dissipation = 10;     // "Disipacion"
constexpr int32 HeatCapacity = 11;    // "Capacidad calor"
constexpr int32 LockRange = 12;       // "Alcance fijacion"
constexpr int32 AcquisitionRate = 13; // "Tasa adquisicion"
constexpr int32 Num = 14;
} // namespace EKVMechStat

// Mod kinds 0..7 change stats; 8..11 each give one protection (protection index = kind - FirstProtection). The kind
// is the mod design's index in GetModDesigns().
namespace EKVModKind
{
constexpr int32 FirstProtection = 8;
constexpr int32 NumProtections = 4;
constexpr int32 Num = 12;
} // namespace EKVModKind

// The piece designs by stored index. The base design of each body slot sits at the slot's own index; the special
// designs follow, then the upgraded designs (each names the design it upgrades), then the foot variants.
namespace EKVPieceDesign
{
constexpr int32 FirstSpecial = EKVBodySlot::Num; // below it: the base designs, one per slot, granted to every profile
constexpr int32 HandLeftFan = 25;                // "Abanico T0"
constexpr int32 HandLeftArea = 26;               // "Area T0"
constexpr int32 HandRightPierce = 27;            // "Perforacion T0"
constexpr int32 HandRightBrake = 28;             // "Frenado T0"
constexpr int32 ThighLeftRunner = 29;            // "Muslo corredor I"
constexpr int32 ThighRightRunner = 30;           // "Muslo corredor D"
constexpr int32 TorsoGuard = 31;                 // "Torso Guardia"
constexpr int32 HeadAcquisition = 32;            // "Cabeza Adquisicion"
constexpr int32 PackRadiator = 33;               // "Modulo Radiador"
constexpr int32 FirstUpgrade = 34;               // from here on: tier-1 designs
constexpr int32 HandLeftLineUpgrade = 34;        // "Linea T1", upgrades the base left hand
constexpr int32 HandLeftFanUpgrade = 35;         // "Abanico T1"
constexpr int32 HandLeftAreaUpgrade = 36;        // "Area T1"
constexpr int32 HandRightImpactUpgrade = 37;     // "Impacto T1", upgrades the base right hand
constexpr int32 HandRightPierceUpgrade = 38;     // "Perforacion T1"
constexpr int32 HandRightBrakeUpgrade = 39;      // "Frenado T1"
constexpr int32 FirstFootVariant = 40;           // from here on: the foot variants, left then right
constexpr int32 FootLeftAgile = 40;              // "Pie agil I"
constexpr int32 FootRightAgile = 41;             // "Pie agil D"
constexpr int32 FootLeftJump = 42;               // "Pie de salto I"
constexpr int32 FootRightJump = 43;              // "Pie de salto D"
constexpr int32 Num = 44;
} // namespace EKVPieceDesign

static_assert(EKVPieceDesign::HandLeftFan == EKVPieceDesign::FirstSpecial, "the special designs follow the base ones");

// One piece design; the index in GetPieceDesigns() is the stored design index.
struct FKVPieceDesign
{
	FString Id;                // stable text id
	FString Name;              // Spanish display name
	int32 Slot = 0;            // body slot the design fits (EKVBodySlot)
	int32 Family = INDEX_NONE; // objective family whose completion unlocks the recipe; INDEX_NONE for the base designs
	int32 Geometry = 0;        // left-hand weapon geometry (EKVWeaponGeometry); 0 for every other piece
	int32 Behavior = 0;        // right-hand weapon behaviour (EKVWeaponBehavior); 0 for every other piece
	int32 Tier = 0;            // 0 for a base or special design, 1 for an upgraded design
	int32 BaseDesign = INDEX_NONE; // for a tier-1 design the index of the design it upgrades; INDEX_NONE otherwise
	int32 Variant = 0;             // foot variant: 1 agile, 2 jump, 0 for every other piece
	TArray<int32> Cost;            // six amounts in resource order (EKVResource)
	double BuildSeconds = 0.0;     // factory time
};

// One mod design; the index in GetModDesigns() is the Kind of a mod copy.
struct FKVModDesign
{
	FString Id;                      // stable text id
	FString Name;                    // Spanish display name
	TArray<int32> AllowedSlots;      // body slots whose piece may carry the mod, in a fixed order
	int32 BenefitStatA = INDEX_NONE; // first stat improved (EKVMechStat), INDEX_NONE for none
	int32 BenefitStatB = INDEX_NONE; // second stat improved, INDEX_NONE for none
	int32 CostStat = INDEX_NONE;     // stat that pays the cost, INDEX_NONE for none
	float BenefitA = 0.0f;           // benefit on BenefitStatA, as a fraction of the slot's share
	float BenefitB = 0.0f;           // benefit on BenefitStatB
	float CostAmount = 0.0f;         // cost on CostStat
};

// The shared tables. Callers index them directly and check the index against Num() first.
const TArray<FKVPieceDesign>& GetPieceDesigns(); // 44 designs in stored-index order
const TArray<FKVModDesign>& GetModDesigns();     // 12 designs in kind order
const TArray<FString>& GetSlotNames();           // 25 body-slot names in slot order
const TArray<FString>& GetElementNames();        // 6 element names in element order
const TArray<FString>& GetFamilyNames();         // 6 objective family names in family order
const TArray<FString>& GetResourceNames();       // 6 resource names in resource order

// Enemy kind lookups; the kind is clamped to 0..5 first.
float GetEnemyMaxHealth(int32 Kind);
int32 GetEnemyElement(int32 Kind);
FString GetEnemyName(int32 Kind);

// Damage multiplier of an attacker's element against a target's; both clamped to 0..5.
float ElementMultiplier(int32 AttackerElement, int32 TargetElement);

// The geometry text, " / ", then the behaviour text; both indices clamped to 0..2.
FString GetWeaponText(int32 Geometry, int32 Behavior);

// Resource bundles, each a fresh six-entry array in resource order.
TArray<int32> ZeroCost();
TArray<int32> MakeCost(int32 Alloy, int32 Electronics, int32 Actuators, int32 Composite, int32 Cores, int32 Marks);
TArray<int32> ObjectiveLoot(); // added to a run's pending loot when an objective completes
TArray<int32> GuardianLoot();  // added when the guardian dies

// The kit of an upgrade order: Cost of Design minus Cost of its base design, per resource. Empty when Design or
// its BaseDesign is not a catalogue index.
TArray<int32> GetUpgradeCost(int32 Design);

// The lowest tier-1 design whose BaseDesign is Design; INDEX_NONE when there is none or Design is out of range.
int32 FindUpgradeOf(int32 Design);
