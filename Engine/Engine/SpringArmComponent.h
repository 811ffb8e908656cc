#pragma once

// USpringArmComponent: a camera boom. Its socket (where attached children sit) is TargetArmLength behind the
// arm's origin along the arm's rotation, moved by SocketOffset in the arm's own frame (x forward, y right,
// z up). The rotation is the owning pawn's view rotation when bUsePawnControlRotation, else the component's.
// With camera lag the origin the arm hangs from follows the component's location by the fraction
// clamp(CameraLagSpeed x dt, 0, 1) of the gap each tick, so the camera trails a moving pawn; without lag, or on
// the first update, it sits on the component. There is no collision probe: the arm keeps its length.
// The socket is recomputed each tick (and when the arm is registered); between ticks it moves rigidly with
// the component.

#include "Core/Vector.h"
#include "Engine/SceneComponent.h"

class USpringArmComponent : public USceneComponent
{
	DECLARE_CLASS(USpringArmComponent, USceneComponent)

public:
	USpringArmComponent();

	float TargetArmLength = 300.0f;             // cm from the origin back to the socket
	FVector SocketOffset = FVector::ZeroVector; // cm, in the arm's rotated frame, applied at the socket end
	FVector TargetOffset = FVector::ZeroVector; // cm, in world axes, added to the origin before the lag
	bool bUsePawnControlRotation = false;
	bool bEnableCameraLag = false;
	float CameraLagSpeed = 10.0f; // 1/s; 0 or less freezes the lagged origin

	// The world transform of the socket (the arm's end); children attached to the arm sit in this frame.
	FTransform GetSocketTransform() const override;
	// The lagged origin after the last update (the point the arm hangs from).
	const FVector& GetLaggedOrigin() const { return PreviousDesiredOrigin; }
	// Recomputes the socket at once; DeltaSeconds drives the lag (0 with bDoLag false snaps the lag).
	void UpdateDesiredArmLocation(bool bDoLag, float DeltaSeconds);

	void TickComponent(float DeltaSeconds) override;
	void OnRegister() override;

private:
	FRotator GetTargetRotation() const;

	FVector PreviousDesiredOrigin = FVector::ZeroVector;
	bool bHasPreviousOrigin = false;
	FTransform RelativeSocketTransform; // the socket in the component's own frame
};
