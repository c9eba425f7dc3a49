// The one console line for a Tockwise.ini key whose value is refused.
#pragma once

// "Tockwise.ini: KEY "VALUE" is not WANTED; using USED"; a long value is
// shown cut.
void WarnBadSetting(const char* key, const char* value, const char* wanted, const char* used);
