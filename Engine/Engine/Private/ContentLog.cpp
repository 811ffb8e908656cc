/*
 * Defines, once, the log categories that the header declares.
 */
#include "ContentLog.h"

DEFINE_LOG_CATEGORY(LogContent);
DEFINE_LOG_CATEGORY(LogAudio);
