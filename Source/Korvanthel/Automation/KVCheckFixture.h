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

// The three body sizes the route and scene checks deploy with (the loadout's ReferenceHeight and ReferenceWidth):
// tall and broad, the default, tallest and thin.
struct FBodyScale
{
	float ReferenceHeight;
	float ReferenceWidth;
};
inline constexpr FBodyScale BodyScales[] = {{150.0f, 130.0f}, {200.0f, 90.0f}, {300.0f, 70.0f}};

// A run left active in the running profile is settled as LeftoverResolution (not extracted); then BuildBase.
void SettleAndBuildBase(AKVGameMode& GameMode);

// SettleAndBuildBase, then ContractSeed = Seed and StartExpedition(false, -1). Returns whether the expedition
// started (false without a running profile, or when deployment is refused).
[[nodiscard]] bool SettleBuildAndDeploy(AKVGameMode& GameMode, int32 Seed);
} // namespace KVCheckFixture
