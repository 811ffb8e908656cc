#pragma once

// AKVHUD: the canvas HUD drawn during play.
// Registered in "/Script/Korvanthel" at module start-up.

#include "Engine/HUD.h"

class AKVHUD : public AHUD
{
	DECLARE_CLASS(AKVHUD, AHUD)

public:
	AKVHUD() = default;
};
