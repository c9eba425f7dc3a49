#include "clocksync/state.h"

ProgramState programState;  // constant-initialised: all members have constant initialisers
