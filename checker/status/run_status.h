// TockwiseCheck --status: reads, changes nothing, touches no port.
#pragma once

#include "checker/console/check_options.h"

// The exit code: the verdict (status.h).
int RunStatus(const CheckOptions& options);
