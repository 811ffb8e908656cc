/*
 * Defines the log category that the engine module writes to.
 */
#include "Engine/EngineLog.h"

DEFINE_LOG_CATEGORY(LogEngine);
