/*
 * Gathers look input for the local player, turns it into a control rotation and answers questions
 * about the view. ProcessPlayerInput runs the input step first, whose handlers may call the
 * Add...Input methods, and UpdateRotation then consumes the sum, so a handler's look input counts
 * in the same frame. That sum, RotationInput, is zeroed once per processing whether it was applied
 * or dropped. Field of view, view point and projection start from the same FindViewCamera result,
 * so they agree on the camera.
 */
#include "Engine/PlayerController.h"

#include "Core/MathUtility.h"
#include "CoreUObject/Reflection.h"
#include "Engine/CameraComponent.h"
#include "Engine/EngineLog.h"
#include "Engine/GameEngine.h"
#include "Engine/HUD.h"
#include "Engine/Pawn.h"
#include "Engine/PlayerInput.h"
#include "Engine/World.h"

BEGIN_CLASS(APlayerController, "/Script/Engine")
FIELD_NOSAVE(MyHUD)
FIELD_NOSAVE(PlayerInput)
END_CLASS()

namespace
{
constexpr double DegreesToRadians = UE_DOUBLE_PI / 180.0;
} // namespace

APlayerController::APlayerController()
{
	PlayerInput = NewObject<UPlayerInput>(this, UPlayerInput::StaticClass(), FName(TEXT("PlayerInput")));
}

UGameEngine* APlayerController::GetEngine() const
{
	const UWorld* World = GetWorld();
	return World != nullptr ? World->GetEngine() : nullptr;
}

void APlayerController::AddYawInput(float Value)
{
	RotationInput.Yaw += static_cast<double>(Value) * static_cast<double>(InputYawScale);
}

// The default scale is negative, so a positive value lowers the pitch: 1.0 adds -2.5 degrees.
void APlayerController::AddPitchInput(float Value)
{
	RotationInput.Pitch += static_cast<double>(Value) * static_cast<double>(InputPitchScale);
}

void APlayerController::AddRollInput(float Value)
{
	RotationInput.Roll += static_cast<double>(Value) * static_cast<double>(InputRollScale);
}

FString APlayerController::ConsoleCommand(const FString& Command, bool bWriteToLog)
{
	if (bWriteToLog)
	{
		UE_LOG(LogEngine, Display, TEXT("Cmd: %s"), *Command);
	}
	UGameEngine* Engine = GetEngine();
	if (Engine == nullptr)
	{
		UE_LOG(LogEngine, Warning, TEXT("ConsoleCommand: no engine runs this world; '%s' ignored"), *Command);
		return FString();
	}
	FString Reply;
	const bool bHandled = Engine->Exec(Command, &Reply);
	return bHandled ? Reply : FString();
}

bool APlayerController::SetPause(bool bPause)
{
	UWorld* World = GetWorld();
	if (World == nullptr)
	{
		return false;
	}
	World->SetPaused(bPause);
	// Reads the state back from the world, so a request that did not take hold gives false.
	return World->IsPaused() == bPause;
}

bool APlayerController::IsPaused() const
{
	const UWorld* World = GetWorld();
	return World != nullptr && World->IsPaused();
}

void APlayerController::ClientSetHUD(UClass* HUDClass)
{
	if (IsValid(MyHUD))
	{
		MyHUD->Destroy();
	}
	// Cleared before the early return below, so a null class or a missing world leaves no pointer
	// to the destroyed HUD.
	MyHUD = nullptr;
	UWorld* World = GetWorld();
	if (World == nullptr || HUDClass == nullptr)
	{
		return;
	}
	FActorSpawnParameters Parameters;
	Parameters.Owner = this;
	MyHUD = World->SpawnActorOfClassAs<AHUD>(HUDClass, FTransform::Identity, Parameters);
}

UCameraComponent* APlayerController::FindViewCamera() const
{
	const APawn* ViewPawn = GetPawn();
	if (!IsValid(ViewPawn))
	{
		return nullptr;
	}
	for (UActorComponent* Component : ViewPawn->GetComponents())
	{
		UCameraComponent* Camera = Cast<UCameraComponent>(Component);
		if (IsValid(Camera) && Camera->IsActive())
		{
			return Camera;
		}
	}
	return nullptr;
}

void APlayerController::GetPlayerViewPoint(FVector& OutLocation, FRotator& OutRotation) const
{
	if (const UCameraComponent* Camera = FindViewCamera())
	{
		OutLocation = Camera->GetComponentLocation();
		OutRotation = Camera->GetComponentRotation();
		return;
	}
	if (const APawn* ViewPawn = GetPawn(); IsValid(ViewPawn))
	{
		OutLocation = ViewPawn->GetActorLocation() + FVector(0.0, 0.0, ViewPawn->BaseEyeHeight);
		OutRotation = GetControlRotation();
		return;
	}
	OutLocation = GetActorLocation();
	OutRotation = GetControlRotation();
}

float APlayerController::GetViewFieldOfView() const
{
	const UCameraComponent* Camera = FindViewCamera();
	return Camera != nullptr ? Camera->FieldOfView : 90.0f;
}

bool APlayerController::ProjectWorldLocationToScreen(const FVector& WorldLocation, FVector2D& OutScreenLocation,
	bool bPlayerViewportRelative) const
{
	const UGameEngine* Engine = GetEngine();
	if (Engine == nullptr)
	{
		return false;
	}
	const FViewportSize Viewport = Engine->GetViewportSize();
	if (Viewport.Width <= 0 || Viewport.Height <= 0)
	{
		return false;
	}
	FVector ViewLocation;
	FRotator ViewRotation;
	GetPlayerViewPoint(ViewLocation, ViewRotation);
	const FVector Offset = WorldLocation - ViewLocation;
	const double Depth = Offset | ViewRotation.GetForwardVector();
	// Written as a negated comparison so that a depth that is not a number fails too. A depth of
	// exactly 10 also fails, which keeps the divisions by Depth away from zero.
	if (!(Depth > NearClipPlaneCm))
	{
		return false;
	}
	// The clamp keeps the half angle between 0.5 and 89.5 degrees, where the tangent is positive
	// and finite.
	const double HalfFovRad =
		FMath::Clamp(static_cast<double>(GetViewFieldOfView()), 1.0, 179.0) * 0.5 * DegreesToRadians;
	// Horizontal field of view: the viewport's half width spans tan(half fov) at unit depth, and pixels are
	// square, so the same scale applies vertically.
	const double PixelsPerUnit = (static_cast<double>(Viewport.Width) * 0.5) / FMath::Tan(HalfFovRad);
	const double Right = Offset | ViewRotation.GetRightVector();
	const double Up = Offset | ViewRotation.GetUpVector();
	// In a 1280 x 720 viewport at 90 degrees PixelsPerUnit is 640. A point 100 ahead, 50 right and
	// 25 up lands at X = 640 + 0.5 x 640 = 960 and Y = 360 - 0.25 x 640 = 200. Points outside the
	// viewport's edges still return true, with coordinates beyond its size.
	OutScreenLocation.X = static_cast<double>(Viewport.Width) * 0.5 + Right / Depth * PixelsPerUnit;
	OutScreenLocation.Y = static_cast<double>(Viewport.Height) * 0.5 - Up / Depth * PixelsPerUnit;
	return true;
}

void APlayerController::ProcessPlayerInput(float DeltaSeconds, bool bGamePaused)
{
	TickPlayerInput(DeltaSeconds, bGamePaused);
	if (bGamePaused)
	{
		// Without this, look input gathered during a pause would pile up and swing the view on the
		// first unpaused frame.
		RotationInput = FRotator::ZeroRotator;
		return;
	}
	UpdateRotation(DeltaSeconds);
}

void APlayerController::UpdateRotation(float DeltaSeconds)
{
	FRotator NewRotation = ControlRotation + RotationInput;
	RotationInput = FRotator::ZeroRotator;
	// Normalizing must come before the clamp: a pitch of 350 degrees means -10 and stays -10,
	// while clamping first would force it to 89.9.
	NewRotation.Pitch = FMath::Clamp(FRotator::NormalizeAxis(NewRotation.Pitch), -ViewPitchLimitDeg, ViewPitchLimitDeg);
	SetControlRotation(NewRotation);
	if (APawn* ControlledPawn = GetPawn(); IsValid(ControlledPawn))
	{
		ControlledPawn->FaceRotation(ControlRotation, DeltaSeconds);
	}
}

void APlayerController::EndPlay(EEndPlayReason Reason)
{
	Super::EndPlay(Reason);
}
