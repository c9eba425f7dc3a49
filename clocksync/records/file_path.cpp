#include "clocksync/records/file_path.h"

#include <cstdio>

bool BuildFilePath(char* path, std::size_t size, const char* directory, const char* name) {
  const int length = std::snprintf(path, size, "%s\\%s", directory, name);
  if (length >= 0 && static_cast<std::size_t>(length) < size) return true;
  path[0] = '\0';
  return false;
}
