#pragma once

// TWeakObjectPtr<T>: refers to an object without keeping it alive. It reads nullptr once the object was reclaimed
// by the collector (its table slot is reused with a new serial number, so a stale pointer never finds the new
// occupant) and, unless asked otherwise, once the object was marked as garbage.

#include "CoreUObject/Object.h"

class FWeakObjectPtr
{
public:
	FWeakObjectPtr() = default;
	FWeakObjectPtr(const UObject* Object);

	// The live object, or nullptr. bEvenIfGarbage also returns an object marked as garbage but not yet reclaimed.
	UObject* Get(bool bEvenIfGarbage = false) const;
	// True when Get() would return an object.
	bool IsValid() const { return Get() != nullptr; }
	// True when the pointer was set to an object that has since been reclaimed or marked as garbage.
	bool IsStale() const { return ObjectIndex != INDEX_NONE && Get() == nullptr; }
	void Reset()
	{
		ObjectIndex = INDEX_NONE;
		SerialNumber = 0;
	}

	friend bool operator==(const FWeakObjectPtr& A, const FWeakObjectPtr& B)
	{
		return A.ObjectIndex == B.ObjectIndex && A.SerialNumber == B.SerialNumber;
	}

private:
	int32 ObjectIndex = INDEX_NONE;
	int32 SerialNumber = 0;
};

template <typename T>
class TWeakObjectPtr
{
public:
	TWeakObjectPtr() = default;
	TWeakObjectPtr(std::nullptr_t) {}
	TWeakObjectPtr(const T* Object)
		: Weak(Object)
	{
	}
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TWeakObjectPtr(const TWeakObjectPtr<U>& Other)
		: Weak(Other.Get(true))
	{
	}
	TWeakObjectPtr& operator=(const T* Object)
	{
		Weak = FWeakObjectPtr(Object);
		return *this;
	}

	T* Get(bool bEvenIfGarbage = false) const { return static_cast<T*>(Weak.Get(bEvenIfGarbage)); }
	T* operator->() const { return Get(); }
	bool IsValid() const { return Weak.IsValid(); }
	bool IsStale() const { return Weak.IsStale(); }
	explicit operator bool() const { return IsValid(); }
	void Reset() { Weak.Reset(); }

	friend bool operator==(const TWeakObjectPtr& A, const TWeakObjectPtr& B) { return A.Weak == B.Weak; }

private:
	FWeakObjectPtr Weak;
};
