/*
 * Carries names and object references through the inner archive as strings. Saving encodes a name
 * once through a temporary FMemoryWriter and replays the stored bytes afterwards; loading reads
 * the raw units and looks them up before decoding. Object references travel as path strings. Both
 * caches hold for one pair of string flags, so the name operator checks the flags first.
 */
#include "CoreUObject/NameAsStringProxyArchive.h"

#include "CoreUObject/GarbageCollection.h"
#include "CoreUObject/MemoryWriter.h"
#include "CoreUObject/Object.h"

namespace
{
uint64 GetNameKey(const FName& Name)
{
	// Index 5 with number 2 gives 0x0000000500000002. The uint32 casts stop a negative number from
	// sign-extending over the index half.
	return (static_cast<uint64>(static_cast<uint32>(Name.GetComparisonIndex())) << 32)
		| static_cast<uint32>(Name.GetNumber());
}
} // namespace

void FNameAsStringProxyArchive::CheckCacheMode()
{
	if (bCacheForceUnicode != IsForcingUnicode() || bCacheByteSwapping != IsByteSwapping())
	{
		EncodedNames.clear();
		DecodedNames.clear();
		bCacheForceUnicode = IsForcingUnicode();
		bCacheByteSwapping = IsByteSwapping();
	}
}

FArchive& FNameAsStringProxyArchive::operator<<(FName& Value)
{
	CheckCacheMode();
	if (IsLoading())
	{
		bool bWide = false;
		if (!ArchivePrivate::ReadStringUnits(*this, Scratch, bWide))
		{
			Value = NAME_None;
			return *this;
		}
		// The mode byte keeps equal bytes apart when one text is narrow and the other wide;
		// substr(1) strips it again before decoding.
		Scratch.insert(Scratch.begin(), bWide ? 'W' : 'N');
		const auto Found = DecodedNames.find(Scratch);
		if (Found != DecodedNames.end())
		{
			Value = Found->second;
			return *this;
		}
		const FName Name(ArchivePrivate::DecodeStringUnits(Scratch.substr(1), bWide, IsByteSwapping()));
		DecodedNames.emplace(Scratch, Name);
		Value = Name;
		return *this;
	}
	const uint64 Key = GetNameKey(Value);
	auto Found = EncodedNames.find(Key);
	if (Found == EncodedNames.end())
	{
		TArray<uint8> Encoded;
		FMemoryWriter Writer(Encoded, IsPersistent());
		// The temporary writer must share this archive's flags, or the cached bytes would differ
		// from a direct write.
		Writer.SetForceUnicode(IsForcingUnicode());
		Writer.SetByteSwapping(IsByteSwapping());
		FString Text = Value.ToString();
		Writer << Text;
		Found = EncodedNames.emplace(Key, std::string(Encoded.begin(), Encoded.end())).first;
	}
	Serialize(Found->second.data(), static_cast<int64>(Found->second.size()));
	return *this;
}

bool FNameAsStringProxyArchive::GetNameTextMode(bool& bOutForceUnicode, bool& bOutByteSwapping) const
{
	bOutForceUnicode = IsForcingUnicode();
	bOutByteSwapping = IsByteSwapping();
	return true;
}

FArchive& FNameAsStringProxyArchive::operator<<(UObject*& Value)
{
	if (IsLoading())
	{
		FString Path;
		*this << Path;
		Value = IsError() || Path.IsEmpty() ? nullptr : FindObjectByPath(Path);
		return *this;
	}
	FString Path = Value != nullptr ? Value->GetPathName() : FString();
	*this << Path;
	return *this;
}
