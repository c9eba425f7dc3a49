// The program driver of Tockwise: start-up, the main loop and shutdown.
#pragma once

// Runs Tockwise with main's arguments. The single argument "@" selects
// service mode (install directory from the registry); any other command line
// runs interactively in the current directory, its first three arguments
// overriding the port, the baud rate and the sync interval. Returns the exit
// code: 0 after q or the shutdown flag file, 1 when a path is too long to
// start with.
int RunTockwise(int argc, char** argv);
