#include "clocksync/link/receiver_date.h"

#include "clocksync/link/build_date.h"
#include "platform/clock.h"

namespace {

constexpr std::uint32_t kDateFreshMs = 5000;  // a receiver sends its RMC every second

ReceivedDate latest{};
std::int64_t judgeDay = BuildDay();

}  // namespace

void NoteDateSentence(const char* text) {
  NmeaDate date{};
  if (!ReadNmeaDate(text, date)) return;
  latest.known = true;
  latest.date = date;
  latest.judged = JudgeNmeaDate(date, judgeDay);
  latest.tick = platform::tick_count();
  ++latest.serial;
}

const ReceivedDate& LatestReceivedDate() {
  return latest;
}

std::int64_t DateJudgeDay() {
  return judgeDay;
}

void ForgetReceivedDate(std::int64_t buildDay) {
  latest = ReceivedDate{};
  judgeDay = buildDay;
}

bool DateForGga(std::int32_t ggaSecondOfDay, std::uint32_t now, std::int64_t& dayNumber) {
  if (!latest.known || now - latest.tick > kDateFreshMs) return false;
  if (latest.judged.fix == DateFix::kRefused) return false;
  const std::int32_t dateSecond = latest.date.secondOfDay;
  if (ggaSecondOfDay == dateSecond) {
    dayNumber = latest.judged.dayNumber;
    return true;
  }
  // The second before: a leap second 23:59:60 is followed by 00:00:00 too.
  const bool nextSecond = ggaSecondOfDay == dateSecond + 1;
  const bool nextDay = ggaSecondOfDay == 0 && dateSecond >= kSecondsPerDay - 1;
  if (!nextSecond && !nextDay) return false;
  dayNumber = latest.judged.dayNumber + (nextDay ? 1 : 0);
  return true;
}
