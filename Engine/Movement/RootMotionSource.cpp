#include "Movement/RootMotionSource.h"

namespace
{
// Reported as the remaining time of a source that never times out.
constexpr float UnlimitedSeconds = 1.e9f;
} // namespace

float FRootMotionSource::GetRemainingTime() const
{
	if (!IsTimeOutEnabled())
	{
		return UnlimitedSeconds;
	}
	const float Remaining = Duration - CurrentTime;
	return Remaining > FinishToleranceSeconds ? Remaining : 0.0f;
}

bool FRootMotionSource::IsFinished() const
{
	return IsTimeOutEnabled() && Duration - CurrentTime <= FinishToleranceSeconds;
}

void FRootMotionSource::AdvanceTime(float DeltaSeconds)
{
	if (DeltaSeconds > 0.0f)
	{
		CurrentTime += DeltaSeconds;
	}
}
