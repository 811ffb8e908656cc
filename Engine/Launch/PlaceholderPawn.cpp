#include "Launch/PlaceholderPawn.h"

#include "CoreUObject/Reflection.h"
#include "Engine/CameraComponent.h"

KV_BEGIN_CLASS(APlaceholderPawn, "/Script/Launch")
KV_FIELD_NOSAVE(Camera)
KV_END_CLASS()

APlaceholderPawn::APlaceholderPawn()
{
	Camera = CreateDefaultSubobject<UCameraComponent>(FName(TEXT("Camera")));
	Camera->SetFieldOfView(FieldOfViewDeg);
	bUseControllerRotationYaw = false;
}
