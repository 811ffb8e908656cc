/*
 * Builds the pawn around one camera subobject at 80 degrees, with the controller's yaw left out of
 * its rotation.
 */
#include "EngineSmoke/SmokePawn.h"

#include "CoreUObject/Reflection.h"
#include "Engine/CameraComponent.h"

BEGIN_CLASS(ASmokePawn, "/Script/EngineSmoke")
FIELD_NOSAVE(Camera)
END_CLASS()

ASmokePawn::ASmokePawn()
{
	Camera = CreateDefaultSubobject<UCameraComponent>(FName(TEXT("Camera")));
	Camera->SetFieldOfView(FieldOfViewDeg);
	bUseControllerRotationYaw = false;
}
