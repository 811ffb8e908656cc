/*
 * Builds a pawn that carries its own camera, with the field of view fixed by the class constant.
 */
#include "Launch/PlaceholderPawn.h"

#include "CoreUObject/Reflection.h"
#include "Engine/CameraComponent.h"

BEGIN_CLASS(APlaceholderPawn, "/Script/Launch")
FIELD_NOSAVE(Camera)
END_CLASS()

APlaceholderPawn::APlaceholderPawn()
{
	Camera = CreateDefaultSubobject<UCameraComponent>(FName(TEXT("Camera")));
	Camera->SetFieldOfView(FieldOfViewDeg);
	// Keeps the controller's yaw from turning the pawn, so the rotation it was given stays.
	bUseControllerRotationYaw = false;
}
