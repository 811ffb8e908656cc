#pragma once

// IPrimitiveListener: told about every primitive component of a world as it joins, moves, changes its
// collision or shape, and leaves. Collision and rendering modules keep their own data in step through it.
// Calls arrive synchronously on the game thread, in the order the changes happen; a listener must not
// create, destroy or move components from inside a call.

class UPrimitiveComponent;

class IPrimitiveListener
{
public:
	virtual ~IPrimitiveListener() = default;

	// The component joined the world (its owner spawned, or it was registered later).
	virtual void OnPrimitiveAdded(UPrimitiveComponent* Component) = 0;
	// Its world transform (and so its bounds) changed.
	virtual void OnPrimitiveMoved(UPrimitiveComponent* Component) = 0;
	// Its collision state, responses, shape or its owner's collision switch or hidden state changed.
	virtual void OnPrimitiveChanged(UPrimitiveComponent* Component) = 0;
	// The component leaves the world (destroyed, or its owner destroyed); the pointer is still valid here.
	virtual void OnPrimitiveRemoved(UPrimitiveComponent* Component) = 0;
};
