#include "clocksync/diagnostics/date_check.h"

#include <cstdint>
#include <cstring>

#include "clocksync/diagnostics/date_lines.h"
#include "clocksync/link/receiver_date.h"
#include "clocksync/settings/receiver_settings.h"

namespace {

enum class Finding { kNone, kApart, kMoved, kRefused };

struct DateCheck {
  std::uint32_t serialSeen;
  bool movedNamed;
  bool refusalNamed;
  std::int64_t daysNamed;  // the difference named last; 0 once the dates agree
  Finding due;
  std::int64_t dueDays;
  DiagnosticLine line;
};

DateCheck check{};

std::int64_t SecondsOf(std::int64_t dayNumber, std::int64_t secondOfDay) {
  return dayNumber * kSecondsPerDay + secondOfDay;
}

// What the newest date says; the first finding that is new wins.
void Judge(const ReceivedDate& latest, const platform::SystemTime& pcNow) {
  const std::int64_t buildDay = DateJudgeDay();
  if (latest.judged.fix == DateFix::kRefused) {
    if (check.refusalNamed) return;
    DescribeDateRefused(latest.date, buildDay, check.line);
    check.due = Finding::kRefused;
    return;
  }
  if (latest.judged.fix == DateFix::kMovedForward && !check.movedNamed) {
    DescribeDateMoved(latest.date, latest.judged.dayNumber, latest.judged.rollovers, buildDay,
                      check.line);
    check.due = Finding::kMoved;
    return;
  }
  const std::int64_t pcDay = DayNumber(pcNow.wYear, pcNow.wMonth, pcNow.wDay);
  const std::int64_t pcSecond = pcNow.wHour * 3600 + pcNow.wMinute * 60 + pcNow.wSecond;
  const std::int64_t days = DaysApart(SecondsOf(latest.judged.dayNumber, latest.date.secondOfDay),
                                      SecondsOf(pcDay, pcSecond));
  if (days == 0) check.daysNamed = 0;
  if (days == 0 || days == check.daysNamed) return;
  DescribeDateApart(pcDay, latest.judged.dayNumber, latest.date.source, days,
                    receiverSettings.setDate, check.line);
  check.due = Finding::kApart;
  check.dueDays = days;
}

}  // namespace

void StartDateCheck() {
  check = DateCheck{};
  check.serialSeen = LatestReceivedDate().serial;
}

bool DateLineDue(const platform::SystemTime& pcNow, DiagnosticLine& line) {
  const ReceivedDate& latest = LatestReceivedDate();
  if (check.due == Finding::kNone && latest.known && latest.serial != check.serialSeen) {
    check.serialSeen = latest.serial;
    Judge(latest, pcNow);
  }
  if (check.due == Finding::kNone) return false;
  std::memcpy(line, check.line, sizeof line);
  return true;
}

void DateLineWritten() {
  if (check.due == Finding::kRefused) check.refusalNamed = true;
  if (check.due == Finding::kMoved) check.movedNamed = true;
  if (check.due == Finding::kApart) check.daysNamed = check.dueDays;
  check.due = Finding::kNone;
}
