// The check's findings, as the user reads them.
#pragma once

#include "checker/search/port_check.h"
#include "checker/search/tally.h"

void PrintPortResult(int number, const PortResult& result, const Tally& tally);

// Whether Tockwise, run as this account, may set the clock, and whether the
// Windows Time service would set it too.
void PrintTimeRights();
