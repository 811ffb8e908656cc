#pragma once

// For the automation suite, which links the outside driver's reader: the cases a check has recorded so far, read
// back exactly as the driver reads them.

#include "Core/String.h"

#include "Korvanthel/Automation/KVHarness.h"
#include "Korvanthel/World/KVGameMode.h"

#include "DriverEvidence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KVRecordedCases
{
// GameMode's TestCases written as JSON to Path, then decoded by the driver's reader. A failed write or read is a
// test failure and gives the cases read so far.
inline std::vector<KVDriver::FCase> ReadBack(const AKVGameMode& GameMode, const std::string& Path)
{
	EXPECT_TRUE(WriteJsonFile(FString::FromUtf8(Path), GameMode.TestCases));
	std::vector<KVDriver::FCase> Cases;
	std::string Error;
	EXPECT_TRUE(KVDriver::ReadCaseRecordFile(Path, Cases, Error)) << Error;
	return Cases;
}
} // namespace KVRecordedCases
