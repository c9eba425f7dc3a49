// The keys of [Tockwise] that Tockwise reads. One list, which Tockwise and
// TockwiseCheck both use to name a key that is none of them.
#pragma once

// The keys, in the order Tockwise.ini.sample gives them.
extern const char* const kTockwiseKeys[];
extern const int kTockwiseKeyCount;

// Whether the name is one of the keys, in any case (as the profile reader
// takes them).
bool IsTockwiseKey(const char* name);

// The key the name most resembles: one whose name holds it (a name of four
// or more letters: "Baud" in GPSBaudRate), or whose spelling is at most half
// its letters away (a letter left out, added, changed or two swapped count
// one each); the nearest such, the first on a tie. nullptr when none is.
const char* ResemblingKey(const char* name);
