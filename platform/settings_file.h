// Finding and changing a settings (.ini) file: only TockwiseCheck does it.
#pragma once

#include <cstdint>

namespace platform {

// GetModuleFileNameA of the running program: the full path of its .exe,
// zero-terminated. The length copied; 0 on failure or when it does not fit.
std::uint32_t get_program_path(char* buffer, std::uint32_t size);

// WritePrivateProfileStringA: gives the key this value in the section (the
// first line naming the key changes; a key not there is added to the
// section, a section not there to the file, a file not there is made) and
// keeps every other line, comments included. False on failure, with the
// error in last_error() (5: no right to write).
bool write_profile_string(const char* section, const char* key, const char* value,
                          const char* path);

// CopyFileA, replacing `to` when it exists. False on failure (last_error()).
bool copy_file(const char* from, const char* to);

}  // namespace platform
