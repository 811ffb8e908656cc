#pragma once

// FTimerManager: the world's next-tick timers. A timer set during frame N (or between frames N and N+1) runs
// once in the timer step of the first frame after N, after that frame's ticks; one set from inside a timer
// runs in the following frame. Timers wait while the world is paused. A timer bound to an object holds it
// weakly: when the object is gone or destroyed by then, the timer is dropped without a call.

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/Function.h"
#include "CoreUObject/WeakObjectPtr.h"

#include <type_traits>

struct FTimerHandle
{
	uint64 Id = 0; // 0 = no timer

	bool IsValid() const { return Id != 0; }
	void Invalidate() { Id = 0; }
	friend bool operator==(const FTimerHandle& A, const FTimerHandle& B) { return A.Id == B.Id; }
};

class FTimerManager
{
public:
	// Calls Callback in the next frame's timer step.
	FTimerHandle SetTimerForNextTick(TFunction<void()> Callback);
	// Calls (Object->*Method)() in the next frame's timer step unless Object is gone by then. Method may belong
	// to a base class of T.
	template <typename T, typename TMethodOwner>
	FTimerHandle SetTimerForNextTick(T* Object, void (TMethodOwner::*Method)())
	{
		static_assert(std::is_base_of_v<TMethodOwner, T>, "the method must belong to the object's class");
		TWeakObjectPtr<T> WeakObject(Object);
		return AddTimer(
			[WeakObject, Method]()
			{
				if (T* Live = WeakObject.Get())
				{
					(Live->*Method)();
				}
			},
			Object);
	}
	// Cancels a timer that has not run; the handle is invalidated either way.
	void ClearTimer(FTimerHandle& Handle);
	bool IsTimerPending(const FTimerHandle& Handle) const;
	int32 GetNumPendingTimers() const { return Pending.Num(); }

	// Internal: the world's frame number as it changes (the world calls it at the start of every frame).
	void SetFrameNumber(int64 InFrameNumber) { FrameNumber = InFrameNumber; }
	// Internal: runs every timer set before the current frame, in the order they were set.
	void Tick();
	// Internal: drops every timer (the world is ending).
	void ClearAllTimers() { Pending.Empty(); }

private:
	struct FPendingTimer
	{
		uint64 Id = 0;
		int64 SetOnFrame = 0;
		TFunction<void()> Callback;
		FWeakObjectPtr Owner;
		bool bHasOwner = false;
	};

	FTimerHandle AddTimer(TFunction<void()> Callback, const UObject* Owner);

	TArray<FPendingTimer> Pending;
	uint64 NextId = 1;
	int64 FrameNumber = 0;
};
