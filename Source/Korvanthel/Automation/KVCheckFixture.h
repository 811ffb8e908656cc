#pragma once

// The gameplay fixture most check modes start from: whatever run an earlier process or check left active is
// settled first (a check never plays on someone else's run), the base is built, and the seeded contract is
// deployed. Game thread only.

#include "Core/CoreTypes.h"

class AKVGameMode;

namespace KVCheckFixture
{
// The settlement given to a run a check finds still active.
inline constexpr const TCHAR* LeftoverResolution = TEXT("FAILED");

// A run left active in the running profile is settled as LeftoverResolution (not extracted); then BuildBase.
void SettleAndBuildBase(AKVGameMode& GameMode);

// SettleAndBuildBase, then ContractSeed = Seed and StartExpedition(false, -1). Returns whether the expedition
// started (false without a running profile, or when deployment is refused).
[[nodiscard]] bool SettleBuildAndDeploy(AKVGameMode& GameMode, int32 Seed);
} // namespace KVCheckFixture
