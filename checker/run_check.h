// TockwiseCheck: finds the GPS receiver on the COM ports, measures it, and
// prints the Tockwise.ini lines to use. Changes nothing: it only reads.
#pragma once

// The whole program. Exit code: 0 a usable receiver was found, 1 none,
// 2 bad arguments.
int RunCheck(int argc, char** argv);
