#pragma once

// USaveGame: the base of objects saved whole with FSaveGameSystem. A subclass lists its saved fields in its
// registration block; it may override Serialize (the save path calls it through the object).

#include "CoreUObject/Object.h"

class USaveGame : public UObject
{
	DECLARE_CLASS(USaveGame, UObject)
};
