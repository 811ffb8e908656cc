#pragma once

// The widget toolkit's log category.

#include "Core/Logging.h"

DECLARE_LOG_CATEGORY_EXTERN(LogSlate);
