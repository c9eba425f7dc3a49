// The statistics file: settings kept across runs, bounded in size, each row
// written whole or not at all.
#include <cstdio>
#include <cstring>

#include "clocksync/records/file_path.h"
#include "clocksync/records/rotation.h"
#include "clocksync/records/setting_stats.h"
#include "clocksync/records/stats_tail.h"
#include "clocksync/records/stats_upgrade.h"
#include "clocksync/settings/settings_warning.h"
#include "clocksync/settings/state.h"
#include "platform/error.h"
#include "platform/file_upkeep.h"
#include "platform/files.h"

namespace {

constexpr char kSection[] = "Tockwise";
constexpr char kStatsFileName[] = "Tockwise-stats.csv";
constexpr char kOldStatsFileName[] = "Tockwise-stats.old.csv";
constexpr std::size_t kValueSize = 64;
constexpr std::uint32_t kErrorFilenameExcedRange = 206;  // a path too long

struct StatsFile {
  bool on;
  bool pathsFit;
  char path[kPathSize];
  char oldPath[kPathSize];
};

StatsFile stats;

// A file that begins with another header (no statistics file at all) gets
// no row of today's form: it is kept aside whole, and a new file is begun
// with today's header. One begun by an older Tockwise keeps its rows beside
// the older ones (stats_upgrade.h).
bool BeginsWithOurHeader(platform::Handle file, const Place& place) {
  constexpr auto kLength = static_cast<std::uint32_t>(sizeof kStatsHeader - 1);
  if (place.end == 0) return true;
  char first[kLength];
  std::uint32_t got = 0;
  return platform::read_at(file, 0, first, kLength, got) && got == kLength &&
         std::memcmp(first, kStatsHeader, kLength) == 0;
}

platform::Handle OpenStats() {
  return platform::create_file(stats.path, platform::kGenericRead | platform::kGenericWrite,
                               platform::kFileShareRead, platform::kOpenAlways, 0);
}

// Opens the file and finds where the row goes; a file that the row would take
// past the limit (or one not of ours, or of an older header) is first moved
// aside to the old name.
bool OpenForRow(std::size_t rowLength, platform::Handle& file, Place& place) {
  file = OpenStats();
  if (file == platform::kInvalidHandle) return false;
  if (!FindPlace(file, place)) return false;
  if (!place.moveAside && !RotationDue(place.end, rowLength) && BeginsWithOurHeader(file, place)) {
    return true;
  }
  const bool older = !place.moveAside && BegunByAnOlderTockwise(file, place);
  platform::close_handle(file);
  file = platform::kInvalidHandle;
  if (older ? !KeepOlderRows(stats.path, stats.oldPath) : !MoveAside(stats.path, stats.oldPath)) {
    return false;
  }
  file = OpenStats();
  return file != platform::kInvalidHandle && FindPlace(file, place);
}

// One write: the header first when the file is new. False, with the error of
// the call that failed, when the row could not be written whole.
bool AppendRow(const StatsRow& row, std::uint32_t& error) {
  char line[sizeof kStatsHeader + kStatsRowSize];
  platform::Handle file = platform::kInvalidHandle;
  Place place{};
  bool written = OpenForRow(std::strlen(row), file, place);
  if (written) {
    std::snprintf(line, sizeof line, "%s%s", place.end == 0 ? kStatsHeader : "", row);
    const auto length = static_cast<std::uint32_t>(std::strlen(line));
    std::uint32_t count = 0;
    std::uint64_t size = 0;
    written = platform::file_size(file, size) &&
              (place.end == size || platform::cut_file(file, place.end)) &&
              platform::seek_to_end(file) && platform::write_file(file, line, length, count) &&
              count == length;
  }
  error = platform::last_error();
  if (file != platform::kInvalidHandle) platform::close_handle(file);
  return written;
}

}  // namespace

void TurnStatisticsOff() {
  stats = StatsFile{};
}

void LoadStatisticsSetting(const char* configPath, const char* directory) {
  TurnStatisticsOff();
  char value[kValueSize];
  platform::get_profile_string(kSection, "Statistics", "0", value, sizeof value, configPath);
  if (std::strcmp(value, "1") != 0 && std::strcmp(value, "0") != 0) {
    WarnBadSetting("Statistics", value, "0 or 1", "0");
  }
  stats.on = std::strcmp(value, "1") == 0;
  if (!stats.on) return;
  stats.pathsFit = BuildFilePath(stats.path, sizeof stats.path, directory, kStatsFileName) &&
                   BuildFilePath(stats.oldPath, sizeof stats.oldPath, directory, kOldStatsFileName);
}

bool KeepSettingRow(const SettingFacts& facts, std::uint32_t& error) {
  if (!stats.on) return true;
  if (!stats.pathsFit) {
    error = kErrorFilenameExcedRange;
    return false;
  }
  StatsRow row;
  FormatStatsRow(facts, programState.syncIntervalMinutes, row);
  return AppendRow(row, error);
}

bool KeepSteeringRow(const SteeringFacts& facts, std::uint32_t& error) {
  if (!stats.on) return true;
  if (!stats.pathsFit) {
    error = kErrorFilenameExcedRange;
    return false;
  }
  StatsRow row;
  FormatSteeringRow(facts, programState.syncIntervalMinutes, row);
  return AppendRow(row, error);
}

const char* StatisticsPath() {
  return stats.on ? stats.path : "";
}
