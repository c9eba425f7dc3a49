#include "clocksync/records/stats_tail.h"

#include "platform/file_upkeep.h"

bool FindPlace(platform::Handle file, Place& place) {
  std::uint64_t size = 0;
  if (!platform::file_size(file, size)) return false;
  place = Place{size, false};
  if (size == 0) return true;
  char tail[kStatsTailSize];
  const std::uint64_t from = size > kStatsTailSize ? size - kStatsTailSize : 0;
  const auto length = static_cast<std::uint32_t>(size - from);
  std::uint32_t got = 0;
  if (!platform::read_at(file, from, tail, length, got) || got != length) return false;
  for (std::uint32_t i = got; i > 0; --i) {
    if (tail[i - 1] == '\n') {
      place.end = from + i;
      return true;
    }
  }
  place.end = 0;
  place.moveAside = from > 0;
  return true;
}
