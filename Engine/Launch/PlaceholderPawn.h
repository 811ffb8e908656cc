#pragma once

// APlaceholderPawn: the placeholder game mode's view: a pawn that is a camera, placed by the game mode, so the
// view is exactly the actor's place and rotation.

#include "Engine/Pawn.h"

class UCameraComponent;

class APlaceholderPawn : public APawn
{
	DECLARE_CLASS(APlaceholderPawn, APawn)

public:
	static constexpr float FieldOfViewDeg = 80.0f;

	APlaceholderPawn();

	UCameraComponent* Camera = nullptr;
};
