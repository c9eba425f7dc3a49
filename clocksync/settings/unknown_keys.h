// A key in [Tockwise] that Tockwise does not read: a misspelt key is as good
// as none, and its default would be used without a word.
#pragma once

// One settings warning per such name, in the order the names first come:
// "Tockwise.ini: GPSTimeOfsetMs is not a key Tockwise reads; did you mean
// GPSTimeOffsetMs? The line is ignored" (without a key it resembles: "...
// reads; the line is ignored").
void WarnUnknownKeys(const char* configPath);
