// Time on Win32: reading the clock and the tick count, converting, sleeping.
// Setting the clock has a file of its own (win32_clock_setting.cpp), so that
// only the program that sets it imports SetSystemTime.
#include <windows.h>

#include "platform/clock.h"

namespace platform {
namespace {

SYSTEMTIME to_win32(const SystemTime& t) {
  return SYSTEMTIME{t.wYear, t.wMonth,  t.wDayOfWeek, t.wDay,
                    t.wHour, t.wMinute, t.wSecond,    t.wMilliseconds};
}

SystemTime from_win32(const SYSTEMTIME& t) {
  return SystemTime{t.wYear, t.wMonth,  t.wDayOfWeek, t.wDay,
                    t.wHour, t.wMinute, t.wSecond,    t.wMilliseconds};
}

using ReadFileTime = void(WINAPI*)(LPFILETIME);

// GetSystemTimePreciseAsFileTime came with Windows 8: looked up, not
// imported, so that the programs still load on Windows 7.
ReadFileTime LookUpPreciseReader() {
  const HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (kernel == nullptr) return nullptr;
  const FARPROC found = GetProcAddress(kernel, "GetSystemTimePreciseAsFileTime");
  return reinterpret_cast<ReadFileTime>(reinterpret_cast<void (*)()>(found));
}

// Looked up once as the program starts: a function's own static would be
// guarded for threads, which brings the thread library's imports along.
const ReadFileTime preciseReader = LookUpPreciseReader();

ReadFileTime PreciseReader() {
  return preciseReader;
}

}  // namespace

std::uint32_t tick_count() {
  return GetTickCount();
}

void get_system_time(SystemTime& time) {
  SYSTEMTIME now;
  GetSystemTime(&now);
  time = from_win32(now);
}

void get_precise_system_time(FileTime& time) {
  FILETIME now;
  const ReadFileTime precise = PreciseReader();
  if (precise != nullptr) {
    precise(&now);
  } else {
    GetSystemTimeAsFileTime(&now);
  }
  time = FileTime{now.dwLowDateTime, now.dwHighDateTime};
}

bool precise_system_time_available() {
  return PreciseReader() != nullptr;
}

bool system_time_to_file_time(const SystemTime& time, FileTime& fileTime) {
  const SYSTEMTIME t = to_win32(time);
  FILETIME ft;
  if (!SystemTimeToFileTime(&t, &ft)) return false;
  fileTime = FileTime{ft.dwLowDateTime, ft.dwHighDateTime};
  return true;
}

bool file_time_to_system_time(const FileTime& fileTime, SystemTime& time) {
  const FILETIME ft{fileTime.dwLowDateTime, fileTime.dwHighDateTime};
  SYSTEMTIME t;
  if (!FileTimeToSystemTime(&ft, &t)) return false;
  time = from_win32(t);
  return true;
}

void sleep_ms(std::uint32_t milliseconds) {
  Sleep(milliseconds);
}

}  // namespace platform
