#include "checker/status/status.h"

#include <cmath>

namespace {

// The log's stamp of a setting comes a few ms after the value set, which is
// what its statistics row holds: within this they are one setting.
constexpr std::int64_t kSameSettingMs = 2000;

// The last setting: the later of the log's and the statistics file's; the
// correction is the file's alone.
void LastSetting(Status& s) {
  const StatsTable* stats = s.stats;
  const bool rowKnown = stats != nullptr && stats->count > 0;
  const StatsRow* row = rowKnown ? &stats->rows[stats->count - 1] : nullptr;
  const bool logKnown = s.log != nullptr && s.log->lastSetting.known;
  const std::int64_t logMs = logKnown ? LogTimeMs(*s.log, s.log->lastSetting, s.logWrittenMs) : 0;
  s.setKnown = rowKnown || logKnown;
  if (rowKnown && (!logKnown || logMs - row->utcMs <= kSameSettingMs)) {
    s.setMs = row->utcMs;
    s.correctionKnown = true;
    s.correctionMs = row->exactMs;
    s.intervalMin = row->intervalMin;
  } else if (logKnown) {
    s.setMs = logMs;
  }
}

void LastSteeredMinute(Status& s) {
  if (s.stats == nullptr || s.stats->steeredCount == 0) return;
  const SteeredRow& minute = s.stats->steered[s.stats->steeredCount - 1];
  s.steeredKnown = true;
  s.steeredMs = minute.utcMs;
  s.steerErrorMs = static_cast<double>(-minute.correctionMs);
  s.steerRatePpm = minute.ratePpm;
}

// A steered clock is measured by every GGA: while its steering runs and no
// problem of the receiver is named, it is kept, whether or not the
// statistics file shows its minutes.
bool SteeredNow(const Status& s) {
  return s.log != nullptr && s.log->steering && !ProblemOpen(*s.log);
}

}  // namespace

std::int64_t FileTimeMs(const platform::FileTime& time) {
  constexpr std::int64_t kUnitsPerMs = 10000;
  constexpr std::int64_t kUnixEpochMs = 11644473600000;  // 1970-01-01 on the FILETIME scale
  const auto units =
      static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
  return units / kUnitsPerMs - kUnixEpochMs;
}

bool StatusRunning(const Status& s) {
  return s.service == platform::ServiceState::kRunning ||
         s.service == platform::ServiceState::kStartPending || s.window;
}

bool ProblemOpen(const LogFacts& log) {
  return (log.link.named && !log.link.ended) || (log.refusal.named && !log.refusal.ended);
}

void DecideStatus(Status& s) {
  LastSetting(s);
  LastSteeredMinute(s);
  s.lastMs = s.setMs;
  s.lastSteered = s.steeredKnown && (!s.setKnown || s.steeredMs > s.setMs);
  if (s.lastSteered) s.lastMs = s.steeredMs;
  s.steeredNow = SteeredNow(s);
  const bool known = s.setKnown || s.steeredKnown;
  // A setting far after the PC clock now (a row of a run whose clock was
  // wrong) says nothing of the clock now.
  const std::int64_t limit = GapLimitMs(s.intervalMin);
  const bool inTime = known && s.nowMs - s.lastMs <= limit && s.lastMs - s.nowMs <= limit;
  if (!StatusRunning(s)) {
    s.verdict = StatusVerdict::kNotRunning;
  } else if (s.steeredNow || inTime) {
    s.verdict = s.log != nullptr && s.log->notHeld ? StatusVerdict::kNotHeld : StatusVerdict::kKept;
  } else {
    s.verdict = known ? StatusVerdict::kStale : StatusVerdict::kNeverSet;
  }
}
