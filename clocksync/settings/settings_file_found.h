// Tockwise run by hand in a folder without Tockwise.ini would quietly use
// COM1 and write its log there (from an administrator prompt: System32).
#pragma once

// Says once, as a settings warning, when the configuration file is not there
// and the defaults are used. A file that is there but cannot be read is not
// named here.
void WarnIfNoSettingsFile(const char* configPath);
