// The simulated time base, tick counter and UTC clock.
#include <cmath>
#include <map>
#include <vector>

#include "platform/clock.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"
#include "platform/types.h"

namespace {

constexpr std::uint64_t kUnitsPerUs = 10;  // FILETIME units per microsecond
constexpr std::uint64_t kUnitsPerMs = 10000;
constexpr std::uint64_t kUnitsPerDay = 86400ull * 10000000ull;

struct ClockState {
  std::uint64_t nowUs = 0;
  std::uint64_t sleptUs = 0;
  std::uint32_t tickBase = 0;
  sim::PcClock model = sim::kIdealPcClock;
  std::uint64_t trueUnitsAtZero = 0;  // the true time when the time base reads 0
  std::uint64_t anchorUs = 0;         // the time base when the clock was last set
  std::uint64_t anchorUnits = 0;      // FILETIME units it was set to
  double anchorRateGainUs = 0;        // rate_gained_us at the anchor
  double ratePpm = 0;                 // the rate SetSystemTimeAdjustment gives, beside the model's
  std::uint64_t rateSinceUs = 0;      // since when
  double rateGainBeforeUs = 0;        // and what the earlier rates had gained by then
  bool failNextSet = false;
  bool setAlwaysFails = false;
  std::uint32_t toleranceMs = 0;
  std::uint64_t setTakesUs = 0;
  std::uint32_t refusal = platform::kErrorPrivilegeNotHeld;
  int setCalls = 0;
  int setSuccesses = 0;
  sim::TimeSet lastSet;
  std::multimap<std::uint64_t, std::function<void()>> events;
};

ClockState& clock() {
  static ClockState state;
  return state;
}

std::vector<void (*)()>& reset_hooks() {
  static std::vector<void (*)()> hooks;
  return hooks;
}

bool is_leap(unsigned year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned days_in_month(unsigned year, unsigned month) {
  static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

// Days since 1601-01-01 of a valid date.
std::uint64_t days_since_1601(unsigned year, unsigned month, unsigned day) {
  std::uint64_t years = year - 1601;
  std::uint64_t days = years * 365 + years / 4 - years / 100 + years / 400;
  for (unsigned m = 1; m < month; ++m) days += days_in_month(year, m);
  return days + day - 1;
}

constexpr double kPi = 3.14159265358979323846;

// Microseconds the PC clock has gained over the time base from 0 to us: the
// integral of driftPpm + wanderPpm * sin(2 pi t / period), in ppm times us.
double gained_us(const sim::PcClock& model, std::uint64_t us) {
  const double t = static_cast<double>(us);
  double ppmUs = model.driftPpm * t;
  if (model.wanderPpm != 0 && model.wanderPeriodS > 0) {
    const double period = model.wanderPeriodS * 1e6;
    ppmUs += model.wanderPpm * period / (2 * kPi) * (1 - std::cos(2 * kPi * t / period));
  }
  return ppmUs * 1e-6;
}

// Microseconds the adjustments given through SetSystemTimeAdjustment have
// gained from 0 to us. A time before the last change of rate is taken at the
// new rate: only a tick's reading asks for one, and it is off by the rates'
// difference over a tick (at most 16 ms), microseconds.
double rate_gained_us(std::uint64_t us) {
  const ClockState& c = clock();
  const double since = static_cast<double>(us) - static_cast<double>(c.rateSinceUs);
  return c.rateGainBeforeUs + c.ratePpm * since * 1e-6;
}

// The PC clock, to 100 ns, when the time base reads us (not before the anchor).
std::uint64_t pc_units_at(std::uint64_t us) {
  const ClockState& c = clock();
  const double gained = gained_us(c.model, us) - gained_us(c.model, c.anchorUs) +
                        rate_gained_us(us) - c.anchorRateGainUs;
  const auto gainedUnits = static_cast<std::int64_t>(std::floor(gained * kUnitsPerUs));
  return c.anchorUnits + (us - c.anchorUs) * kUnitsPerUs + gainedUnits;
}

// What a reading that moves with the clock tick gives: the clock as it was at
// the last tick, or as it was set when it was set since.
std::uint64_t coarse_units() {
  const ClockState& c = clock();
  if (c.model.tickUs == 0) return pc_units_at(c.nowUs);
  const std::uint64_t lastTick = c.nowUs / c.model.tickUs * c.model.tickUs;
  return pc_units_at(lastTick > c.anchorUs ? lastTick : c.anchorUs);
}

void set_pc_units(std::uint64_t units) {
  clock().anchorUs = clock().nowUs;
  clock().anchorUnits = units;
  clock().anchorRateGainUs = rate_gained_us(clock().nowUs);
}

void reset_clock() {
  clock() = ClockState{};
  platform::SystemTime start{2024, 3, 2, 5, 12, 0, 0, 0};
  sim::set_utc(start);
  clock().trueUnitsAtZero = clock().anchorUnits;
}

const sim::ResetHook clockReset(reset_clock);

}  // namespace

namespace sim {

ResetHook::ResetHook(void (*resetArea)()) {
  reset_hooks().push_back(resetArea);
}

void reset() {
  for (auto hook : reset_hooks()) hook();
}

std::uint64_t now_us() {
  return clock().nowUs;
}

void advance_us(std::uint64_t microseconds) {
  ClockState& c = clock();
  const std::uint64_t target = c.nowUs + microseconds;
  while (!c.events.empty() && c.events.begin()->first <= target) {
    auto first = c.events.begin();
    if (first->first > c.nowUs) c.nowUs = first->first;
    std::function<void()> fn = std::move(first->second);
    c.events.erase(first);
    fn();
  }
  if (target > c.nowUs) c.nowUs = target;
}

void schedule_at_us(std::uint64_t when_us, std::function<void()> fn) {
  clock().events.emplace(when_us, std::move(fn));
}

std::uint64_t slept_us() {
  return clock().sleptUs;
}

void suspend_us(std::uint64_t microseconds) {
  clock().nowUs += microseconds;
}

void set_tick_count(std::uint32_t ticks) {
  clock().tickBase = ticks - static_cast<std::uint32_t>(clock().nowUs / 1000);
}

void set_utc(const platform::SystemTime& time) {
  platform::FileTime ft{};
  if (!platform::system_time_to_file_time(time, ft)) return;
  const std::uint64_t units = (std::uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
  set_pc_units(units);
}

std::uint64_t utc_100ns() {
  return pc_units_at(clock().nowUs);
}

std::uint64_t true_utc_100ns() {
  return clock().trueUnitsAtZero + clock().nowUs * kUnitsPerUs;
}

void set_true_utc(const platform::SystemTime& time) {
  platform::FileTime ft{};
  if (!platform::system_time_to_file_time(time, ft)) return;
  const std::uint64_t units = (std::uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
  clock().trueUnitsAtZero = units - clock().nowUs * kUnitsPerUs;
}

void set_pc_clock(const PcClock& model) {
  const std::uint64_t units = utc_100ns();
  clock().model = model;
  set_pc_units(units);
}

const PcClock& pc_clock() {
  return clock().model;
}

double pc_clock_gain_us(std::uint64_t fromUs, std::uint64_t toUs) {
  return gained_us(clock().model, toUs) - gained_us(clock().model, fromUs);
}

platform::SystemTime utc() {
  platform::SystemTime time{};
  platform::get_system_time(time);
  return time;
}

void fail_next_set_time() {
  clock().failNextSet = true;
}
void set_time_always_fails(bool fails) {
  clock().setAlwaysFails = fails;
}
void set_time_tolerance_ms(std::uint32_t ms) {
  clock().toleranceMs = ms;
}

void set_time_takes_us(std::uint64_t microseconds) {
  clock().setTakesUs = microseconds;
}
void set_time_refusal_error(std::uint32_t error) {
  clock().refusal = error;
}
int set_time_calls() {
  return clock().setCalls;
}
int set_time_successes() {
  return clock().setSuccesses;
}
TimeSet last_time_set() {
  return clock().lastSet;
}

}  // namespace sim

namespace sim::internal {

bool advance_until_us(std::uint64_t targetUs, const std::function<bool()>& done) {
  ClockState& c = clock();
  while (!done()) {
    if (c.events.empty() || c.events.begin()->first > targetUs) {
      if (targetUs > c.nowUs) c.nowUs = targetUs;
      return done();
    }
    auto first = c.events.begin();
    if (first->first > c.nowUs) c.nowUs = first->first;
    std::function<void()> fn = std::move(first->second);
    c.events.erase(first);
    fn();
  }
  return true;
}

void set_clock_rate_ppm(double ppm) {
  ClockState& c = clock();
  c.rateGainBeforeUs = rate_gained_us(c.nowUs);
  c.rateSinceUs = c.nowUs;
  c.ratePpm = ppm;
}

}  // namespace sim::internal

namespace platform {

std::uint32_t tick_count() {
  return clock().tickBase + static_cast<std::uint32_t>(clock().nowUs / 1000);
}

void get_system_time(SystemTime& time) {
  const std::uint64_t units = coarse_units();
  FileTime ft{static_cast<std::uint32_t>(units), static_cast<std::uint32_t>(units >> 32)};
  file_time_to_system_time(ft, time);
}

bool set_system_time(const SystemTime& time) {
  ClockState& c = clock();
  ++c.setCalls;
  FileTime ft{};
  if (!system_time_to_file_time(time, ft)) {
    sim::internal::set_last_error(kErrorInvalidParameter);
    return false;
  }
  if (c.failNextSet || c.setAlwaysFails) {
    c.failNextSet = false;
    sim::internal::set_last_error(c.refusal);
    return false;
  }
  const std::uint64_t units = (std::uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
  if (c.toleranceMs != 0) {
    const std::uint64_t now = sim::utc_100ns();
    const std::uint64_t distance = units > now ? units - now : now - units;
    // Wine refuses such a change as it would one without the privilege.
    if (distance > c.toleranceMs * kUnitsPerMs) {
      sim::internal::set_last_error(kErrorPrivilegeNotHeld);
      return false;
    }
  }
  c.lastSet = sim::TimeSet{units, sim::utc_100ns(), sim::now_us()};
  set_pc_units(units);
  ++c.setSuccesses;
  if (c.setTakesUs != 0) sim::advance_us(c.setTakesUs);
  return true;
}

void get_precise_system_time(FileTime& time) {
  const std::uint64_t units =
      clock().model.preciseReading ? pc_units_at(clock().nowUs) : coarse_units();
  time = FileTime{static_cast<std::uint32_t>(units), static_cast<std::uint32_t>(units >> 32)};
}

bool precise_system_time_available() {
  return clock().model.preciseReading;
}

bool system_time_to_file_time(const SystemTime& time, FileTime& fileTime) {
  if (time.wYear < 1601 || time.wYear > 30827 || time.wMonth < 1 || time.wMonth > 12 ||
      time.wDay < 1 || time.wDay > days_in_month(time.wYear, time.wMonth) || time.wHour > 23 ||
      time.wMinute > 59 || time.wSecond > 59 || time.wMilliseconds > 999) {
    return false;
  }
  const std::uint64_t seconds = days_since_1601(time.wYear, time.wMonth, time.wDay) * 86400ull +
                                time.wHour * 3600ull + time.wMinute * 60ull + time.wSecond;
  const std::uint64_t units = seconds * 10000000ull + time.wMilliseconds * kUnitsPerMs;
  fileTime.dwLowDateTime = static_cast<std::uint32_t>(units);
  fileTime.dwHighDateTime = static_cast<std::uint32_t>(units >> 32);
  return true;
}

bool file_time_to_system_time(const FileTime& fileTime, SystemTime& time) {
  const std::uint64_t units =
      (std::uint64_t{fileTime.dwHighDateTime} << 32) | fileTime.dwLowDateTime;
  if (units >> 63) return false;  // Win32 refuses values of 2^63 and above
  std::uint64_t days = units / kUnitsPerDay;
  const std::uint64_t rest = units % kUnitsPerDay;
  if (days > days_since_1601(30827, 12, 31)) return false;
  time.wDayOfWeek = static_cast<std::uint16_t>((days + 1) % 7);       // 1601-01-01 was a Monday
  unsigned year = 1601 + 400 * static_cast<unsigned>(days / 146097);  // 400-year cycles
  days %= 146097;
  while (true) {
    const unsigned length = is_leap(year) ? 366 : 365;
    if (days < length) break;
    days -= length;
    ++year;
  }
  unsigned month = 1;
  while (days >= days_in_month(year, month)) days -= days_in_month(year, month++);
  time.wYear = static_cast<std::uint16_t>(year);
  time.wMonth = static_cast<std::uint16_t>(month);
  time.wDay = static_cast<std::uint16_t>(days + 1);
  time.wHour = static_cast<std::uint16_t>(rest / 36000000000ull);
  time.wMinute = static_cast<std::uint16_t>(rest / 600000000ull % 60);
  time.wSecond = static_cast<std::uint16_t>(rest / 10000000ull % 60);
  time.wMilliseconds = static_cast<std::uint16_t>(rest / kUnitsPerMs % 1000);
  return true;
}

void sleep_ms(std::uint32_t milliseconds) {
  clock().sleptUs += std::uint64_t{milliseconds} * 1000;
  sim::advance_ms(milliseconds);
}

}  // namespace platform
