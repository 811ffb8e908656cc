/*
 * Resolves the weakly held actor and component, giving nullptr once they are gone.
 */
#include "Engine/OverlapResult.h"

#include "Engine/Actor.h"
#include "Engine/PrimitiveComponent.h"

AActor* FOverlapResult::GetActor() const
{
	return Actor.Get();
}

UPrimitiveComponent* FOverlapResult::GetComponent() const
{
	return Component.Get();
}
