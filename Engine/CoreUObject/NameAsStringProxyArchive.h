#pragma once

// FNameAsStringProxyArchive: a proxy that writes every name as its text (ToString: the number suffix included,
// "None" for the empty name) with the archive's string rule, and every object reference as its path name (the
// empty string for nullptr). Loading reads the text back into a name, and a path into the live object of that
// path (nullptr when none). These are the bytes every persistent name in the engine is written as.

#include "CoreUObject/ArchiveProxy.h"

#include <string>
#include <unordered_map>

class FNameAsStringProxyArchive : public FArchiveProxy
{
public:
	explicit FNameAsStringProxyArchive(FArchive& InInner)
		: FArchiveProxy(InInner)
	{
	}

	FArchive& operator<<(FName& Value) override;
	FArchive& operator<<(UObject*& Value) override;
	// Names are this archive's own text, in its own string mode.
	bool GetNameTextMode(bool& bOutForceUnicode, bool& bOutByteSwapping) const override;

private:
	// Drops the caches when the string flags changed since they were filled (the encoded bytes depend on them).
	void CheckCacheMode();

	// One archive writes and reads the same few field and type names thousands of times: the encoded bytes of each
	// name written and the name of each text read are kept for the life of the archive. Neither changes the bytes.
	std::unordered_map<uint64, std::string> EncodedNames; // name identity -> count, units and terminator
	std::unordered_map<std::string, FName> DecodedNames;  // mode byte and wire units -> name
	std::string Scratch;
	bool bCacheForceUnicode = false;
	bool bCacheByteSwapping = false;
};
