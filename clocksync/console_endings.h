// The console's control events: Ctrl+C, Ctrl+Break, closing the window,
// logging off and shutting down. Each ends the program at once, as it always
// has (without "Program shutdown" in the log), but a steered clock's rate is
// handed back first and the log says so. A logoff reaches the service's
// Tockwise whenever any user logs off: it goes on steering there, as the
// service it belongs to does (should Windows end it all the same, the
// service hands the rate back).
#pragma once

#include "platform/console.h"

// The reason the log's release line gives for an event.
const char* EndingReason(platform::ConsoleControl control);

// Sets the handler; serviceMode: the program runs for the service.
void ListenForConsoleEndings(bool serviceMode);
