// Reading a file that Tockwise appends to meanwhile, and may move aside to
// its ".old" name: opened sharing reading, writing and deletion, or a line
// Tockwise writes while it is read would be lost.
#pragma once

#include <cstdint>

// Hands the file's bytes to take, chunk by chunk, in order; false when the
// file cannot be opened.
bool ReadWhileTockwiseWrites(const char* path,
                             void (*take)(const char* bytes, std::uint32_t length, void* context),
                             void* context);
