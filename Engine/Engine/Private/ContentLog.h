#pragma once

// Log categories of the content layer: LogContent for assets loaded by path, LogAudio for the audio devices.

#include "Core/Logging.h"

DECLARE_LOG_CATEGORY_EXTERN(LogContent);
DECLARE_LOG_CATEGORY_EXTERN(LogAudio);
