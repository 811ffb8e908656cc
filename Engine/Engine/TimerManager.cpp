/*
 * Keeps one-shot callbacks in the order they were set, each stamped with the frame number of that
 * moment. Tick runs those with an older stamp, so SetFrameNumber has to advance before a timer can
 * come due.
 */
#include "Engine/TimerManager.h"

FTimerHandle FTimerManager::AddTimer(TFunction<void()> Callback, const UObject* Owner)
{
	FPendingTimer& Timer = Pending.Emplace_GetRef();
	Timer.Id = NextId++;
	Timer.SetOnFrame = FrameNumber;
	Timer.Callback = std::move(Callback);
	Timer.Owner = FWeakObjectPtr(Owner);
	// Recorded apart from the weak pointer, which reads as null both for no owner and for one that
	// is gone.
	Timer.bHasOwner = Owner != nullptr;
	FTimerHandle Handle;
	Handle.Id = Timer.Id;
	return Handle;
}

FTimerHandle FTimerManager::SetTimerForNextTick(TFunction<void()> Callback)
{
	if (!Callback)
	{
		return FTimerHandle();
	}
	return AddTimer(std::move(Callback), nullptr);
}

void FTimerManager::ClearTimer(FTimerHandle& Handle)
{
	const uint64 Id = Handle.Id;
	Handle.Invalidate();
	if (Id == 0)
	{
		return;
	}
	Pending.RemoveAll([Id](const FPendingTimer& Timer) { return Timer.Id == Id; });
}

bool FTimerManager::IsTimerPending(const FTimerHandle& Handle) const
{
	return Handle.IsValid()
		&& Pending.ContainsByPredicate([&Handle](const FPendingTimer& Timer) { return Timer.Id == Handle.Id; });
}

void FTimerManager::Tick()
{
	if (Pending.IsEmpty())
	{
		return;
	}
	// Due timers are taken out first: a callback may set new timers (they wait for the next frame) or clear
	// pending ones.
	TArray<FPendingTimer> Due;
	int32 Kept = 0;
	for (int32 Index = 0; Index < Pending.Num(); ++Index)
	{
		// A timer set in frame 7 stays in frame 7 (7 < 7 is false) and runs in frame 8. Kept ones
		// slide down over the gaps, so their order holds.
		if (Pending[Index].SetOnFrame < FrameNumber)
		{
			Due.Add(std::move(Pending[Index]));
		}
		else
		{
			if (Kept != Index)
			{
				Pending[Kept] = std::move(Pending[Index]);
			}
			++Kept;
		}
	}
	Pending.SetNum(Kept);
	for (FPendingTimer& Timer : Due)
	{
		if (Timer.bHasOwner && Timer.Owner.Get() == nullptr)
		{
			continue;
		}
		Timer.Callback();
	}
}
