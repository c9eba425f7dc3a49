#include "checker/status/log_facts.h"

#include <cstdio>
#include <cstring>

#include "clocksync/records/event_log.h"

namespace {

constexpr std::int32_t kDayMs = 86400000;
constexpr std::int64_t kWriteSlackMs = 60000;  // a file system's coarse or late stamp

bool Digits(const char* p, int count, int most, int& value) {
  value = 0;
  for (int i = 0; i < count; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    value = value * 10 + (p[i] - '0');
  }
  return value <= most;
}

// hh:mm:ss.mmmz and a blank, as every line begins.
bool ReadStamp(const char* line, std::int32_t& msOfDay) {
  int hour, minute, second, milli;
  if (std::strlen(line) < kStampLength || !Digits(line, 2, 23, hour) || line[2] != ':' ||
      !Digits(line + 3, 2, 59, minute) || line[5] != ':' || !Digits(line + 6, 2, 59, second) ||
      line[8] != '.' || !Digits(line + 9, 3, 999, milli) || line[12] != 'z' || line[13] != ' ') {
    return false;
  }
  msOfDay = ((hour * 60 + minute) * 60 + second) * 1000 + milli;
  return true;
}

// The day of a line: a time of day more than half a day before the last
// line's is the next day, one more than half a day after it the day before
// (a clock set back across midnight), as a GGA's time is put on the day
// nearest the PC clock.
LogTime TimeOf(LogFacts& facts, std::int32_t msOfDay) {
  std::int32_t day = facts.lastLine.day;
  if (facts.lastLine.known) {
    const std::int32_t step = msOfDay - facts.lastMs;
    if (step < -kDayMs / 2) ++day;
    if (step > kDayMs / 2) --day;
  }
  facts.lastMs = msOfDay;
  return LogTime{true, day, msOfDay};
}

void Name(LogProblem& problem, const LogTime& at, const char* text) {
  problem = LogProblem{};
  problem.named = true;
  problem.at = at;
  std::snprintf(problem.text, sizeof problem.text, "%s", text);
}

void End(LogProblem& problem, const LogTime& at, const char* text) {
  if (!problem.named || problem.ended) return;
  problem.ended = true;
  problem.endedAt = at;
  std::snprintf(problem.end, sizeof problem.end, "%s", text);
}

void ReadLocked(LogFacts& facts, const LogTime& at, const char* text) {
  double error = 0;
  double rate = 0;
  if (std::sscanf(text, "Clock steering locked: error %lf ms, rate %lf ppm", &error, &rate) != 2) {
    return;
  }
  facts.locked = true;
  facts.lockedAt = at;
  facts.lockErrorMs = error;
  facts.lockRatePpm = rate;
}

void Note(LogFacts& facts, const LogTime& at, const char* text) {
  const LogLineKind kind = ClassifyLogLine(text);
  if (kind == LogLineKind::kContinued && facts.lines == 1) facts.continued = true;
  facts.ended = kind == LogLineKind::kShutdown ? at : LogTime{};
  switch (kind) {
    case LogLineKind::kStartup:
      facts.started = at;
      break;
    case LogLineKind::kSetting:
      ++facts.settings;
      facts.lastSetting = at;
      break;
    case LogLineKind::kLinkProblem:
      Name(facts.link, at, text);
      facts.lastNamed = kind;
      break;
    case LogLineKind::kLinkEnd:
      End(facts.link, at, text);
      break;
    case LogLineKind::kRefusal:
      Name(facts.refusal, at, text);
      facts.lastNamed = kind;
      break;
    case LogLineKind::kSetAgain:
      End(facts.refusal, at, text);
      break;
    case LogLineKind::kNotHeld:
      facts.notHeld = true;
      Name(facts.once, at, text);
      facts.lastNamed = LogLineKind::kNamedOnce;
      break;
    case LogLineKind::kNamedOnce:
      Name(facts.once, at, text);
      facts.lastNamed = kind;
      break;
    case LogLineKind::kSteeringStarted:
      facts.steering = true;
      facts.locked = false;
      break;
    case LogLineKind::kSteeringLocked:
      ReadLocked(facts, at, text);
      break;
    case LogLineKind::kSteeringReleased:
      facts.steering = false;
      break;
    default:
      break;
  }
}

void TakeLine(LogFacts& facts) {
  if (facts.used > 0 && facts.line[facts.used - 1] == '\r') --facts.used;
  facts.line[facts.used] = '\0';
  std::int32_t msOfDay = 0;
  if (facts.tooLong || !ReadStamp(facts.line, msOfDay)) return;
  const LogTime at = TimeOf(facts, msOfDay);
  facts.lastLine = at;
  ++facts.lines;
  Note(facts, at, facts.line + kStampLength);
}

}  // namespace

void StartLogFacts(LogFacts& facts) {
  facts = LogFacts{};
  facts.lastNamed = LogLineKind::kOther;
}

void AddLogBytes(LogFacts& facts, const char* bytes, std::uint32_t length) {
  for (std::uint32_t i = 0; i < length; ++i) {
    if (bytes[i] != '\n') {
      if (facts.used < kLogLineSize) {
        facts.line[facts.used++] = bytes[i];
      } else {
        facts.tooLong = true;
      }
      continue;
    }
    TakeLine(facts);
    facts.used = 0;
    facts.tooLong = false;
  }
}

std::int64_t LogTimeMs(const LogFacts& facts, const LogTime& time, std::int64_t writtenMs) {
  const std::int64_t writtenDay = (writtenMs >= 0 ? writtenMs : writtenMs - (kDayMs - 1)) / kDayMs;
  std::int64_t lastDay = writtenDay;
  if (lastDay * kDayMs + facts.lastLine.msOfDay > writtenMs + kWriteSlackMs) --lastDay;
  return (lastDay - (facts.lastLine.day - time.day)) * kDayMs + time.msOfDay;
}
