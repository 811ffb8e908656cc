/*
 * Defines the log category that the header declares for other sources.
 */
#include "EngineSmoke/SmokeLog.h"

DEFINE_LOG_CATEGORY(LogEngineSmoke);
