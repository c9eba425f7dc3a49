// Controls of the simulated platform, for tests only: the logic never
// includes this header. One simulated time base (in microseconds) drives the
// tick counter, the UTC clock, sleeping and everything scheduled on it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/types.h"

namespace sim {

// Puts every area of the simulation back to its initial state.
void reset();

// Each area registers its reset at start-up with a static ResetHook.
struct ResetHook {
  explicit ResetHook(void (*resetArea)());
};

// --- time base ---
std::uint64_t now_us();
// Advances the time base, running what was scheduled up to the new time, in order.
void advance_us(std::uint64_t microseconds);
inline void advance_ms(std::uint64_t milliseconds) {
  advance_us(milliseconds * 1000);
}
// Runs fn when the time base reaches when_us (during advance_us or a sleep).
void schedule_at_us(std::uint64_t when_us, std::function<void()> fn);
// Total simulated time spent in platform::sleep_ms.
std::uint64_t slept_us();
// The PC sleeps (from a scheduled event): the time base, and with it the
// tick count and the clock, moves on at once by this much, with nothing run
// meanwhile; what was scheduled in between runs at the resume.
void suspend_us(std::uint64_t microseconds);

// --- tick counter ---
void set_tick_count(std::uint32_t ticks);

// --- UTC system clock ---
// The PC's clock against the time base, which is the true time: it gains
// driftPpm plus a slow wander of wanderPpm either way (a sine over
// wanderPeriodS, as a room's temperature swings over a day). Readings that
// move with the clock tick (GetSystemTime, GetSystemTimeAsFileTime) give the
// clock as it was at the last tick of tickUs, or its value when it was set
// since; GetSystemTimePreciseAsFileTime reads it to 100 ns where Windows has
// it (preciseReading: Windows 8 and later). A rate set through
// set_clock_adjustment moves it by adjustment / increment besides
// (sim_clock_adjustment.h).
struct PcClock {
  double driftPpm = 0;
  double wanderPpm = 0;
  double wanderPeriodS = 86400;
  std::uint32_t tickUs = 15625;
  bool preciseReading = true;
};
// After reset: a clock that keeps time and reads to 100 ns every way.
constexpr PcClock kIdealPcClock{0, 0, 86400, 0, true};
// Takes the model from now on; the clock keeps the value it has.
void set_pc_clock(const PcClock& model);
const PcClock& pc_clock();
// What the PC clock gains (microseconds; negative: loses) between two times
// of the time base, by the model in force, setting aside.
double pc_clock_gain_us(std::uint64_t fromUs, std::uint64_t toUs);
void set_utc(const platform::SystemTime& time);
platform::SystemTime utc();
// The clock as 100-ns units since 1601, as a FILETIME holds it (precisely).
std::uint64_t utc_100ns();
// The true time (100-ns units since 1601), which a simulated time server
// keeps: at reset the PC clock's value plus the time base, so that the PC
// clock is right until a test sets it or gives it a drift.
std::uint64_t true_utc_100ns();
void set_true_utc(const platform::SystemTime& time);
// The next set_system_time fails (once); or every one fails while set. The
// failure leaves error 1314 (the privilege is missing) unless told otherwise.
void fail_next_set_time();
void set_time_always_fails(bool fails);
void set_time_refusal_error(std::uint32_t error);
// Refuses settings farther than this from the simulated clock (0: no limit),
// as Wine does (it accepts only changes within 0.5 s).
void set_time_tolerance_ms(std::uint32_t ms);
// A successful set_system_time takes this long on the time base (0: no time).
void set_time_takes_us(std::uint64_t microseconds);
int set_time_calls();
int set_time_successes();
// The last successful set_system_time: the value set and the PC clock read
// precisely just before, as FILETIME units, and when on the time base (all
// 0 before the first).
struct TimeSet {
  std::uint64_t valueUnits;
  std::uint64_t beforeUnits;
  std::uint64_t atUs;
};
TimeSet last_time_set();

// --- standard output ---
const std::string& stdout_text();
int stdout_writes();
void clear_stdout();

// --- files ---
// A directory must exist for files to be created in it; drive roots ("C:")
// and the root of the current drive always exist.
void make_directory(const std::string& path);
void remove_directory(const std::string& path);
void write_whole_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);
std::string read_whole_file(const std::string& path);
void set_read_only(const std::string& path, bool readOnly);
// Opens a handle as another process would, for sharing tests; close it with
// platform::close_handle.
platform::Handle open_as_other_process(const std::string& path, std::uint32_t access,
                                       std::uint32_t shareMode);
// Runs fn once, the next time a handle to the file is closed.
void on_file_closed(const std::string& path, std::function<void()> fn);
// Runs fn once, at the next read of the file, before the bytes are taken.
void on_file_read(const std::string& path, std::function<void()> fn);
// What get_temp_path gives (by default "C:\\Users\\sim\\AppData\\Local\\Temp\\";
// its folder exists only once made).
void set_temp_path(const std::string& path);
void set_current_directory(const std::string& path);
// What get_program_path gives (by default "C:\\sim\\program.exe").
void set_program_path(const std::string& path);

// --- profile files ---
// The key names asked of get_profile_string since the last reset, each once,
// as given, in the order first asked.
const std::vector<std::string>& profile_keys_asked();
// After this many more successful write_profile_string calls, each one fails
// with the error, changing nothing (a disk that fills, a file made read-only
// by another program meanwhile).
void fail_profile_writes_after(int successes, std::uint32_t error);
int open_handle_count();

}  // namespace sim
