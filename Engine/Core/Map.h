/*
 * Both containers keep their entries packed in an array and a hash index from key to array
 * position. A lookup asks the index first and then reads the array, while iteration walks the
 * array alone. Adding and removing must update the two together, so that the position stored for a
 * key is where its entry sits. Pointers and references handed out point into the array, so don't
 * hold them across an add or a remove.
 */
#pragma once

// TMap and TSet: hash containers that iterate in insertion order while nothing is removed
// (a removal moves the last entry into the hole). Keys are hashed with GetTypeHash.

#include "Core/Array.h"
#include "Core/CoreTypes.h"

#include <unordered_map>
#include <utility>

template <typename KeyType, typename ValueType>
struct TPair
{
	KeyType Key{};
	ValueType Value{};

	friend bool operator==(const TPair& A, const TPair& B) { return A.Key == B.Key && A.Value == B.Value; }
};

template <typename KeyType, typename ValueType>
class TMap
{
public:
	using PairType = TPair<KeyType, ValueType>;

	int32 Num() const { return Pairs.Num(); }
	bool IsEmpty() const { return Pairs.IsEmpty(); }

	// Adds or replaces; returns the stored value.
	ValueType& Add(const KeyType& Key, ValueType Value = ValueType())
	{
		// A replaced value stays in its slot, so Index needs no change and the iteration order
		// holds.
		if (ValueType* Existing = Find(Key))
		{
			*Existing = std::move(Value);
			return *Existing;
		}
		// Num() is read before the append, so it is the position the new pair will get: with three
		// pairs stored, the key maps to 3.
		Index.emplace(Key, Pairs.Num());
		return Pairs.Emplace_GetRef(PairType{Key, std::move(Value)}).Value;
	}
	ValueType& Emplace(const KeyType& Key, ValueType Value = ValueType()) { return Add(Key, std::move(Value)); }
	ValueType& FindOrAdd(const KeyType& Key)
	{
		if (ValueType* Existing = Find(Key))
		{
			return *Existing;
		}
		return Add(Key);
	}
	// nullptr when absent.
	ValueType* Find(const KeyType& Key)
	{
		const auto It = Index.find(Key);
		return It == Index.end() ? nullptr : &Pairs[It->second].Value;
	}
	const ValueType* Find(const KeyType& Key) const
	{
		const auto It = Index.find(Key);
		return It == Index.end() ? nullptr : &Pairs[It->second].Value;
	}
	// A copy of the value, or a default value when absent.
	ValueType FindRef(const KeyType& Key) const
	{
		const ValueType* Found = Find(Key);
		return Found != nullptr ? *Found : ValueType();
	}
	bool Contains(const KeyType& Key) const { return Index.find(Key) != Index.end(); }
	// Checked access: the key must exist.
	ValueType& operator[](const KeyType& Key)
	{
		// An absent key is not inserted here, unlike with std::unordered_map.
		ValueType* Found = Find(Key);
		check(Found != nullptr);
		return *Found;
	}
	const ValueType& operator[](const KeyType& Key) const
	{
		const ValueType* Found = Find(Key);
		check(Found != nullptr);
		return *Found;
	}
	// Returns the number of removed entries (0 or 1).
	int32 Remove(const KeyType& Key)
	{
		const auto It = Index.find(Key);
		if (It == Index.end())
		{
			return 0;
		}
		// Copied out first, because the erase below invalidates It.
		const int32 Hole = It->second;
		Index.erase(It);
		const int32 LastIndex = Pairs.Num() - 1;
		// The last pair is about to fill the hole, so its index entry is redirected while its key
		// can still be read at LastIndex. Removing position 1 of 4 sends the key at 3 to 1. When
		// the hole is the last slot nothing moves, and writing here would bring the erased key
		// back.
		if (Hole != LastIndex)
		{
			Index[Pairs[LastIndex].Key] = Hole;
		}
		Pairs.RemoveAtSwap(Hole);
		return 1;
	}
	void Empty()
	{
		Pairs.Empty();
		Index.clear();
	}
	void Reset()
	{
		Pairs.Reset();
		Index.clear();
	}
	void GetKeys(TArray<KeyType>& OutKeys) const
	{
		OutKeys.Reset();
		for (const PairType& Pair : Pairs)
		{
			OutKeys.Add(Pair.Key);
		}
	}

	// Loops may change Value but must leave Key alone: Index holds its own copy of the key and
	// would still find the pair under the old one.
	auto begin() { return Pairs.begin(); }
	auto end() { return Pairs.end(); }
	auto begin() const { return Pairs.begin(); }
	auto end() const { return Pairs.end(); }

private:
	TArray<PairType> Pairs;
	std::unordered_map<KeyType, int32, FTypeHasher> Index;
};

// Same layout as TMap, with the element serving as its own key.
template <typename ElementType>
class TSet
{
public:
	int32 Num() const { return Items.Num(); }
	bool IsEmpty() const { return Items.IsEmpty(); }
	// Adds when absent; bOutAlreadyInSet (optional) tells whether it was there.
	void Add(const ElementType& Item, bool* bOutAlreadyInSet = nullptr)
	{
		const bool bPresent = Contains(Item);
		if (bOutAlreadyInSet != nullptr)
		{
			*bOutAlreadyInSet = bPresent;
		}
		// An equal item already stored is kept as it is, not overwritten.
		if (!bPresent)
		{
			Index.emplace(Item, Items.Num());
			Items.Add(Item);
		}
	}
	bool Contains(const ElementType& Item) const { return Index.find(Item) != Index.end(); }
	const ElementType* Find(const ElementType& Item) const
	{
		const auto It = Index.find(Item);
		return It == Index.end() ? nullptr : &Items[It->second];
	}
	int32 Remove(const ElementType& Item)
	{
		const auto It = Index.find(Item);
		if (It == Index.end())
		{
			return 0;
		}
		const int32 Hole = It->second;
		Index.erase(It);
		const int32 LastIndex = Items.Num() - 1;
		// As in TMap::Remove, the last element's position is corrected before the swap moves it.
		if (Hole != LastIndex)
		{
			Index[Items[LastIndex]] = Hole;
		}
		Items.RemoveAtSwap(Hole);
		return 1;
	}
	void Empty()
	{
		Items.Empty();
		Index.clear();
	}
	void Reset()
	{
		Items.Reset();
		Index.clear();
	}
	// Returns a copy, so the set can be changed while the caller loops over the result.
	TArray<ElementType> Array() const { return Items; }

	auto begin() const { return Items.begin(); }
	auto end() const { return Items.end(); }

private:
	TArray<ElementType> Items;
	std::unordered_map<ElementType, int32, FTypeHasher> Index;
};
