/*
 * Keeps the bindable actions in one constant row table and derives the name, label and default key
 * lists from it, so an index means the same action in all three. Each list is built by the first
 * call that asks for it and returned by reference from then on. The key filter works by exclusion
 * and leaves the wheel to the end, since only there does the answer depend on which action is
 * asked about.
 */
#include "Korvanthel/Persistence/KVKeyBindings.h"

namespace
{
struct FBindingRow
{
	const TCHAR* ActionName;
	const TCHAR* Label;
	// Held by address, so the key itself is read when GetDefaultKeys copies it, not when this
	// table is initialised.
	const FKey* DefaultKey;
};

// One row per bindable action in binding order. The default keys point at the engine's key constants, which
// exist before any table is built on first use.
const FBindingRow BindingRows[KVKeyBindings::ActionCount] = {
	{TEXT("Forward+"), TEXT("Avanzar"), &EKeys::W},
	{TEXT("Forward-"), TEXT("Retroceder"), &EKeys::S},
	{TEXT("Right-"), TEXT("Izquierda"), &EKeys::A},
	{TEXT("Right+"), TEXT("Derecha"), &EKeys::D},
	{TEXT("Jump"), TEXT("Saltar"), &EKeys::SpaceBar},
	{TEXT("Sprint"), TEXT("Correr (mantener)"), &EKeys::LeftShift},
	{TEXT("Aim"), TEXT("Apuntar"), &EKeys::RightMouseButton},
	{TEXT("Fire"), TEXT("Disparar (mantener)"), &EKeys::LeftMouseButton},
	{TEXT("Dash"), TEXT("Dash"), &EKeys::LeftControl},
	{TEXT("Melee"), TEXT("Cuerpo a cuerpo"), &EKeys::F},
	{TEXT("Interact"), TEXT("Interactuar"), &EKeys::E},
	{TEXT("Lock"), TEXT("Fijar / soltar"), &EKeys::Q},
	{TEXT("Revive"), TEXT("Reactivar"), &EKeys::R},
	{TEXT("Defense"), TEXT("Guardia frontal"), &EKeys::One},
	{TEXT("Utility"), TEXT("Pulso"), &EKeys::Two},
	{TEXT("NextTarget"), TEXT("Siguiente objetivo"), &EKeys::MouseScrollUp},
};

// Keys no action may take: the pause key, the console, the engine's fullscreen toggle, the system's window and
// application shortcuts, and the placeholder that stands for any key.
bool IsReservedKey(const FKey& Key)
{
	const FKey* const ReservedKeys[] = {
		&EKeys::Escape,
		&EKeys::LeftAlt,
		&EKeys::RightAlt,
		&EKeys::LeftCommand,
		&EKeys::RightCommand,
		&EKeys::F4,
		&EKeys::F11,
		&EKeys::Tilde,
		&EKeys::AnyKey,
	};
	for (const FKey* Reserved : ReservedKeys)
	{
		if (Key == *Reserved)
		{
			return true;
		}
	}
	return false;
}

bool IsWheelStep(const FKey& Key)
{
	return Key == EKeys::MouseScrollUp || Key == EKeys::MouseScrollDown;
}
} // namespace

FKey KVKeyBindings::FindKeyByName(const FString& Name)
{
	// Overlong text is turned away before the table walk; a name of exactly 64 units still passes.
	if (Name.IsEmpty() || Name.Len() > MaxKeyNameChars)
	{
		return EKeys::Invalid;
	}
	for (const FKeyDetails& Details : EKeys::GetAllKeyDetails())
	{
		if (Details.Key.ToString().Equals(Name, ESearchCase::IgnoreCase))
		{
			// Returns the table's own key, so "spacebar" comes back as SpaceBar in the engine's
			// spelling.
			return Details.Key;
		}
	}
	return EKeys::Invalid;
}

const TArray<FName>& GetBindableActions()
{
	// A function static is initialised once even if first calls race, and the returned reference
	// stays valid afterwards.
	static const TArray<FName> Actions = []
	{
		TArray<FName> Names;
		for (const FBindingRow& Row : BindingRows)
		{
			Names.Add(FName(Row.ActionName));
		}
		return Names;
	}();
	return Actions;
}

const TArray<FString>& GetActionLabels()
{
	static const TArray<FString> Labels = []
	{
		TArray<FString> Texts;
		for (const FBindingRow& Row : BindingRows)
		{
			Texts.Add(FString(Row.Label));
		}
		return Texts;
	}();
	return Labels;
}

const TArray<FKey>& GetDefaultKeys()
{
	static const TArray<FKey> Keys = []
	{
		TArray<FKey> Defaults;
		for (const FBindingRow& Row : BindingRows)
		{
			Defaults.Add(*Row.DefaultKey);
		}
		return Defaults;
	}();
	return Keys;
}

bool IsKeyAllowedForAction(int32 ActionIndex, const FKey& Key)
{
	// The wheel test below relies on this range check: without it index 16 would pass as one at or
	// above FirstWheelIndex.
	if (ActionIndex < 0 || ActionIndex >= KVKeyBindings::ActionCount || !Key.IsValid())
	{
		return false;
	}
	if (Key.IsGamepadKey() || Key.IsTouch() || Key.IsAxis1D() || Key.IsAxis2D() || Key.IsAxis3D())
	{
		return false;
	}
	if (IsReservedKey(Key))
	{
		return false;
	}
	if (IsWheelStep(Key))
	{
		// Jump sits below the wheel range and needs its own test: indices 4 and 8 to 15 accept the
		// wheel, 0 to 3 and 5 to 7 refuse it.
		return ActionIndex == KVKeyBindings::JumpIndex || ActionIndex >= KVKeyBindings::FirstWheelIndex;
	}
	// Only this one pairing is judged; a key already bound to another action is still accepted
	// here.
	return true;
}
