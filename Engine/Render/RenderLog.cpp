/*
 * Defines the log category that the render code writes to.
 */
#include "Render/RenderLog.h"

DEFINE_LOG_CATEGORY(LogRender);
