/*
 * Defines the log category that the style set's failed lookups write to.
 */
#include "Slate/SlateLog.h"

DEFINE_LOG_CATEGORY(LogSlate);
