// TockwiseCheck: finds the GPS receiver on the COM ports, measures it, and
// prints the Tockwise.ini lines to use, compared with the Tockwise.ini there
// is. Changes nothing but that file, and only when asked (--write).
#pragma once

// The whole program. Exit code: 0 a usable receiver was found, 1 none,
// 2 bad arguments, 3 --write could not change Tockwise.ini, 4 a receiver
// without a fix yet; --ntp: 5, 6 and 7 (checker/ntp/ntp_summary.h).
int RunCheck(int argc, char** argv);
