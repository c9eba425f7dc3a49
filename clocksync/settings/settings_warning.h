// The one console line for a Tockwise.ini key whose value is refused.
#pragma once

// "Tockwise.ini: KEY "VALUE" is not WANTED; using USED"; a long value is
// shown cut.
void WarnBadSetting(const char* key, const char* value, const char* wanted, const char* used);

// "Command line: WHAT "VALUE" is not WANTED; using USED", the same line for a
// command-line argument that is refused.
void WarnBadArgument(const char* what, const char* value, const char* wanted, const char* used);
