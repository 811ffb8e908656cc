#pragma once

// FNameAsStringProxyArchive: a proxy that writes every name as its text (ToString: the number suffix included,
// "None" for the empty name) with the archive's string rule, and every object reference as its path name (the
// empty string for nullptr). Loading reads the text back into a name, and a path into the live object of that
// path (nullptr when none). These are the bytes every persistent name in the engine is written as.

#include "CoreUObject/ArchiveProxy.h"

class FNameAsStringProxyArchive : public FArchiveProxy
{
public:
	explicit FNameAsStringProxyArchive(FArchive& InInner) : FArchiveProxy(InInner) {}

	FArchive& operator<<(FName& Value) override;
	FArchive& operator<<(UObject*& Value) override;
};
