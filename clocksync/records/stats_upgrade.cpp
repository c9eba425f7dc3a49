#include "clocksync/records/stats_upgrade.h"

#include <cstring>

#include "clocksync/records/rotation.h"
#include "clocksync/records/setting_stats.h"
#include "platform/file_upkeep.h"
#include "platform/files.h"

namespace {

// The header's columns that every Tockwise wrote, up to interval_min.
constexpr char kFirstColumns[] =
    "utc,correction_ms,delay_ms,age_ms,talker,quality,satellites,hdop,interval_min";
constexpr std::uint32_t kLineMax = 320;  // longer than any row
constexpr std::uint32_t kChunk = 4096;
constexpr auto kFirstColumnsLength = static_cast<std::uint32_t>(sizeof kFirstColumns - 1);

char chunk[kChunk];

bool BeginsWith(platform::Handle file, const char* text, std::uint32_t length) {
  char first[sizeof kStatsHeader];
  std::uint32_t got = 0;
  return platform::read_at(file, 0, first, length, got) && got == length &&
         std::memcmp(first, text, length) == 0;
}

platform::Handle OpenExisting(const char* path) {
  return platform::create_file(path, platform::kGenericRead | platform::kGenericWrite,
                               platform::kFileShareRead, platform::kOpenExisting, 0);
}

// The old file's last whole line, ending at end, with its line end.
bool LastLine(platform::Handle file, std::uint64_t end, char (&line)[kLineMax],
              std::uint32_t& length) {
  const std::uint64_t from = end > kLineMax ? end - kLineMax : 0;
  const auto span = static_cast<std::uint32_t>(end - from);
  std::uint32_t got = 0;
  if (!platform::read_at(file, from, line, span, got) || got != span) return false;
  std::uint32_t start = span - 1;  // the line feed that ends it
  while (start > 0 && line[start - 1] != '\n') --start;
  length = span - start;
  std::memmove(line, line + start, length);
  return true;
}

// Where the rows still to be copied begin in the file: after its header, or
// after the line the old file ends with, when a copy cut short left it there.
bool CopyFrom(platform::Handle file, const char* last, std::uint32_t lastLength,
              std::uint64_t& from) {
  char line[kLineMax];
  std::uint32_t used = 0;
  bool header = true;
  std::uint64_t offset = 0;
  std::uint32_t got = 0;
  bool read = true;
  while ((read = platform::read_at(file, offset, chunk, kChunk, got)) && got > 0) {
    for (std::uint32_t i = 0; i < got; ++i) {
      if (used < kLineMax) line[used] = chunk[i];
      ++used;
      if (chunk[i] != '\n') continue;
      const std::uint64_t lineEnd = offset + i + 1;
      if (header) from = lineEnd;
      if (used == lastLength && std::memcmp(line, last, lastLength) == 0) {
        from = lineEnd;
        return true;
      }
      header = false;
      used = 0;
    }
    offset += got;
  }
  return read;
}

bool Copy(platform::Handle from, std::uint64_t start, std::uint64_t end, platform::Handle to) {
  for (std::uint64_t at = start; at < end;) {
    const auto want = static_cast<std::uint32_t>(end - at < kChunk ? end - at : kChunk);
    std::uint32_t got = 0;
    std::uint32_t written = 0;
    if (!platform::read_at(from, at, chunk, want, got) || got != want ||
        !platform::write_file(to, chunk, got, written) || written != got) {
      return false;
    }
    at += got;
  }
  return true;
}

// The rows of the file at path after the old file's own; the file is then
// emptied, to begin anew.
bool AppendRows(platform::Handle old, const char* path) {
  Place oldPlace{};
  char last[kLineMax];
  std::uint32_t lastLength = 0;
  if (!FindPlace(old, oldPlace) || oldPlace.end == 0 ||
      !LastLine(old, oldPlace.end, last, lastLength)) {
    return false;
  }
  const platform::Handle file = OpenExisting(path);
  if (file == platform::kInvalidHandle) return false;
  Place place{};
  std::uint64_t from = 0;
  const bool kept = FindPlace(file, place) && CopyFrom(file, last, lastLength, from) &&
                    platform::cut_file(old, oldPlace.end) && Copy(file, from, place.end, old) &&
                    platform::cut_file(file, 0);
  platform::close_handle(file);
  return kept;
}

}  // namespace

bool BegunByAnOlderTockwise(platform::Handle file, const Place& place) {
  constexpr auto kHeaderLength = static_cast<std::uint32_t>(sizeof kStatsHeader - 1);
  return place.end > 0 && BeginsWith(file, kFirstColumns, kFirstColumnsLength) &&
         !BeginsWith(file, kStatsHeader, kHeaderLength);
}

bool KeepOlderRows(const char* path, const char* oldPath) {
  const platform::Handle old = OpenExisting(oldPath);
  if (old == platform::kInvalidHandle) return MoveAside(path, oldPath);
  if (!BeginsWith(old, kFirstColumns, kFirstColumnsLength)) {
    platform::close_handle(old);
    return MoveAside(path, oldPath);
  }
  const bool kept = AppendRows(old, path);
  platform::close_handle(old);
  return kept;
}
