#include "checker/search/date_report.h"

#include <cstdio>

#include "checker/console/print.h"
#include "clocksync/link/date_rule.h"

void PrintReceiverDate(const Tally& tally, std::int64_t buildDay) {
  if (!tally.dateSeen) return;
  const NmeaDate& date = tally.date;
  const std::int64_t sent = DayNumber(date.year, date.month, date.day);
  const JudgedDate judged = JudgeNmeaDate(date, buildDay);
  if (judged.fix == DateFix::kRefused && BeforeGpsTime(date)) {
    Print("  the receiver's date %s (%s) is before GPS time began (%s):\n", ShowDate(sent).text,
          date.source, GpsEpoch().text);
    Print("  Tockwise does not use it\n");
    return;
  }
  if (judged.fix == DateFix::kRefused) {
    Print("  the receiver's date %s (%s) is more than %d years after this program was built:\n",
          ShowDate(sent).text, date.source, kRefusedAfterYears);
    Print("  Tockwise does not use it\n");
    return;
  }
  if (judged.fix == DateFix::kMovedForward) {
    Print("  the receiver's date %s (%s) is %d weeks back (it forgot the GPS week): Tockwise\n",
          ShowDate(sent).text, date.source, judged.rollovers * 1024);
    Print("  takes it as %s\n", ShowDate(judged.dayNumber).text);
  }
  const platform::SystemTime& pc = tally.dateArrival;
  const std::int64_t pcDay = DayNumber(pc.wYear, pc.wMonth, pc.wDay);
  const std::int64_t days =
      DaysApart(judged.dayNumber * kSecondsPerDay + date.secondOfDay,
                pcDay * kSecondsPerDay + pc.wHour * 3600 + pc.wMinute * 60 + pc.wSecond);
  if (days == 0) return;
  const long long count = days < 0 ? -days : days;
  Print("  the PC's date is %s but the receiver's (%s) is %s, %lld day%s %s: set the PC's\n",
        ShowDate(pcDay).text, date.source, ShowDate(judged.dayNumber).text, count,
        count == 1 ? "" : "s", days > 0 ? "later" : "earlier");
  Print("  date, or set GPSSetDate=1 in Tockwise.ini to take the receiver's date\n");
}
