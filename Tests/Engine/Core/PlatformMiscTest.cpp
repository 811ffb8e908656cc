/*
 * Shows that environment lookups prefer an override, then the real variable, then empty text.
 * Overrides outlast the call that sets them, so the fixture sets up the real variable before a
 * test and clears both afterwards.
 */
#include "Core/PlatformMisc.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// A variable no other test or tool uses.
constexpr const char* VariableName = "KV_CORE_TEST_ENVIRONMENT_VALUE";

class FPlatformMiscEnvironment : public testing::Test
{
protected:
	// The two escaped bytes are ñ in UTF-8, so a lookup must decode the value and not widen it
	// byte by byte.
	void SetUp() override { setenv(VariableName, "valor \xC3\xB1", 1); }
	// GoogleTest runs this after a failed assertion too, so neither the override nor the variable
	// reaches another test.
	void TearDown() override
	{
		FPlatformMisc::ClearEnvironmentVariableOverrides();
		unsetenv(VariableName);
	}
};

TEST_F(FPlatformMiscEnvironment, ReadsTheRealValueUnlessOverridden)
{
	EXPECT_EQ(FPlatformMisc::GetEnvironmentVariable(TEXT("KV_CORE_TEST_ENVIRONMENT_VALUE")), TEXT("valor ñ"));
	// An unset variable, an empty name and a null name all read as empty text, so callers cannot
	// tell unset from empty.
	EXPECT_EQ(FPlatformMisc::GetEnvironmentVariable(TEXT("KV_CORE_TEST_ENVIRONMENT_UNSET")), TEXT(""));
	EXPECT_EQ(FPlatformMisc::GetEnvironmentVariable(TEXT("")), TEXT(""));
	EXPECT_EQ(FPlatformMisc::GetEnvironmentVariable(nullptr), TEXT(""));

	FPlatformMisc::SetEnvironmentVariableOverride(TEXT("KV_CORE_TEST_ENVIRONMENT_VALUE"), TEXT("C:/Users/qa"));
	EXPECT_EQ(FPlatformMisc::GetEnvironmentVariable(TEXT("KV_CORE_TEST_ENVIRONMENT_VALUE")), TEXT("C:/Users/qa"));
	// A null override hides the real variable; the real environment is never changed.
	FPlatformMisc::SetEnvironmentVariableOverride(TEXT("KV_CORE_TEST_ENVIRONMENT_VALUE"), nullptr);
	EXPECT_EQ(FPlatformMisc::GetEnvironmentVariable(TEXT("KV_CORE_TEST_ENVIRONMENT_VALUE")), TEXT(""));
	EXPECT_STREQ(std::getenv(VariableName), "valor \xC3\xB1");

	FPlatformMisc::ClearEnvironmentVariableOverrides();
	EXPECT_EQ(FPlatformMisc::GetEnvironmentVariable(TEXT("KV_CORE_TEST_ENVIRONMENT_VALUE")), TEXT("valor ñ"));
}
} // namespace
