// The fix qualities that Tockwise's diagnostics and TockwiseCheck may advise
// adding to GPSFixQualities: one rule, so that the two never disagree.
#pragma once

// True for "1" (GPS), "2" (differential), "3" (PPS), "4" (RTK fixed) and "5"
// (RTK float): the receiver has solved its position, so its time is its own.
// Not "0" or empty (no fix), "6" (estimated: dead reckoning carries the last
// fix on), "7" (entered by hand), "8" (simulation) or anything else. A user
// may still list those in GPSFixQualities; they are never advised.
bool FixQualityAdvisable(const char* quality);
