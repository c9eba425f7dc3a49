#include "clocksync/settings/key_list.h"

#include <strings.h>

#include <cctype>
#include <cstring>

// One a line: the scripts that find each key and its default in the sources
// (a key's name, a comma and its default text) must not take two neighbours
// here for such a pair.
const char* const kTockwiseKeys[] = {
    "LogPath",           // the log's folder
    "GPSComPort",        // the receiver's port
    "GPSBaudRate",       // its speed
    "GPSTSyncInterval",  // the least minutes between settings
    "GPSTalkers",        // the talkers whose GGA count
    "GPSFixQualities",   // the fix qualities accepted
    "GPSTimeOffsetMs",   // the receiver's delay
    "Statistics",        // the statistics file
    "GPSSetDate",        // the date from the receiver
    "SteerClock",        // steering instead of stepping
};
const int kTockwiseKeyCount = sizeof kTockwiseKeys / sizeof kTockwiseKeys[0];

namespace {

constexpr std::size_t kLongest = 64;  // a longer name is compared by its first 64 letters
constexpr std::size_t kShortestPart = 4;

char Lower(char ch) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
}

std::size_t Smallest(std::size_t a, std::size_t b) {
  return a < b ? a : b;
}

std::size_t Length(const char* name) {
  return Smallest(std::strlen(name), kLongest);
}

// The optimal string alignment distance, case aside, over three rows of the
// usual table: the row before the last one is what a swap of two letters
// looks back to.
std::size_t Distance(const char* a, const char* b) {
  const std::size_t m = Length(a);
  const std::size_t n = Length(b);
  std::size_t older[kLongest + 1];
  std::size_t last[kLongest + 1];
  std::size_t row[kLongest + 1];
  for (std::size_t j = 0; j <= n; ++j) last[j] = j;
  for (std::size_t i = 1; i <= m; ++i) {
    row[0] = i;
    for (std::size_t j = 1; j <= n; ++j) {
      const bool same = Lower(a[i - 1]) == Lower(b[j - 1]);
      row[j] = Smallest(Smallest(last[j] + 1, row[j - 1] + 1), last[j - 1] + (same ? 0 : 1));
      if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) &&
          Lower(a[i - 2]) == Lower(b[j - 1])) {
        row[j] = Smallest(row[j], older[j - 2] + 1);
      }
    }
    std::memcpy(older, last, sizeof older);
    std::memcpy(last, row, sizeof last);
  }
  return last[n];
}

// Whether the key holds the whole name somewhere, case aside.
bool HoldsPart(const char* key, const char* name) {
  const std::size_t length = std::strlen(name);
  if (length < kShortestPart) return false;
  for (const char* from = key; std::strlen(from) >= length; ++from) {
    if (strncasecmp(from, name, length) == 0) return true;
  }
  return false;
}

}  // namespace

bool IsTockwiseKey(const char* name) {
  for (int i = 0; i < kTockwiseKeyCount; ++i) {
    if (strcasecmp(name, kTockwiseKeys[i]) == 0) return true;
  }
  return false;
}

const char* ResemblingKey(const char* name) {
  const char* nearest = nullptr;
  std::size_t nearestDistance = 0;
  for (int i = 0; i < kTockwiseKeyCount; ++i) {
    const char* key = kTockwiseKeys[i];
    const std::size_t distance = Distance(name, key);
    const std::size_t longer = Length(name) > Length(key) ? Length(name) : Length(key);
    if (!HoldsPart(key, name) && 2 * distance > longer) continue;
    if (nearest == nullptr || distance < nearestDistance) {
      nearest = key;
      nearestDistance = distance;
    }
  }
  return nearest;
}
