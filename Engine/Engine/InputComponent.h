#pragma once

// UInputComponent: binds named actions and axes of the player input to handlers. The player controller makes
// one for the pawn it controls and hands it to the pawn's SetupPlayerInputComponent; its player input then
// dispatches to it each frame (PlayerInput.h). A binding holds its object weakly: once the object is gone
// (destroyed or reclaimed) the binding does nothing. Bindings run on the game thread inside input processing.

#include "Core/Array.h"
#include "Core/Function.h"
#include "Core/Name.h"
#include "CoreUObject/WeakObjectPtr.h"
#include "Engine/ActorComponent.h"
#include "Engine/InputCoreTypes.h"

#include <type_traits>

// An action handler: runs on one event (pressed or released) of any key mapped to the action name.
struct FInputActionBinding
{
	FName ActionName;
	EInputEvent KeyEvent = IE_Pressed;
	bool bExecuteWhenPaused = false; // also runs while the game is paused
	TWeakObjectPtr<UObject> Object;  // the handler's object; the binding is dead once it is gone
	TFunction<void()> Handler;       // called only while Object is alive

	// True while the handler's object is alive.
	bool IsBound() const { return Object.IsValid() && static_cast<bool>(Handler); }
	// Calls the handler when bound; false when it did nothing.
	bool Execute() const;
};

// An axis handler: runs every processed frame with the axis value (0 while no mapped key is held).
struct FInputAxisBinding
{
	FName AxisName;
	bool bExecuteWhenPaused = false;
	TWeakObjectPtr<UObject> Object;
	TFunction<void(float)> Handler;
	float AxisValue = 0.0f; // the value of the last processing that reached this binding

	bool IsBound() const { return Object.IsValid() && static_cast<bool>(Handler); }
	bool Execute(float Value) const;
};

class UInputComponent : public UActorComponent
{
	DECLARE_CLASS(UInputComponent, UActorComponent)

public:
	UInputComponent();

	// Binds a member function of Object to an event of an action. The returned binding (valid until the next
	// bind on this component) lets the caller set bExecuteWhenPaused.
	template <typename UserClass>
	FInputActionBinding& BindAction(FName ActionName, EInputEvent KeyEvent, UserClass* Object,
		void (UserClass::*Function)())
	{
		static_assert(std::is_base_of_v<UObject, UserClass>, "input bindings hold their object weakly");
		FInputActionBinding Binding;
		Binding.ActionName = ActionName;
		Binding.KeyEvent = KeyEvent;
		Binding.Object = Object;
		Binding.Handler = [Object, Function]() { (Object->*Function)(); };
		return AddActionBinding(std::move(Binding));
	}
	// Binds a member function of Object to an axis; it receives the axis value every processed frame.
	template <typename UserClass>
	FInputAxisBinding& BindAxis(FName AxisName, UserClass* Object, void (UserClass::*Function)(float))
	{
		static_assert(std::is_base_of_v<UObject, UserClass>, "input bindings hold their object weakly");
		FInputAxisBinding Binding;
		Binding.AxisName = AxisName;
		Binding.Object = Object;
		Binding.Handler = [Object, Function](float Value) { (Object->*Function)(Value); };
		return AddAxisBinding(std::move(Binding));
	}

	// Appends a prepared binding (Object and Handler set by the caller); returns it as stored.
	FInputActionBinding& AddActionBinding(FInputActionBinding Binding);
	FInputAxisBinding& AddAxisBinding(FInputAxisBinding Binding);
	void ClearActionBindings() { ActionBindings.Reset(); }
	void ClearAxisBindings() { AxisBindings.Reset(); }

	const TArray<FInputActionBinding>& GetActionBindings() const { return ActionBindings; }
	const TArray<FInputAxisBinding>& GetAxisBindings() const { return AxisBindings; }
	// The value the first axis binding of the name got at the last processing; 0 when there is none.
	float GetAxisValue(FName AxisName) const;

	// Internal (the player input's processing): stores the value an axis binding is about to receive.
	void SetAxisBindingValue(int32 BindingIndex, float Value);

private:
	TArray<FInputActionBinding> ActionBindings;
	TArray<FInputAxisBinding> AxisBindings;
};
