/*
 * Answers environment lookups from a process-wide override table first, and from getenv when the
 * table has no entry. The lookup, the setter and the clearer share that table and hold its mutex
 * while they touch it.
 */
#include "Core/PlatformMisc.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

namespace
{
struct FEnvironmentOverrides
{
	std::mutex Mutex;
	std::map<std::u16string, std::optional<FString>> Values; // nullopt: reads as unset
};

FEnvironmentOverrides& GetOverrides()
{
	static FEnvironmentOverrides Overrides;
	return Overrides;
}
} // namespace

FString FPlatformMisc::GetEnvironmentVariable(const TCHAR* Name)
{
	if (Name == nullptr || Name[0] == 0)
	{
		return FString();
	}
	const FString Key(Name);
	{
		FEnvironmentOverrides& Overrides = GetOverrides();
		const std::lock_guard<std::mutex> Lock(Overrides.Mutex);
		const auto Found = Overrides.Values.find(Key.GetStdString());
		if (Found != Overrides.Values.end())
		{
			// A nullopt entry ends the lookup too, so a variable that is really set still reads as
			// unset.
			return Found->second.has_value() ? *Found->second : FString();
		}
	}
	const std::string Utf8Name = Key.ToUtf8();
	const char* Value = std::getenv(Utf8Name.c_str());
	return Value != nullptr ? FString::FromUtf8(Value) : FString();
}

void FPlatformMisc::SetEnvironmentVariableOverride(const TCHAR* Name, const TCHAR* Value)
{
	if (Name == nullptr || Name[0] == 0)
	{
		return;
	}
	FEnvironmentOverrides& Overrides = GetOverrides();
	const std::lock_guard<std::mutex> Lock(Overrides.Mutex);
	// Null is stored as nullopt instead of erasing the entry, because a missing entry would let
	// the real value through.
	Overrides.Values[FString(Name).GetStdString()] =
		Value != nullptr ? std::optional<FString>(FString(Value)) : std::nullopt;
}

void FPlatformMisc::ClearEnvironmentVariableOverrides()
{
	FEnvironmentOverrides& Overrides = GetOverrides();
	const std::lock_guard<std::mutex> Lock(Overrides.Mutex);
	Overrides.Values.clear();
}
