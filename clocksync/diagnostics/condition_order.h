// How the diagnostics rank the receiver link's conditions: the order is
// this table's, not the values of Condition.
#pragma once

#include <cstdint>

#include "clocksync/diagnostics/diagnostic_lines.h"

// A named problem ends (and its end line is written) only when the current
// problem stands at a later stage, or there is none. The port's conditions
// share the first stage: while the port is not open one may follow another,
// and "COM1 is open" waits until it is.
int StageOf(Condition condition);

// How long a condition must hold before it is named. The receiver's
// conditions run on timers of their own and are named when they hold.
std::uint32_t LimitOf(Condition condition);

// The port's conditions are told apart also by their error and step: a
// port that fails with 2 and then with 5 gets a second line.
bool NamedWithError(Condition condition);
