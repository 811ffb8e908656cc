#pragma once

// Fixed-size integer names, TCHAR and TEXT, INDEX_NONE and the hash helpers every container uses.
// TCHAR is a UTF-16 code unit; TEXT("x") is a UTF-16 literal.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>

using int8 = std::int8_t;
using int16 = std::int16_t;
using int32 = std::int32_t;
using int64 = std::int64_t;
using uint8 = std::uint8_t;
using uint16 = std::uint16_t;
using uint32 = std::uint32_t;
using uint64 = std::uint64_t;
using TCHAR = char16_t;
using ANSICHAR = char;
using UTF8CHAR = char;

#define TEXT_PASTE(x) u##x
#define TEXT(x) TEXT_PASTE(x)

constexpr int32 INDEX_NONE = -1;

// Combines two hashes the way the containers expect (order matters).
constexpr uint32 HashCombine(uint32 A, uint32 B)
{
	return A ^ (B + 0x9e3779b9u + (A << 6) + (A >> 2));
}

inline uint32 GetTypeHash(int32 Value)
{
	return static_cast<uint32>(Value);
}
inline uint32 GetTypeHash(uint32 Value)
{
	return Value;
}
inline uint32 GetTypeHash(int64 Value)
{
	return static_cast<uint32>(Value) ^ static_cast<uint32>(static_cast<uint64>(Value) >> 32);
}
inline uint32 GetTypeHash(uint64 Value)
{
	return static_cast<uint32>(Value) ^ static_cast<uint32>(Value >> 32);
}
inline uint32 GetTypeHash(int16 Value)
{
	return static_cast<uint32>(Value);
}
inline uint32 GetTypeHash(uint16 Value)
{
	return Value;
}
inline uint32 GetTypeHash(int8 Value)
{
	return static_cast<uint32>(Value);
}
inline uint32 GetTypeHash(uint8 Value)
{
	return Value;
}
inline uint32 GetTypeHash(bool Value)
{
	return Value ? 1u : 0u;
}
inline uint32 GetTypeHash(const void* Pointer)
{
	return GetTypeHash(reinterpret_cast<uintptr_t>(Pointer));
}

// Hash functor for std containers: finds GetTypeHash by argument-dependent lookup.
struct FTypeHasher
{
	template <typename T>
	size_t operator()(const T& Value) const
	{
		return static_cast<size_t>(GetTypeHash(Value));
	}
};
