/*
 * Registers the shared light class and keeps its colour in linear form, decoding sRGB input when
 * asked.
 */
#include "Engine/LightComponentBase.h"

#include "CoreUObject/Reflection.h"

BEGIN_CLASS(ULightComponentBase, "/Script/Engine")
END_CLASS()

ULightComponentBase::ULightComponentBase() {}

void ULightComponentBase::SetLightColor(const FLinearColor& NewColor, bool bSRGB)
{
	LightColor = bSRGB ? FLinearColor::FromSRGB(NewColor.R, NewColor.G, NewColor.B, NewColor.A) : NewColor;
}
