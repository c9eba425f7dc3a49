// Upkeep of a file that grows across runs: its size, reading its tail,
// cutting it back and moving it aside.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace platform {

// GetFileSizeEx.
bool file_size(Handle file, std::uint64_t& size);

// Reads up to length bytes from offset (SetFilePointerEx from the start, then
// one ReadFile); the file pointer is left after them.
bool read_at(Handle file, std::uint64_t offset, void* data, std::uint32_t length,
             std::uint32_t& got);

// Cuts the file to size bytes (SetFilePointerEx, SetEndOfFile); the file
// pointer is left at the new end.
bool cut_file(Handle file, std::uint64_t size);

// MoveFileExA with MOVEFILE_REPLACE_EXISTING: renames from to to, replacing
// a file of that name. Fails while either is open without delete sharing.
bool replace_file(const char* from, const char* to);

}  // namespace platform
