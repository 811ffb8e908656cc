#pragma once

// FKeyEvent: a keyboard (or game controller) key going down, repeating or coming up, for the focused widget.

#include "Engine/InputCoreTypes.h"

class FKeyEvent
{
public:
	FKeyEvent() = default;
	FKeyEvent(const FKey& InKey, bool bInIsRepeat)
		: Key(InKey)
		, bIsRepeat(bInIsRepeat)
	{
	}

	const FKey& GetKey() const { return Key; }
	// True for the platform's auto-repeat while the key is held (key-down events only).
	bool IsRepeat() const { return bIsRepeat; }

private:
	FKey Key;
	bool bIsRepeat = false;
};
