#pragma once

// TStrongObjectPtr<T>: keeps one object alive from outside the reflected graph (a root for as long as it holds
// it), for owners that are not objects themselves. Copies hold the object too. If the object system shuts down
// first, the pointer reads nullptr afterwards.

#include "CoreUObject/WeakObjectPtr.h"

namespace ObjectPrivate
{
void AddStrongReference(UObject* Object);
void ReleaseStrongReference(const FWeakObjectPtr& Handle);
} // namespace ObjectPrivate

template <typename T>
class TStrongObjectPtr
{
public:
	TStrongObjectPtr() = default;
	explicit TStrongObjectPtr(T* Object) { Reset(Object); }
	TStrongObjectPtr(const TStrongObjectPtr& Other) { Reset(Other.Get()); }
	TStrongObjectPtr& operator=(const TStrongObjectPtr& Other)
	{
		if (this != &Other)
		{
			Reset(Other.Get());
		}
		return *this;
	}
	~TStrongObjectPtr() { Reset(); }

	// The held object (also when it was marked as garbage: holding keeps it from being reclaimed), or nullptr.
	T* Get() const { return static_cast<T*>(Handle.Get(true)); }
	T* operator->() const { return Get(); }
	bool IsValid() const { return ::IsValid(Get()); }
	explicit operator bool() const { return Get() != nullptr; }
	// Releases the held object, then holds Object (nullptr holds nothing).
	void Reset(T* Object = nullptr)
	{
		if (Handle.Get(true) != nullptr)
		{
			ObjectPrivate::ReleaseStrongReference(Handle);
		}
		Handle = FWeakObjectPtr(Object);
		if (Object != nullptr)
		{
			ObjectPrivate::AddStrongReference(Object);
		}
	}

private:
	FWeakObjectPtr Handle;
};
