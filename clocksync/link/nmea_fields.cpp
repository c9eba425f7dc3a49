#include "clocksync/link/nmea_fields.h"

#include <cstring>

namespace {

char HexDigit(unsigned value) {
  return "0123456789ABCDEF"[value & 0xFu];
}

}  // namespace

bool NmeaChecksumOk(const char* text) {
  unsigned sum = 0;
  const char* p = text;
  for (; *p != '\0' && *p != '*'; ++p) sum ^= static_cast<unsigned char>(*p);
  if (*p != '*') return false;
  return p[1] == HexDigit(sum >> 4) && p[2] == HexDigit(sum) && p[3] == '\0';
}

bool CopyNmeaField(const char* text, int index, NmeaField& slot) {
  const char* start = text;
  for (int i = 0; i < index; ++i) {
    start = std::strchr(start, ',');
    if (start == nullptr) {
      slot[0] = '\0';
      return true;
    }
    ++start;
  }
  const std::size_t length = std::strcspn(start, ",");
  if (length >= kNmeaFieldSize) return false;
  std::memcpy(slot, start, length);
  slot[length] = '\0';
  return true;
}
