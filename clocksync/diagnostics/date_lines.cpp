#include "clocksync/diagnostics/date_lines.h"

#include <cstdio>

#include "clocksync/link/date_rule.h"

namespace {

DateText Show(std::int64_t dayNumber) {
  return ShowDate(dayNumber);
}

DateText Show(const NmeaDate& date) {
  return Show(DayNumber(date.year, date.month, date.day));
}

}  // namespace

void DescribeDateApart(std::int64_t pcDay, std::int64_t receiverDay, const char* source,
                       std::int64_t days, bool setDate, DiagnosticLine& line) {
  const long long count = days < 0 ? -days : days;
  const char* what = setDate ? "Tockwise takes the date from the receiver (GPSSetDate=1)"
                             : "set the date by hand, or set GPSSetDate=1 in Tockwise.ini to take "
                               "it from the receiver; a PC that loses its date at every "
                               "power-off needs a new CMOS battery";
  std::snprintf(line, sizeof line,
                "the PC's date is %s but the receiver's (%s) is %s, %lld day%s %s; %s",
                Show(pcDay).text, source, Show(receiverDay).text, count, count == 1 ? "" : "s",
                days > 0 ? "later" : "earlier", what);
}

void DescribeDateMoved(const NmeaDate& sent, std::int64_t movedDay, int rollovers,
                       std::int64_t buildDay, DiagnosticLine& line) {
  std::snprintf(line, sizeof line,
                "the receiver's date %s (%s) is before this program was built (%s): taken as %s, "
                "%d weeks later; the receiver has forgotten the GPS week",
                Show(sent).text, sent.source, Show(buildDay).text, Show(movedDay).text,
                rollovers * 1024);
}

// A year before GPS time began is said as what it is, not as a date too far
// after the build.
void DescribeDateRefused(const NmeaDate& sent, std::int64_t buildDay, DiagnosticLine& line) {
  if (BeforeGpsTime(sent)) {
    std::snprintf(line, sizeof line,
                  "the receiver's date %s (%s) is before GPS time began (%s): it is not used; "
                  "check the receiver",
                  Show(sent).text, sent.source, GpsEpoch().text);
    return;
  }
  std::snprintf(line, sizeof line,
                "the receiver's date %s (%s) is more than %d years after this program was built "
                "(%s): it is not used; check the receiver",
                Show(sent).text, sent.source, kRefusedAfterYears, Show(buildDay).text);
}
