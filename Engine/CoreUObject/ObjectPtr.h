#pragma once

// TObjectPtr<T>: a plain object pointer that reads as a reflected object reference. It owns nothing: the object
// stays alive while a root reaches it through reflected fields like this one (the collector clears the field when
// the object was marked as garbage).

#include "CoreUObject/Object.h"

#include <cstddef>

template <typename T>
class TObjectPtr
{
public:
	TObjectPtr() = default;
	TObjectPtr(std::nullptr_t) {}
	TObjectPtr(T* InObject)
		: Object(InObject)
	{
	}
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TObjectPtr(const TObjectPtr<U>& Other)
		: Object(Other.Get())
	{
	}

	T* Get() const { return Object; }
	operator T*() const { return Object; }
	T* operator->() const { return Object; }
	T& operator*() const { return *Object; }
	explicit operator bool() const { return Object != nullptr; }
	TObjectPtr& operator=(T* InObject)
	{
		Object = InObject;
		return *this;
	}
	TObjectPtr& operator=(std::nullptr_t)
	{
		Object = nullptr;
		return *this;
	}

	friend bool operator==(const TObjectPtr& A, const TObjectPtr& B) { return A.Object == B.Object; }
	friend bool operator==(const TObjectPtr& A, const T* B) { return A.Object == B; }
	friend bool operator==(const TObjectPtr& A, std::nullptr_t) { return A.Object == nullptr; }

private:
	T* Object = nullptr;
};

template <typename T>
uint32 GetTypeHash(const TObjectPtr<T>& Pointer)
{
	return GetTypeHash(static_cast<const void*>(Pointer.Get()));
}
