// Configuration and file layout: the install directory's files, Tockwise.ini
// and the registry value InstallPath.
#pragma once

#include <cstddef>
#include <cstdint>

// Prints the one-line error for a path that would not fit its buffer and
// so keeps the program from starting; what names the part that is too long.
void RefuseTooLong(const char* what);

// portIndex for a COM port number: the number minus 1, wrapping as the
// 32-bit value does; no range check (COM0 or a negative number never opens).
std::int32_t PortIndexOf(int portNumber);

// Sets flagPath and logPath from programState.installDirectory and the
// LogPath setting, removes the flag file and the old log, writes "Program
// startup" and reads the port, the baud rate, the sync interval and the
// receiver settings (a bad one is named on the console). When a
// path does not fit its buffer it prints a one-line error naming it, changes
// nothing on disk and returns false.
bool LoadConfiguration();

// Reads InstallPath into programState.installDirectory; leaves it empty when
// the key or value is missing, not REG_SZ, or too long for the buffer.
void LookUpInstallPath();
