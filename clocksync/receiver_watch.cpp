#include "clocksync/receiver_watch.h"

#include <cstring>

#include "clocksync/gga_sync.h"
#include "clocksync/receiver_settings.h"

namespace {

constexpr std::size_t kFixField = 6;

void Add(WatchList& list, const char* item, std::size_t length) {
  char text[3] = {};
  std::memcpy(text, item, length < 2 ? length : 2);
  for (int i = 0; i < list.count; ++i) {
    if (std::strcmp(list.items[i], text) == 0) return;
  }
  const int room = static_cast<int>(sizeof list.items / sizeof list.items[0]);
  if (list.count < room) std::memcpy(list.items[list.count++], text, sizeof text);
}

// Field 6 of a GGA, up to its comma (or "*"): at most two characters count.
void FixField(const char* text, char (&field)[3]) {
  field[0] = '\0';
  const char* start = text;
  for (std::size_t i = 0; i < kFixField; ++i) {
    start = std::strchr(start, ',');
    if (start == nullptr) return;
    ++start;
  }
  const std::size_t length = std::strcspn(start, ",*");
  if (length > 2) {
    std::memcpy(field, "??", 3);
    return;
  }
  std::memcpy(field, start, length);
  field[length] = '\0';
}

// "ccGGA," at the start: a GGA sentence of talker cc.
bool IsGga(const char* text) {
  return std::strlen(text) > 6 && std::strncmp(text + 2, "GGA,", 4) == 0;
}

void WatchGga(ReceiverWatch& watch, const char* text) {
  if (!HoldsSelectedGga(text)) {
    Add(watch.otherTalkers, text, 2);
    return;
  }
  watch.ggaSeen = true;
  watch.badGgaSeen = false;
  watch.otherTalkers.count = 0;
  char fix[3];
  FixField(text, fix);
  if (FixQualityAccepted(fix)) {
    watch.fixSeen = true;
    watch.qualities.count = 0;
  } else {
    Add(watch.qualities, fix, std::strlen(fix));
  }
}

// A finished line: the carriage returns before its line feed are no part of it.
void WatchLine(ReceiverWatch& watch) {
  std::size_t length = watch.length;
  while (length > 0 && watch.line[length - 1] == '\r') --length;
  watch.line[length] = '\0';
  if (watch.tooLong) return;
  if (!NmeaChecksumOk(watch.line)) {
    if (IsGga(watch.line) && HoldsSelectedGga(watch.line)) watch.badGgaSeen = true;
    return;
  }
  watch.sentenceSeen = true;
  if (IsGga(watch.line)) WatchGga(watch, watch.line);
}

}  // namespace

void ResetWatch(ReceiverWatch& watch) {
  watch = ReceiverWatch{};
}

void ClearSeen(ReceiverWatch& watch) {
  watch.byteSeen = false;
  watch.sentenceSeen = false;
  watch.ggaSeen = false;
  watch.fixSeen = false;
}

void WatchBytes(ReceiverWatch& watch, const char* bytes, std::uint32_t count) {
  if (count > 0) watch.byteSeen = true;
  for (std::uint32_t i = 0; i < count; ++i) {
    const char byte = bytes[i];
    if (byte == '$') {
      watch.collecting = true;
      watch.tooLong = false;
      watch.length = 0;
    } else if (!watch.collecting) {
      continue;
    } else if (byte == '\n') {
      WatchLine(watch);
      watch.collecting = false;
    } else if (watch.length < kWatchLineSize - 1) {
      watch.line[watch.length++] = byte;
    } else {
      watch.tooLong = true;
    }
  }
}
