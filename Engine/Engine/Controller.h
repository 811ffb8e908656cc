#pragma once

// AController: possesses at most one pawn and owns the view direction (control rotation, degrees).
// Controllers tick after every other actor in a frame.

#include "Core/Rotator.h"
#include "Engine/Actor.h"
#include "Engine/Pawn.h"

class AController : public AActor
{
	DECLARE_CLASS(AController, AActor)

public:
	AController();

	// Takes control of InPawn (releasing any pawn held before, and taking InPawn from its old controller).
	// nullptr or a pawn being destroyed only releases the current pawn.
	virtual void Possess(APawn* InPawn);
	virtual void UnPossess();
	APawn* GetPawn() const { return Pawn; }
	template <typename T>
	T* GetPawn() const
	{
		return Cast<T>(Pawn);
	}

	virtual void SetControlRotation(const FRotator& NewRotation);
	FRotator GetControlRotation() const { return ControlRotation; }

	void Destroyed() override;

protected:
	FRotator ControlRotation = FRotator::ZeroRotator;

private:
	APawn* Pawn = nullptr;
};
