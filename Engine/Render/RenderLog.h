#pragma once

// The render module's log category: start-up of the window and GL context, fonts, screenshots and refused
// render operations.

#include "Core/Logging.h"

DECLARE_LOG_CATEGORY_EXTERN(LogRender);
