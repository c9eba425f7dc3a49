// The paths of the files Tockwise keeps: a directory and a file name.
#pragma once

#include <cstddef>

// Builds a file path: directory, one backslash, name, whatever the directory
// ends with (a doubled separator names the same file). False, with the path
// emptied, when it does not fit in size bytes.
bool BuildFilePath(char* path, std::size_t size, const char* directory, const char* name);
