#pragma once

// ASmokePawn: the smoke scene's view: a pawn that is a camera, placed by the game mode, so the
// view is exactly the actor's place and rotation.

#include "Engine/Pawn.h"

class UCameraComponent;

class ASmokePawn : public APawn
{
	DECLARE_CLASS(ASmokePawn, APawn)

public:
	static constexpr float FieldOfViewDeg = 80.0f;

	ASmokePawn();

	UCameraComponent* Camera = nullptr;
};
