#pragma once

// FKVSaveNameArchive: the profile's name writer while the store saves it. A proxy over another archive that
// forwards everything and overrides only the writing of a name: the name goes out as its text with the engine's
// string rule, byte for byte what FNameAsStringProxyArchive writes. With its cache allowed it keeps each name's
// encoded bytes, so a name written again costs a lookup and one raw copy instead of a conversion and an encoding.

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/Map.h"
#include "Core/Name.h"
#include "CoreUObject/ArchiveProxy.h"
#include "CoreUObject/MemoryWriter.h"

#include <array>

// Encoded bytes of each name already written, keyed by name identity (text index and number).
using FKVNameWireCache = TMap<FName, TArray<uint8>>;

class FKVSaveNameArchive : public FArchiveProxy
{
public:
	// A cache holding more entries than this is emptied before the next entry is added, so it never holds more
	// than MaxCacheEntries.
	static constexpr int32 MaxCacheEntries = 1024;

	// Cache may be null (then it is never used). bInCacheAllowed must be false unless the inner archive is
	// persistent and neither forces UTF-16 strings nor swaps bytes: only then do the cached bytes, encoded in that
	// plain mode, equal what the engine would write (UsesCacheFor tells).
	FKVSaveNameArchive(FArchive& InInner, FKVNameWireCache* InCache, bool bInCacheAllowed);
	~FKVSaveNameArchive() override = default;

	// Saving: writes the name's text ("None" for the empty name, the number suffix included). Loading is
	// forwarded to the inner archive unchanged.
	FArchive& operator<<(FName& Value) override;
	using FArchiveProxy::operator<<;
	// Saving: false, so every name is written through this archive (and its cache). Loading: the inner archive's.
	bool GetNameTextMode(bool& bOutForceUnicode, bool& bOutByteSwapping) const override;
	// Saving with the cache: the cached bytes of Value (added to the cache on a miss), which the engine's
	// serialiser compares with the tags it prepared before it writes its own copy of them; null otherwise.
	const TArray<uint8>* GetSavedNameBytes(const FName& Value) override;

	// Whether the cache may serve an archive with these flags.
	static bool UsesCacheFor(const FArchive& Ar);

private:
	// A cache entry found earlier in this archive's life, in the slot its name hashes to.
	struct FRecentName
	{
		FName Name;
		const TArray<uint8>* Bytes = nullptr; // into the cache
		uint32 Generation = 0;                // valid while it equals the archive's RecentGeneration
	};
	static constexpr uint32 RecentSlots = 256; // a power of two, above the distinct names of one profile

	// The cached bytes of Value, added to the cache on a miss: through the recent slots, then the cache itself.
	const TArray<uint8>& FindCached(const FName& Value);
	const TArray<uint8>& FindOrEncode(const FName& Value);

	FKVNameWireCache* Cache = nullptr;
	bool bCacheAllowed = false;
	// A profile writes the same few hundred names thousands of times: a name seen before costs one compare here
	// instead of a hash lookup in the cache. Adding to or emptying the cache may move its entries, so any change of
	// its size, here or elsewhere, starts a new generation and every older slot is ignored.
	std::array<FRecentName, RecentSlots> Recent{};
	uint32 RecentGeneration = 1;
	int32 RecentCacheEntries = 0; // the cache's size when the generation started
	// The memory writer under the inner archive's proxies, when there is one: cached bytes go to it without the
	// virtual calls of each proxy on the way (the same bytes at the same position).
	FMemoryWriter* DirectWriter = nullptr;
};

// Self-check of the name writer: in four modes (persistent; persistent forcing UTF-16; persistent swapping bytes;
// not persistent) it writes a fixed list of 1033 names (None, case variants, a numbered name, non-ASCII names and
// 1027 numbered probe names) twice through the plain name-as-text proxy and through FKVSaveNameArchive sharing
// one cache. True when every mode gives identical bytes and the cache never exceeds MaxCacheEntries.
[[nodiscard]] bool RunNameWireProbe();
