#pragma once

// The tagged property format that UObject::Serialize and save games use (the exact layout is in
// docs/save-game-format.md). Saving writes, for each saved field in declaration order: the field name, the type
// name ("IntProperty", ..., "StructProperty", "ArrayProperty"), the type's extras (structure name; array inner
// type and inner structure name), the value size as int32, then the value; "None" ends a list. Every name goes
// through the archive's name operator. Loading matches fields by name and type in any order, skips unknown or
// mismatched ones by their size, leaves missing ones as they were, checks every size and count against the bytes
// left and the nesting depth, and stops with the archive's error set at the first violation.

#include "Core/CoreTypes.h"

class FArchive;
class UStruct;

class FTaggedPropertySerializer
{
public:
	// Structures nest at most this deep (each structure value inside another counts one, also inside an array);
	// deeper data fails.
	static constexpr int32 MaxNestingDepth = 64;

	// Writes or reads the property list of Struct for the value at Data (a structure value or an object).
	// False (and the archive's error set) when saving fails or the input is not a well-formed list.
	[[nodiscard]] static bool SerializeStruct(FArchive& Ar, const UStruct* Struct, void* Data);
};
