#pragma once

// The mech's stat record and the loadout rules: what a build and its mod copies let the mech do, the structural
// check of a build, the mod limit, the frontal guard, the hand-weapon tables and the stat display texts.
// Lengths are in world units unless a name says H (the build's height unit); times are seconds.

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/String.h"

#include "Korvanthel/Data/KVCatalogue.h"
#include "Korvanthel/Data/KVLoadout.h"
#include "Korvanthel/Data/KVModCopy.h"

struct FVector;

// What ComputeMechStats gives for a build. The mech copies it whole; callers refuse the build when !Valid.
struct FKVMechStats
{
	int32 Revision = 3;                                 // the build's BalanceRevision
	float Stats[EKVMechStat::Num] = {};                 // final stat values by EKVMechStat index
	float PreCostStats[EKVMechStat::Num] = {};          // each stat before mod benefits and costs
	float Protections[EKVModKind::NumProtections] = {}; // from protection mods, index = kind - 8, each 0..0.5
	float Resistances[EKVElement::Num] = {};            // damage reduction against an attacking element
	float HeightUnit = 350.0f;                          // H: clamp(ReferenceHeight, 100, 800) x 1.75
	float WidthUnit = 157.5f;                           // clamp(ReferenceWidth, 50, 350) x 1.75
	int32 Geometry = 0;                                 // left-hand weapon geometry (design in slot 19)
	int32 Behavior = 0;                                 // right-hand weapon behaviour (design in slot 20)
	int32 GeometryTier = 0;                             // tier of the left-hand design (revision 3 only, else 0)
	int32 BehaviorTier = 0;                             // tier of the right-hand design (revision 3 only, else 0)
	bool GuardEnabled = false;                          // the frontal guard is available (revision 3)
	bool RadarEnabled = false;                          // the pulse radar is available (revision 3)
	bool Valid = true;                                  // the build is usable
	FString Message;                                    // Spanish text of the last failure found; empty when valid
};

// Turns a build and the owned mod copies its slot mod ids are resolved against into a stat record. Every failure
// sets Valid false and replaces Message, so the last failure found remains; evaluation always completes except
// for a build without exactly 25 slots, which returns at once with H 350. A non-finite reference size is a failure
// and keeps the default unit of that axis, so no stat turns NaN. Sums run in float in slot order 0..24.
FKVMechStats ComputeMechStats(const FKVLoadout& Loadout, const TArray<FKVModCopy>& ModCopies);

// The structural check: 25 slots, element 0..5, revision 1..3, finite reference sizes with 0 < width <= height,
// and every slot i holding a catalogue design whose Slot is i.
[[nodiscard]] bool IsLoadoutShapeValid(const FKVLoadout& Loadout);

// The most mod ids one slot may hold: 10 below revision 3, else 5.
int32 MaxModsPerPiece(const FKVLoadout& Loadout);

// Whether one more copy of ModKind still helps, comparing records computed without (Before) and with it (After):
// a protection rose, or for a stat mod one of its two benefit stats rose, by more than 1e-4. False for an unknown
// kind; false is the cue that the caps make further copies useless.
bool ModImproves(const FKVMechStats& Before, const FKVMechStats& After, int32 ModKind);

// Damage factor of the frontal guard: 0.6 while GuardSeconds > 0 and the hit comes from within 60 degrees of the
// facing, measured on the horizontal plane; 1 otherwise, also for a zero hit direction.
float FrontalGuardFactor(float GuardSeconds, const FVector& Facing, const FVector& HitDirection);

// Hand-weapon tables. Geometry and behaviour are clamped to 0..2 except in WeaponRange, which gives the line
// range for geometry 0, the fan range for 1 and the area range for any other value.
float WeaponDamage(int32 Geometry, int32 Behavior, int32 Revision); // damage per shot
float WeaponHeat(int32 Geometry, int32 Behavior, int32 Revision);   // heat per shot
float WeaponInterval(int32 Geometry, int32 Revision);               // seconds between shots
float WeaponRange(int32 Geometry, int32 Revision);                  // travel range in H

// Spanish name of a stat; the index is clamped to 0..13.
FString GetStatName(int32 Stat);

// The value with its unit for display; lengths and speeds are divided by HeightUnit, but never by less than 1.
// An index outside 0..13 shows as "%.2f factor".
FString FormatStat(int32 Stat, float Value, float HeightUnit);
