/*
 * Registers the sound base class with reflection, listing no fields.
 */
#include "Engine/SoundBase.h"

#include "CoreUObject/Reflection.h"

BEGIN_CLASS(USoundBase, "/Script/Engine")
END_CLASS()
