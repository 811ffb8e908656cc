/*
 * Gives std::vector an interface with int32 indices and counts, where INDEX_NONE reports a failed
 * search. All state is the one vector Items, so its rules carry over: growth may move the storage,
 * and insertion or removal shifts later items, which ends the life of pointers, references and
 * iterators taken earlier. Searches are linear and compare with ==, and the removing and
 * unique-adding methods build on them or on a predicate. Access by index goes through check, while
 * iteration and GetData do not.
 */
#pragma once

// TArray: a contiguous dynamic array over std::vector. Indices are int32; operator[] checks its index.
// Moving an array leaves the source empty; Reset keeps capacity, Empty frees it.

#include "Core/Assert.h"
#include "Core/CoreTypes.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

template <typename T>
class TArray
{
	// std::vector<bool> packs its values into bits, so it could not supply the T& and T* that
	// operator[] and GetData return.
	static_assert(!std::is_same_v<T, bool>, "TArray<bool> is not supported; use TArray<uint8>");

public:
	using ElementType = T;

	TArray() = default;
	TArray(std::initializer_list<T> Init)
		: Items(Init)
	{
	}
	TArray(const T* Source, int32 Count)
		: Items(Source, Source + Count)
	{
	}
	TArray(const TArray&) = default;
	TArray& operator=(const TArray&) = default;
	TArray(TArray&& Other) noexcept
		: Items(std::move(Other.Items))
	{
		// The clear makes sure the source reports Num() == 0 whatever the vector's move left
		// behind.
		Other.Items.clear();
	}
	TArray& operator=(TArray&& Other) noexcept
	{
		// Without this test, assigning an array to itself would reach the clear below and lose its
		// items.
		if (this != &Other)
		{
			Items = std::move(Other.Items);
			Other.Items.clear();
		}
		return *this;
	}

	int32 Num() const { return static_cast<int32>(Items.size()); }
	bool IsEmpty() const { return Items.empty(); }
	bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < Num(); }
	int32 Max() const { return static_cast<int32>(Items.capacity()); }
	T* GetData() { return Items.data(); }
	const T* GetData() const { return Items.data(); }
	size_t GetTypeSize() const { return sizeof(T); }

	T& operator[](int32 Index)
	{
		check(IsValidIndex(Index));
		return Items[static_cast<size_t>(Index)];
	}
	const T& operator[](int32 Index) const
	{
		check(IsValidIndex(Index));
		return Items[static_cast<size_t>(Index)];
	}
	// Counts back from the end: with 5 items, Last(1) reads index 3. On an empty array Last() asks
	// for index -1, which the check in operator[] catches.
	T& Last(int32 IndexFromEnd = 0) { return (*this)[Num() - 1 - IndexFromEnd]; }
	const T& Last(int32 IndexFromEnd = 0) const { return (*this)[Num() - 1 - IndexFromEnd]; }
	T& Top() { return Last(); }

	int32 Add(const T& Item)
	{
		Items.push_back(Item);
		return Num() - 1;
	}
	int32 Add(T&& Item)
	{
		Items.push_back(std::move(Item));
		return Num() - 1;
	}
	template <typename... ArgTypes>
	int32 Emplace(ArgTypes&&... Args)
	{
		Items.emplace_back(std::forward<ArgTypes>(Args)...);
		return Num() - 1;
	}
	template <typename... ArgTypes>
	T& Emplace_GetRef(ArgTypes&&... Args)
	{
		// The reference lasts only until the storage moves, so use it before adding more items.
		return Items.emplace_back(std::forward<ArgTypes>(Args)...);
	}
	T& Add_GetRef(const T& Item)
	{
		Items.push_back(Item);
		return Items.back();
	}
	// Index of the existing equal item, or of the appended one.
	int32 AddUnique(const T& Item)
	{
		const int32 Existing = Find(Item);
		return Existing != INDEX_NONE ? Existing : Add(Item);
	}
	// Appends Count value-initialised items; returns the index of the first.
	int32 AddDefaulted(int32 Count = 1)
	{
		const int32 First = Num();
		// A negative Count adds nothing. With 3 items, AddDefaulted(2) returns 3 and leaves 5.
		Items.resize(Items.size() + static_cast<size_t>(Count < 0 ? 0 : Count));
		return First;
	}
	// Value-initialisation already makes numbers zero and pointers null; a class type gets what
	// its default constructor sets, not raw zero bytes.
	int32 AddZeroed(int32 Count = 1) { return AddDefaulted(Count); }
	T& AddDefaulted_GetRef()
	{
		Items.emplace_back();
		return Items.back();
	}
	void Append(const TArray& Other) { Items.insert(Items.end(), Other.Items.begin(), Other.Items.end()); }
	// Moves the items one by one to the end of this array, then clears Other so that no moved-from
	// items stay visible in it.
	void Append(TArray&& Other)
	{
		Items.insert(Items.end(), std::make_move_iterator(Other.Items.begin()),
			std::make_move_iterator(Other.Items.end()));
		Other.Items.clear();
	}
	void Append(const T* Source, int32 Count) { Items.insert(Items.end(), Source, Source + Count); }
	void Insert(const T& Item, int32 Index)
	{
		// Index may equal Num(), which appends; anything beyond that fails the check.
		check(Index >= 0 && Index <= Num());
		Items.insert(Items.begin() + Index, Item);
	}
	void Insert(T&& Item, int32 Index)
	{
		check(Index >= 0 && Index <= Num());
		Items.insert(Items.begin() + Index, std::move(Item));
	}

	// Keeps the order of the rest by shifting the tail down: RemoveAt(1, 2) on 5 items erases
	// indices 1 and 2, and old index 3 becomes 1. A Count of 0 removes nothing.
	void RemoveAt(int32 Index, int32 Count = 1)
	{
		check(Count >= 0 && Index >= 0 && Index + Count <= Num());
		Items.erase(Items.begin() + Index, Items.begin() + Index + Count);
	}
	// Removes by moving the last item into the hole (order not kept).
	void RemoveAtSwap(int32 Index)
	{
		check(IsValidIndex(Index));
		// When the last item is the one to remove, this skips moving it onto itself.
		if (Index != Num() - 1)
		{
			Items[static_cast<size_t>(Index)] = std::move(Items.back());
		}
		Items.pop_back();
	}
	// Removes every equal item; returns how many.
	int32 Remove(const T& Item)
	{
		return RemoveAll([&Item](const T& Candidate) { return Candidate == Item; });
	}
	// Removes the first equal item; returns 1 or 0.
	int32 RemoveSingle(const T& Item)
	{
		const int32 Index = Find(Item);
		if (Index == INDEX_NONE)
		{
			return 0;
		}
		RemoveAt(Index);
		return 1;
	}
	template <typename PredicateType>
	int32 RemoveAll(PredicateType Predicate)
	{
		const size_t Before = Items.size();
		// remove_if packs the kept items to the front in their old order, and erase cuts off the
		// leftover tail. The size taken before gives the number removed.
		Items.erase(std::remove_if(Items.begin(), Items.end(), Predicate), Items.end());
		return static_cast<int32>(Before - Items.size());
	}
	T Pop()
	{
		check(!Items.empty());
		// The item must be moved out before pop_back destroys it.
		T Value = std::move(Items.back());
		Items.pop_back();
		return Value;
	}

	// Clears and keeps capacity (at least NewCapacity).
	void Reset(int32 NewCapacity = 0)
	{
		Items.clear();
		Reserve(NewCapacity);
	}
	// Clears and frees, then reserves Slack.
	void Empty(int32 Slack = 0)
	{
		// clear() would keep the allocation; swapping with a temporary hands it over, and it is
		// freed when the temporary dies at the end of this statement.
		std::vector<T>().swap(Items);
		Reserve(Slack);
	}
	void Reserve(int32 Capacity)
	{
		// Also keeps a negative value from turning into a huge size_t. Reserving never shrinks the
		// capacity.
		if (Capacity > 0)
		{
			Items.reserve(static_cast<size_t>(Capacity));
		}
	}
	// shrink_to_fit is only a request, so Max() may stay above Num() afterwards.
	void Shrink() { Items.shrink_to_fit(); }
	// Growing adds value-initialised items, shrinking drops them from the end, and a negative size
	// counts as 0.
	void SetNum(int32 NewNum) { Items.resize(static_cast<size_t>(NewNum < 0 ? 0 : NewNum)); }
	void SetNumZeroed(int32 NewNum) { SetNum(NewNum); }
	void Init(const T& Value, int32 Count) { Items.assign(static_cast<size_t>(Count < 0 ? 0 : Count), Value); }

	int32 Find(const T& Item) const
	{
		for (int32 Index = 0; Index < Num(); ++Index)
		{
			if (Items[static_cast<size_t>(Index)] == Item)
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}
	bool Find(const T& Item, int32& OutIndex) const
	{
		// OutIndex is written on a miss too, where it becomes INDEX_NONE.
		OutIndex = Find(Item);
		return OutIndex != INDEX_NONE;
	}
	int32 FindLast(const T& Item) const
	{
		// On an empty array Index starts at -1, so the loop is skipped and INDEX_NONE is returned.
		for (int32 Index = Num() - 1; Index >= 0; --Index)
		{
			if (Items[static_cast<size_t>(Index)] == Item)
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}
	template <typename PredicateType>
	int32 IndexOfByPredicate(PredicateType Predicate) const
	{
		for (int32 Index = 0; Index < Num(); ++Index)
		{
			if (Predicate(Items[static_cast<size_t>(Index)]))
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}
	// Returns a pointer into the array's storage, or null when nothing matches; it goes stale once
	// the array grows or items before it are removed.
	template <typename PredicateType>
	T* FindByPredicate(PredicateType Predicate)
	{
		const int32 Index = IndexOfByPredicate(Predicate);
		return Index == INDEX_NONE ? nullptr : &Items[static_cast<size_t>(Index)];
	}
	template <typename PredicateType>
	const T* FindByPredicate(PredicateType Predicate) const
	{
		const int32 Index = IndexOfByPredicate(Predicate);
		return Index == INDEX_NONE ? nullptr : &Items[static_cast<size_t>(Index)];
	}
	bool Contains(const T& Item) const { return Find(Item) != INDEX_NONE; }
	template <typename PredicateType>
	bool ContainsByPredicate(PredicateType Predicate) const
	{
		return IndexOfByPredicate(Predicate) != INDEX_NONE;
	}

	void Sort() { std::sort(Items.begin(), Items.end()); }
	// Predicate(A, B) says whether A comes before B and must be a strict ordering, false for equal
	// items. Equal items may change places; StableSort keeps their order.
	template <typename PredicateType>
	void Sort(PredicateType Predicate)
	{
		std::sort(Items.begin(), Items.end(), Predicate);
	}
	void StableSort() { std::stable_sort(Items.begin(), Items.end()); }
	template <typename PredicateType>
	void StableSort(PredicateType Predicate)
	{
		std::stable_sort(Items.begin(), Items.end(), Predicate);
	}
	void Swap(int32 A, int32 B)
	{
		check(IsValidIndex(A) && IsValidIndex(B));
		std::swap(Items[static_cast<size_t>(A)], Items[static_cast<size_t>(B)]);
	}

	// Equal means the same number of items, equal pair by pair in order; capacity plays no part.
	friend bool operator==(const TArray& A, const TArray& B) { return A.Items == B.Items; }
	friend bool operator!=(const TArray& A, const TArray& B) { return A.Items != B.Items; }

	auto begin() { return Items.begin(); }
	auto end() { return Items.end(); }
	auto begin() const { return Items.begin(); }
	auto end() const { return Items.end(); }

	// Gives direct access to the storage, so edits made through it skip the index checks above.
	std::vector<T>& GetStdVector() { return Items; }
	const std::vector<T>& GetStdVector() const { return Items; }

private:
	std::vector<T> Items;
};
