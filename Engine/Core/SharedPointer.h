/*
 * Gives shared ownership of objects through thin classes that each hold one std smart pointer.
 * Objects enter through MakeShared, MakeShareable or a raw pointer, and conversions between the
 * classes pass the inner std::shared_ptr along through GetStd(), so the copies share one reference
 * count. A weak pointer must be turned back into a strong one with Pin() before the object can be
 * used. Null is checked on dereference for the pointer class and on construction from a
 * std::shared_ptr for the reference class.
 */
#pragma once

// TSharedPtr, TSharedRef and TWeakPtr over std::shared_ptr / std::weak_ptr (thread-safe counts).
// TSharedRef is never null; TSharedFromThis gives AsShared() to objects that are owned by a shared pointer.

#include "Core/Assert.h"

#include <memory>
#include <utility>

template <typename T>
class TSharedRef;
template <typename T>
class TWeakPtr;

template <typename T>
class TSharedPtr
{
public:
	TSharedPtr() = default;
	TSharedPtr(std::nullptr_t) {}
	// Starts a new reference count for Object. Wrapping the same raw pointer twice gives two
	// separate counts, and the object would be deleted twice.
	explicit TSharedPtr(T* Object)
		: Pointer(Object)
	{
	}
	TSharedPtr(std::shared_ptr<T> InPointer)
		: Pointer(std::move(InPointer))
	{
	}
	// Takes part in overload resolution only when U* converts to T*, so derived converts to base
	// but unrelated types do not compile.
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TSharedPtr(const TSharedPtr<U>& Other)
		: Pointer(Other.GetStd())
	{
	}
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TSharedPtr(const TSharedRef<U>& Other)
		: Pointer(Other.GetStd())
	{
	}

	bool IsValid() const { return Pointer != nullptr; }
	explicit operator bool() const { return IsValid(); }
	T* Get() const { return Pointer.get(); }
	T* operator->() const
	{
		check(Pointer != nullptr);
		return Pointer.get();
	}
	T& operator*() const
	{
		check(Pointer != nullptr);
		return *Pointer;
	}
	void Reset() { Pointer.reset(); }
	TSharedRef<T> ToSharedRef() const;
	// A snapshot: other threads can change the count before the caller looks at it.
	long GetSharedReferenceCount() const { return Pointer.use_count(); }
	const std::shared_ptr<T>& GetStd() const { return Pointer; }

	friend bool operator==(const TSharedPtr& A, const TSharedPtr& B) { return A.Pointer == B.Pointer; }
	friend bool operator!=(const TSharedPtr& A, const TSharedPtr& B) { return A.Pointer != B.Pointer; }
	friend bool operator==(const TSharedPtr& A, std::nullptr_t) { return A.Pointer == nullptr; }
	friend bool operator!=(const TSharedPtr& A, std::nullptr_t) { return A.Pointer != nullptr; }

private:
	std::shared_ptr<T> Pointer;
};

template <typename T>
class TSharedRef
{
public:
	explicit TSharedRef(std::shared_ptr<T> InPointer)
		: Pointer(std::move(InPointer))
	{
		check(Pointer != nullptr);
	}
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TSharedRef(const TSharedRef<U>& Other)
		: Pointer(Other.GetStd())
	{
	}

	T* operator->() const { return Pointer.get(); }
	T& operator*() const { return *Pointer; }
	T& Get() const { return *Pointer; }
	const std::shared_ptr<T>& GetStd() const { return Pointer; }
	TSharedPtr<T> ToSharedPtr() const { return TSharedPtr<T>(Pointer); }

	friend bool operator==(const TSharedRef& A, const TSharedRef& B) { return A.Pointer == B.Pointer; }

private:
	std::shared_ptr<T> Pointer;
};

template <typename T>
TSharedRef<T> TSharedPtr<T>::ToSharedRef() const
{
	check(Pointer != nullptr);
	return TSharedRef<T>(Pointer);
}

template <typename T>
class TWeakPtr
{
public:
	TWeakPtr() = default;
	TWeakPtr(std::nullptr_t) {}
	// The temporary std::shared_ptr<T> does the U to T conversion and is gone after construction,
	// so the weak pointer does not keep the object alive.
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TWeakPtr(const TSharedPtr<U>& Shared)
		: Pointer(std::shared_ptr<T>(Shared.GetStd()))
	{
	}
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TWeakPtr(const TSharedRef<U>& Shared)
		: Pointer(std::shared_ptr<T>(Shared.GetStd()))
	{
	}

	// A strong pointer while the object lives, else an invalid one.
	TSharedPtr<T> Pin() const { return TSharedPtr<T>(Pointer.lock()); }
	// True can be out of date at once if another thread drops the last owner. To use the object,
	// call Pin() and test its result.
	bool IsValid() const { return !Pointer.expired(); }
	void Reset() { Pointer.reset(); }

private:
	std::weak_ptr<T> Pointer;
};

template <typename T>
class TSharedFromThis : public std::enable_shared_from_this<T>
{
public:
	// Needs an object that a shared pointer already owns, so it cannot be called from the
	// constructor of T; shared_from_this throws std::bad_weak_ptr otherwise.
	TSharedRef<T> AsShared() { return TSharedRef<T>(this->shared_from_this()); }
	TSharedRef<const T> AsShared() const { return TSharedRef<const T>(this->shared_from_this()); }
};

template <typename T, typename... ArgTypes>
TSharedRef<T> MakeShared(ArgTypes&&... Args)
{
	return TSharedRef<T>(std::make_shared<T>(std::forward<ArgTypes>(Args)...));
}

// Takes ownership of an object made with plain new, as the count ends in a plain delete.
template <typename T>
TSharedPtr<T> MakeShareable(T* Object)
{
	return TSharedPtr<T>(Object);
}

// No run-time type check: the caller must know that the object really is a To. The result shares
// the count of Source.
template <typename To, typename From>
TSharedPtr<To> StaticCastSharedPtr(const TSharedPtr<From>& Source)
{
	return TSharedPtr<To>(std::static_pointer_cast<To>(Source.GetStd()));
}

template <typename To, typename From>
TSharedRef<To> StaticCastSharedRef(const TSharedRef<From>& Source)
{
	return TSharedRef<To>(std::static_pointer_cast<To>(Source.GetStd()));
}
