#pragma once

// The engine smoke program's log category.

#include "Core/Logging.h"

DECLARE_LOG_CATEGORY_EXTERN(LogEngineSmoke);
