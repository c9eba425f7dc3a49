#include "checker/search/tally.h"

#include <cstring>

#include "clocksync/diagnostics/advised_fix.h"
#include "clocksync/link/nmea_fields.h"

namespace {

constexpr std::int32_t kMsPerDay = 86400000;

bool IsDigit(char ch) {
  return ch >= '0' && ch <= '9';
}

int TwoDigits(const char* p) {
  return (p[0] - '0') * 10 + (p[1] - '0');
}

void NoteAddress(Tally& tally, const char* address) {
  char cut[kAddressText] = {};
  const std::size_t length = std::strlen(address);
  std::memcpy(cut, address, length < sizeof cut ? length : sizeof cut - 1);
  for (int i = 0; i < tally.addressCount; ++i) {
    if (std::strcmp(tally.addresses[i], cut) == 0) return;
  }
  if (tally.addressCount == kAddressSlots) return;
  std::memcpy(tally.addresses[tally.addressCount++], cut, sizeof cut);
}

// The talker's row, added when new; -1 when the table is full.
int GgaTalkerIndex(Tally& tally, const char* address) {
  for (int i = 0; i < tally.ggaTalkerCount; ++i) {
    if (std::strncmp(tally.ggaTalkers[i].talker, address, 2) == 0) return i;
  }
  if (tally.ggaTalkerCount == kGgaTalkerSlots) return -1;
  GgaTalker& row = tally.ggaTalkers[tally.ggaTalkerCount];
  row = GgaTalker{};
  row.talker[0] = address[0];
  row.talker[1] = address[1];
  return tally.ggaTalkerCount++;
}

void NoteFix(GgaTalker& row, const char* fix) {
  if (std::strlen(fix) >= kFixText) return;
  for (int i = 0; i < row.fixCount; ++i) {
    if (std::strcmp(row.fixes[i], fix) == 0) return;
  }
  if (row.fixCount == kSeenFixSlots) return;
  std::memcpy(row.fixes[row.fixCount++], fix, std::strlen(fix) + 1);
}

// "GNGGA": two talker letters and GGA.
bool IsGgaAddress(const char* address) {
  return std::strlen(address) == 5 && std::strcmp(address + 2, "GGA") == 0;
}

void TallyGga(Tally& tally, const char* text, const char* address,
              const platform::SystemTime& arrival, std::int32_t burstMs) {
  const int index = GgaTalkerIndex(tally, address);
  NmeaField timeField;
  NmeaField fixField;
  if (index < 0 || !CopyNmeaField(text, 1, timeField) || !CopyNmeaField(text, 6, fixField)) return;
  GgaTalker& row = tally.ggaTalkers[index];
  ++row.count;
  NoteFix(row, fixField);
  std::int32_t ms = 0;
  bool fraction = false;
  if (!FixQualityAdvisable(fixField) || !GgaDelayMs(timeField, arrival, ms, fraction)) return;
  tally.fractions = tally.fractions || fraction;
  if (tally.delayCount < kDelaySlots)
    tally.delays[tally.delayCount++] = GgaDelay{index, ms, burstMs};
}

}  // namespace

void ResetTally(Tally& tally) {
  tally.bytes = 0;
  tally.failedReads = 0;
  tally.lines = 0;
  tally.sentences = 0;
  tally.addressCount = 0;
  tally.ggaTalkerCount = 0;
  tally.fractions = false;
  tally.delayCount = 0;
  tally.dateSeen = false;
  tally.server = ClockReference{};
}

void TallyLine(Tally& tally, const char* text, const platform::SystemTime& arrival,
               std::int32_t burstMs) {
  ++tally.lines;
  NmeaField address;
  if (!NmeaChecksumOk(text) || !CopyNmeaField(text, 0, address) || address[0] == '\0') return;
  ++tally.sentences;
  NoteAddress(tally, address);
  if (IsGgaAddress(address)) TallyGga(tally, text, address, arrival, burstMs);
  NmeaDate date{};
  if (!ReadNmeaDate(text, date)) return;
  tally.dateSeen = true;
  tally.date = date;
  tally.dateArrival = arrival;
}

// [0-9]{6}(\.[0-9]*)?, hour 0-23, minute and second 0-59.
bool GgaDelayMs(const char* timeField, const platform::SystemTime& arrival, std::int32_t& ms,
                bool& fraction) {
  for (int i = 0; i < 6; ++i) {
    if (!IsDigit(timeField[i])) return false;
  }
  const char* rest = timeField + 6;
  fraction = false;
  std::int32_t fractionMs = 0;
  if (*rest == '.') {
    std::int32_t scale = 100;  // digits after the third are below a millisecond
    for (++rest; IsDigit(*rest); ++rest, scale /= 10) {
      fraction = fraction || *rest != '0';
      fractionMs += (*rest - '0') * scale;
    }
  }
  const int hour = TwoDigits(timeField);
  const int minute = TwoDigits(timeField + 2);
  const int second = TwoDigits(timeField + 4);
  if (*rest != '\0' || hour > 23 || minute > 59 || second > 59) return false;
  const std::int32_t sentenceMs = ((hour * 60 + minute) * 60 + second) * 1000 + fractionMs;
  const std::int32_t arrivalMs =
      ((arrival.wHour * 60 + arrival.wMinute) * 60 + arrival.wSecond) * 1000 +
      arrival.wMilliseconds;
  ms = arrivalMs - sentenceMs;
  if (ms > kMsPerDay / 2) ms -= kMsPerDay;
  if (ms <= -kMsPerDay / 2) ms += kMsPerDay;
  return true;
}
