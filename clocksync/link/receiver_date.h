// The latest date the receiver sent (RMC with status A, or ZDA), as the link
// framed it, for the clock setting (GPSSetDate=1) and the diagnostics.
#pragma once

#include <cstdint>

#include "clocksync/link/date_rule.h"
#include "clocksync/link/nmea_date.h"

struct ReceivedDate {
  bool known;
  NmeaDate date;
  JudgedDate judged;     // by the build date
  std::uint32_t tick;    // when its line feed was read
  std::uint32_t serial;  // counts the dates noted, so a reader sees a new one
};

// Takes a framed line that is not a selected GGA: keeps it when it is an RMC
// or ZDA with a right checksum (nmea_date.h); anything else is ignored.
void NoteDateSentence(const char* text);

const ReceivedDate& LatestReceivedDate();
// The build day the dates are judged by.
std::int64_t DateJudgeDay();

// Forgets the latest date, and judges the dates from now on by this build
// day (BuildDay() unless a test fixes another).
void ForgetReceivedDate(std::int64_t buildDay);

// The day number of the date of a GGA stamped at ggaSecondOfDay (0 to
// 86399), taken from the latest RMC or ZDA when it came within the last 5 s,
// was not refused, and was stamped the same second or the second before
// (across midnight, the GGA's date is the next day). False otherwise.
bool DateForGga(std::int32_t ggaSecondOfDay, std::uint32_t now, std::int64_t& dayNumber);
