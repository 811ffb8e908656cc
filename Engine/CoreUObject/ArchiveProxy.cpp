/*
 * Passes names and object references on to the inner archive, but returns the proxy so chained
 * values keep going through it.
 */
#include "CoreUObject/ArchiveProxy.h"

FArchiveProxy::FArchiveProxy(FArchive& InInner)
	: Inner(InInner)
{
	State = InInner.State;
}

FArchive& FArchiveProxy::operator<<(FName& Value)
{
	Inner << Value;
	return *this;
}

FArchive& FArchiveProxy::operator<<(UObject*& Value)
{
	Inner << Value;
	return *this;
}
