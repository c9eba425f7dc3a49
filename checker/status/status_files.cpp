#include "checker/status/status_files.h"

#include <cstdio>
#include <cstring>

#include "checker/settings/ini_file.h"
#include "checker/stats/shared_read.h"
#include "checker/stats/stats_report.h"
#include "clocksync/records/event_log.h"
#include "clocksync/records/file_path.h"
#include "clocksync/settings/sync_interval.h"
#include "platform/files.h"

namespace {

IniSettings ini;
LogFacts logFacts;
StatsSummary summary;

bool Whole(const char* path) {
  return path[0] == '\\' || path[0] == '/' || (path[0] != '\0' && path[1] == ':');
}

// The log's folder: LogPath, or the install folder; a relative LogPath is
// taken from the install folder.
bool LogFolder(char (&folder)[kPathSize]) {
  char install[kPathSize];
  std::snprintf(install, sizeof install, "%s", ini.path);
  char* slash = std::strrchr(install, '\\');
  if (slash != nullptr) *slash = '\0';
  char logPath[kPathSize] = "";
  if (ini.exists) {
    platform::get_profile_string("Tockwise", "LogPath", "", logPath, sizeof logPath, ini.path);
  }
  if (logPath[0] == '\0')
    return std::snprintf(folder, sizeof folder, "%s", install) < static_cast<int>(sizeof folder);
  if (Whole(logPath))
    return std::snprintf(folder, sizeof folder, "%s", logPath) < static_cast<int>(sizeof folder);
  return BuildFilePath(folder, sizeof folder, install, logPath);
}

void TakeLogBytes(const char* bytes, std::uint32_t length, void* facts) {
  AddLogBytes(*static_cast<LogFacts*>(facts), bytes, length);
}

bool ReadLog(const char* path) {
  return ReadWhileTockwiseWrites(path, TakeLogBytes, &logFacts);
}

// The log, read after the full one it continues, and when it was written.
void ReadLogFiles(const char* folder, Status& s) {
  platform::FileTime written{};
  StartLogFacts(logFacts);
  // Written when read or later: no line read comes after the write time.
  if (!BuildFilePath(s.logPath, sizeof s.logPath, folder, kLogFileName) || !ReadLog(s.logPath) ||
      !platform::file_write_time(s.logPath, written)) {
    return;
  }
  s.logWrittenMs = FileTimeMs(written);
  s.logRead = true;
  s.log = &logFacts;
  char oldPath[kPathSize];
  if (!logFacts.continued || !BuildFilePath(oldPath, sizeof oldPath, folder, kOldLogFileName)) {
    return;
  }
  StartLogFacts(logFacts);
  s.oldLogRead = ReadLog(oldPath);
  ReadLog(s.logPath);
}

void ReadStats(const char* folder, Status& s) {
  bool oldRead = false;
  if (!BuildFilePath(s.statsPath, sizeof s.statsPath, folder, kStatsName)) return;
  s.stats = ReadStatsFiles(s.statsPath, oldRead);
  if (s.stats == nullptr || s.stats->count == 0) return;
  SummarizeStats(*s.stats, summary);
  s.summary = &summary;
}

}  // namespace

void ReadStatusFiles(const CheckOptions& options, Status& s) {
  ReadIniSettings(options, ini);
  s.intervalMin = ini.exists ? ReadSyncInterval(ini.path) : kSyncIntervalDefault;
  char folder[kPathSize];
  if (ini.path[0] == '\0' || !LogFolder(folder)) return;
  ReadLogFiles(folder, s);
  ReadStats(folder, s);
}
