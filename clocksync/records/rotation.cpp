#include "clocksync/records/rotation.h"

#include "platform/file_upkeep.h"

bool RotationDue(std::uint64_t size, std::size_t length) {
  return size > 0 && size + length > kRotationLimit;
}

bool MoveAside(const char* path, const char* oldPath) {
  return oldPath[0] != '\0' && platform::replace_file(path, oldPath);
}
