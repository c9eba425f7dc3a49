#include "clocksync/diagnostics/receiver_watch.h"

#include <cstring>

#include "clocksync/link/nmea_fields.h"
#include "clocksync/settings/receiver_settings.h"

namespace {

constexpr int kFixField = 6;

void Add(WatchList& list, const char* item, std::size_t length) {
  char text[3] = {};
  std::memcpy(text, item, length < 2 ? length : 2);
  for (int i = 0; i < list.count; ++i) {
    if (std::strcmp(list.items[i], text) == 0) return;
  }
  const int room = static_cast<int>(sizeof list.items / sizeof list.items[0]);
  if (list.count < room) std::memcpy(list.items[list.count++], text, sizeof text);
}

// Field 6 of a GGA, split as the clock setting splits it; one longer than
// two characters is listed as "??".
void FixField(const char* text, NmeaField& field) {
  if (!CopyNmeaField(text, kFixField, field) || std::strlen(field) > 2) {
    std::memcpy(field, "??", 3);
  }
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
  NmeaField fix;
  FixField(text, fix);
  if (FixQualityAccepted(fix)) {
    watch.fixSeen = true;
    watch.qualities.count = 0;
  } else {
    Add(watch.qualities, fix, std::strlen(fix));
  }
}

void WatchLine(ReceiverWatch& watch, const char* text) {
  if (!NmeaChecksumOk(text)) {
    if (IsGga(text) && HoldsSelectedGga(text)) watch.badGgaSeen = true;
    return;
  }
  watch.sentenceSeen = true;
  if (IsGga(text)) WatchGga(watch, text);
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
    if (CollectNmeaByte(watch.line, bytes[i])) WatchLine(watch, watch.line.text);
  }
}
