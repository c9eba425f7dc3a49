// Fuzzes the checksum test and the clock setting on the simulated platform.
// Whatever the text, the clock is set only from a sentence with a right
// checksum and fix quality "1", and only to a valid time within 12 hours of
// the PC clock plus the added second.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "clocksync/gga_sync.h"
#include "clocksync/settings/state.h"
#include "platform/sim/sim.h"

namespace {

// An independent reading of field 6, for the check.
std::string FieldSix(const char* text) {
  const char* p = text;
  for (int i = 0; i < 6; ++i) {
    p = std::strchr(p, ',');
    if (p == nullptr) return "";
    ++p;
  }
  return std::string(p, std::strcspn(p, ","));
}

void Require(bool condition) {
  if (!condition) std::abort();
}

// The milliseconds of the time field's fraction ("hhmmss.fff"), as the
// clock must get them with the default offset of one whole second.
std::uint16_t FractionMs(const char* text) {
  const char* field = std::strchr(text, ',');
  if (field == nullptr || field[7] != '.') return 0;
  std::uint16_t ms = 0;
  const char* digit = field + 8;
  for (int place = 0; place < 3; ++place) {
    ms = static_cast<std::uint16_t>(ms * 10);
    if (*digit >= '0' && *digit <= '9') ms = static_cast<std::uint16_t>(ms + (*digit++ - '0'));
  }
  return ms;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  sim::reset();
  programState = ProgramState{};
  std::snprintf(programState.logPath, sizeof programState.logPath, "C:\\sim\\Tockwise.log");
  // The first bytes place the PC clock anywhere in a day of 2024.
  const std::uint32_t seconds = (data[0] | data[1] << 8 | data[2] << 16) % 86400;
  const std::uint16_t milliseconds = static_cast<std::uint16_t>(data[3] * 1000 / 256);
  sim::set_utc(platform::SystemTime{2024, 12, 0, 31, static_cast<std::uint16_t>(seconds / 3600),
                                    static_cast<std::uint16_t>(seconds / 60 % 60),
                                    static_cast<std::uint16_t>(seconds % 60), milliseconds});
  data += 4;
  size -= 4;

  char text[kSentenceMax + 1];
  const std::size_t length = size < kSentenceMax ? size : kSentenceMax;
  std::memcpy(text, data, length);
  text[length] = '\0';

  const std::uint64_t before = sim::utc_100ns();
  const bool checksumOk = NmeaChecksumOk(text);
  SyncClockFromGga(text);
  if (sim::set_time_successes() == 0) return 0;

  Require(checksumOk);
  Require(FieldSix(text) == "1");
  const std::uint64_t after = sim::utc_100ns();
  const std::uint64_t distance = after > before ? after - before : before - after;
  Require(distance <= (12ull * 3600 + 2) * 10000000ull);
  platform::SystemTime set = sim::utc();
  Require(set.wMilliseconds == FractionMs(text));
  Require(programState.lastSyncTick == platform::tick_count());
  const std::string out = sim::stdout_text();
  Require(out.rfind("System time synchronized at ", 0) == 0);
  Require(out.find(text) != std::string::npos);
  return 0;
}
