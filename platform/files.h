// Files, the current directory and profile (.ini) files.
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "platform/types.h"

namespace platform {

// CreateFileA with no security attributes and no template; kInvalidHandle on
// failure. COM device names open the serial port.
Handle create_file(const char* path, std::uint32_t access, std::uint32_t shareMode,
                   std::uint32_t disposition, std::uint32_t flagsAndAttributes);

// Moves the file pointer to the end of the file (distance 0, FILE_END).
bool seek_to_end(Handle file);

// One synchronous write or read, no OVERLAPPED.
bool write_file(Handle file, const void* data, std::uint32_t length, std::uint32_t& written);
bool read_file(Handle file, void* data, std::uint32_t length, std::uint32_t& got);

bool close_handle(Handle handle);

bool delete_file(const char* path);

// GetFileAttributesExA: when the file was last written, by the system clock
// (UTC); false when there is no such file.
bool file_write_time(const char* path, FileTime& time);

// GetCurrentDirectoryA: the length copied, or the size needed when the buffer
// is too small, or 0 on failure.
std::uint32_t get_current_directory(std::uint32_t size, char* buffer);

// GetTempPathA: the user's temporary folder with its trailing backslash; the
// length copied, or the size needed when the buffer is too small, or 0.
std::uint32_t get_temp_path(std::uint32_t size, char* buffer);

// GetPrivateProfileStringA: the key's value (or the default text when the
// file, section or key is missing), cut to size - 1 characters and
// zero-terminated; returns the count of characters copied.
std::uint32_t get_profile_string(const char* section, const char* key, const char* defaultText,
                                 char* buffer, std::uint32_t size, const char* path);

// GetPrivateProfileSectionA: every line of the section, in order, each
// zero-terminated ("key=value" as the file has it; comment lines may be
// among them), the list ended by one more zero. A list that does not fit is
// cut at size - 2, and that is returned; otherwise the characters copied
// without the last zero. A missing file or section gives an empty list (0).
std::uint32_t get_profile_section(const char* section, char* buffer, std::uint32_t size,
                                  const char* path);

}  // namespace platform
