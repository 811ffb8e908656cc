/*
 * Keeps action and axis bindings in the order they were added and runs a handler only while its
 * object is alive.
 */
#include "Engine/InputComponent.h"

#include "CoreUObject/Reflection.h"

BEGIN_CLASS(UInputComponent, "/Script/Engine")
END_CLASS()

bool FInputActionBinding::Execute() const
{
	// Must come before the call: a handler made by BindAction captures a raw object pointer, which
	// dangles once the object is gone.
	if (!IsBound())
	{
		return false;
	}
	Handler();
	return true;
}

bool FInputAxisBinding::Execute(float Value) const
{
	if (!IsBound())
	{
		return false;
	}
	Handler(Value);
	return true;
}

UInputComponent::UInputComponent()
{
	PrimaryComponentTick.bCanEverTick = false;
}

FInputActionBinding& UInputComponent::AddActionBinding(FInputActionBinding Binding)
{
	return ActionBindings.Emplace_GetRef(std::move(Binding));
}

FInputAxisBinding& UInputComponent::AddAxisBinding(FInputAxisBinding Binding)
{
	return AxisBindings.Emplace_GetRef(std::move(Binding));
}

float UInputComponent::GetAxisValue(FName AxisName) const
{
	for (const FInputAxisBinding& Binding : AxisBindings)
	{
		if (Binding.AxisName == AxisName)
		{
			return Binding.AxisValue;
		}
	}
	return 0.0f;
}

void UInputComponent::SetAxisBindingValue(int32 BindingIndex, float Value)
{
	// An index outside the array is ignored, so nothing is stored.
	if (AxisBindings.IsValidIndex(BindingIndex))
	{
		AxisBindings[BindingIndex].AxisValue = Value;
	}
}
