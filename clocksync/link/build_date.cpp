#include "clocksync/link/build_date.h"

#include <cstdio>

#include "clocksync/link/date_rule.h"

#ifndef TOCKWISE_BUILD_DATE
#error "CMake sets TOCKWISE_BUILD_DATE"
#endif

std::int64_t BuildDay() {
  int year = 0;
  int month = 0;
  int day = 0;
  std::sscanf(TOCKWISE_BUILD_DATE, "%d-%d-%d", &year, &month, &day);
  return DayNumber(year, month, day);
}
