/*
 * Connects the controller to its player input and keeps one input component alive for the pawn it
 * controls. Events pass straight through to the player input's queue; TickPlayerInput later brings
 * the pawn's component up to date, builds the stack from it and has the queue processed against
 * that stack.
 */
#include "Engine/PlayerController.h"

#include "Engine/InputComponent.h"
#include "Engine/Pawn.h"
#include "Engine/PlayerInput.h"

bool APlayerController::InputKey(FKey Key, EInputEvent EventType, float AmountDepressed)
{
	return PlayerInput != nullptr && PlayerInput->InputKey(Key, EventType, AmountDepressed);
}

bool APlayerController::InputAxis(FKey Key, float Value)
{
	return PlayerInput != nullptr && PlayerInput->InputAxis(Key, Value);
}

void APlayerController::FlushPressedKeys()
{
	if (PlayerInput != nullptr)
	{
		PlayerInput->FlushPressedKeys();
	}
}

bool APlayerController::FlushKeysOnFocusChange() const
{
	return true;
}

void APlayerController::SetInputMode(const FInputModeDataBase& InData)
{
	InputMode = InData;
}

void APlayerController::TickPlayerInput(float DeltaSeconds, bool bGamePaused)
{
	if (PlayerInput == nullptr)
	{
		return;
	}
	UpdatePawnInputComponent();
	TArray<UInputComponent*> Stack;
	BuildInputStack(Stack);
	PlayerInput->ProcessInputStack(Stack, DeltaSeconds, bGamePaused);
}

void APlayerController::BuildInputStack(TArray<UInputComponent*>& OutStack) const
{
	OutStack.Reset();
	UInputComponent* Component = PawnInputComponent.Get();
	// The pawn may have changed since the last update; the old pawn's component then stays off the
	// stack.
	if (Component != nullptr && InputPawn.Get() == GetPawn())
	{
		OutStack.Add(Component);
	}
}

void APlayerController::UpdatePawnInputComponent()
{
	APawn* Current = GetPawn();
	if (!IsValid(Current) || Current->IsActorBeingDestroyed())
	{
		Current = nullptr;
	}
	// Nothing to do while the pawn is the same and its component still lives. A component
	// destroyed from elsewhere fails this test and is made again for the same pawn.
	if (Current == InputPawn.Get() && (Current == nullptr || PawnInputComponent.IsValid()))
	{
		return;
	}
	if (UInputComponent* Old = PawnInputComponent.Get())
	{
		Old->DestroyComponent();
	}
	PawnInputComponent.Reset();
	InputPawn = Current;
	if (Current == nullptr)
	{
		return;
	}
	UInputComponent* Component = NewObject<UInputComponent>(Current);
	Component->RegisterComponent();
	PawnInputComponent = Component;
	// Comes last, so the pawn binds its handlers on a component that is registered and already
	// recorded here.
	Current->SetupPlayerInputComponent(Component);
}
