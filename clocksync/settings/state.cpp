#include "clocksync/settings/state.h"

ProgramState programState;  // constant-initialised: all members have constant initialisers
