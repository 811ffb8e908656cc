/*
 * Holds the one definition of the log category the launcher's sources share.
 */
#include "Launch/LaunchLog.h"

DEFINE_LOG_CATEGORY(LogLaunch);
