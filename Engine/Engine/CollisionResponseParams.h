#pragma once

// FCollisionResponseParams: how a query responds to the objects it meets. A shape blocks a query on a channel
// exactly when its component's response to that channel is Block, so the only response kept here is the
// default one; calls pass it (or nothing) as they do on the platform.

struct FCollisionResponseParams
{
	static const FCollisionResponseParams DefaultResponseParam;
};

inline const FCollisionResponseParams FCollisionResponseParams::DefaultResponseParam{};
