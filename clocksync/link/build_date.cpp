#include "clocksync/link/build_date.h"

#include <cstdio>
#include <cstring>

#include "clocksync/link/date_rule.h"

namespace {

// __DATE__, "Mmm dd yyyy", for a build that CMake does not drive (the fuzz
// smoke test compiles the sources by hand): the compiler's local day.
std::int64_t CompilerDay() {
  static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  char name[4] = {};
  int day = 0;
  int year = 0;
  std::sscanf(__DATE__, "%3s %d %d", name, &day, &year);
  const char* found = std::strstr(kMonths, name);
  const int month = found != nullptr ? static_cast<int>(found - kMonths) / 3 + 1 : 1;
  return DayNumber(year, month, day);
}

}  // namespace

std::int64_t BuildDay() {
#ifdef TOCKWISE_BUILD_DATE
  int year = 0;
  int month = 0;
  int day = 0;
  if (std::sscanf(TOCKWISE_BUILD_DATE, "%d-%d-%d", &year, &month, &day) == 3) {
    return DayNumber(year, month, day);
  }
#endif
  return CompilerDay();
}
