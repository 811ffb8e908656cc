#pragma once

// TAttribute<T>: a widget property that is either a value or bound to a function evaluated every time it is read
// (layout reads it once per frame, so a bound text or visibility follows its source without rebuilding the tree).
// A default attribute holds T's value-initialised value.

#include "Core/Function.h"

#include <type_traits>
#include <utility>

template <typename T>
class TAttribute
{
public:
	using FGetter = TFunction<T()>;

	TAttribute() = default;
	TAttribute(const T& InValue)
		: Value(InValue)
	{
	}
	TAttribute(T&& InValue)
		: Value(std::move(InValue))
	{
	}
	// Bound to a callable returning T (a lambda, a TFunction).
	template <typename FunctionType,
		typename = std::enable_if_t<
			!std::is_convertible_v<std::decay_t<FunctionType>,
				T> && !std::is_same_v<std::decay_t<FunctionType>, TAttribute> && std::is_invocable_r_v<T, std::decay_t<FunctionType>&>>>
	TAttribute(FunctionType&& Function)
		: Getter(std::forward<FunctionType>(Function))
	{
	}

	static TAttribute Create(FGetter Function)
	{
		TAttribute Result;
		Result.Getter = std::move(Function);
		return Result;
	}

	// The value, or the bound function's answer now.
	T Get() const { return Getter ? Getter() : Value; }
	bool IsBound() const { return static_cast<bool>(Getter); }
	// Holds Value from now on (drops a binding).
	void Set(const T& InValue)
	{
		Getter = nullptr;
		Value = InValue;
	}
	void Bind(FGetter Function) { Getter = std::move(Function); }

private:
	T Value{};
	FGetter Getter;
};
