#pragma once

// The launcher's log category: start-up, the chosen game module and the exit code.

#include "Core/Logging.h"

DECLARE_LOG_CATEGORY_EXTERN(LogLaunch);
