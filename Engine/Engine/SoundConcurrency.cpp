/*
 * Registers the concurrency settings object with reflection, listing no fields.
 */
#include "Engine/SoundConcurrency.h"

#include "CoreUObject/Reflection.h"

BEGIN_CLASS(USoundConcurrency, "/Script/Engine")
END_CLASS()
