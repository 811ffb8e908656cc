#pragma once

// The engine module's log category: lifecycle lines, console commands and refused operations of the world,
// the frame loop and the framework classes.

#include "Core/Logging.h"

DECLARE_LOG_CATEGORY_EXTERN(LogEngine);
