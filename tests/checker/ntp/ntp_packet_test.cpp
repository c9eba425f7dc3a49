// The NTP message: the request as bytes, an answer read and judged, the four
// timestamps' arithmetic, and timestamps on both sides of the 2036 wrap.
#include "checker/ntp/ntp_packet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "checker/ntp/ntp_time.h"

namespace {

// 1970-01-01 as a FILETIME count and as NTP seconds: the two calendars' bridge.
constexpr std::uint64_t kUnixEpochUnits = 116444736000000000ull;
constexpr std::uint64_t kUnixEpochNtpSeconds = 2208988800ull;
// 2036-02-07 06:28:16 UTC, where the NTP seconds wrap to 0.
constexpr std::uint64_t kWrapUnixSeconds = 2085978496ull;

constexpr std::uint64_t UnitsAtUnix(std::uint64_t seconds, std::uint64_t ms = 0) {
  return kUnixEpochUnits + seconds * 10000000ull + ms * 10000ull;
}

constexpr NtpTimestamp Ntp(std::uint64_t seconds, std::uint32_t fraction) {
  return seconds << 32 | fraction;
}

constexpr std::int64_t kMs = 1000000;  // ns

TEST(NtpTime, FileTimeAndNtpAcrossTheEras) {
  struct Row {
    const char* name;
    std::uint64_t units;
    NtpTimestamp ntp;
  } rows[] = {
      {"1970-01-01", kUnixEpochUnits, Ntp(kUnixEpochNtpSeconds, 0)},
      {"half a second later", UnitsAtUnix(0, 500), Ntp(kUnixEpochNtpSeconds, 0x80000000u)},
      {"the last second of era 0", UnitsAtUnix(kWrapUnixSeconds - 1, 750),
       Ntp(0xFFFFFFFFu, 0xC0000000u)},
      {"the wrap: era 1 begins at 0", UnitsAtUnix(kWrapUnixSeconds), Ntp(0, 0)},
      {"a quarter second into era 1", UnitsAtUnix(kWrapUnixSeconds + 1, 250), Ntp(1, 0x40000000u)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(NtpFromFileTimeUnits(row.units), row.ntp);
    // Read back near a time a day either side: the same instant, whichever era.
    const std::uint64_t day = 86400ull * 10000000ull;
    EXPECT_EQ(FileTimeUnitsFromNtp(row.ntp, row.units - day), row.units);
    EXPECT_EQ(FileTimeUnitsFromNtp(row.ntp, row.units + day), row.units);
  }
}

TEST(NtpTime, OffsetAndRoundTripOfFourTimestamps) {
  const NtpTimestamp t = Ntp(3974000000u, 0);  // 2025-12-05
  const auto ms = [](std::int64_t n) { return static_cast<NtpTimestamp>(n * 4294967296 / 1000); };
  struct Row {
    const char* name;
    NtpExchange exchange;
    std::int64_t offsetNs;
    std::int64_t roundTripNs;
  } rows[] = {
      {"clocks agree, 10 ms each way, 1 ms in the server",
       {t, t + ms(10), t + ms(11), t + ms(21)},
       0,
       20 * kMs},
      {"the PC 400 ms behind", {t, t + ms(410), t + ms(411), t + ms(21)}, 400 * kMs, 20 * kMs},
      {"the PC 3 s ahead", {t, t - ms(2990), t - ms(2989), t + ms(21)}, -3000 * kMs, 20 * kMs},
      // 30 ms out and 10 ms back look like 10 ms of offset: half the round trip bounds it.
      {"a lopsided path", {t, t + ms(30), t + ms(31), t + ms(41)}, 10 * kMs, 40 * kMs},
      // The PC sends 0.1 s before the wrap, the server (250 ms ahead) stamps after it.
      {"across the 2036 wrap",
       {Ntp(0xFFFFFFFFu, 0xE6666666u), Ntp(0, 0x28F5C28Fu), Ntp(0, 0x29374BC7u),
        Ntp(0xFFFFFFFFu, 0xEBC6A7F0u)},
       250 * kMs,
       20 * kMs},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const NtpSample sample = SampleOf(row.exchange);
    EXPECT_NEAR(sample.offsetNs, row.offsetNs, 2) << "offset " << sample.offsetNs << " ns";
    EXPECT_NEAR(sample.roundTripNs, row.roundTripNs, 2)
        << "round trip " << sample.roundTripNs << " ns";
  }
}

TEST(NtpPacket, RequestIsVersion4ClientWithItsTransmitTimestamp) {
  std::uint8_t packet[kNtpPacketSize];
  std::memset(packet, 0xAA, sizeof packet);
  BuildNtpRequest(0x0123456789ABCDEFull, packet);
  EXPECT_EQ(packet[0], 0x23);  // leap 0, version 4, mode 3
  for (std::size_t i = 1; i < 40; ++i) EXPECT_EQ(packet[i], 0) << "byte " << i;
  const std::uint8_t transmit[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  EXPECT_EQ(std::memcmp(packet + 40, transmit, 8), 0);
}

constexpr NtpTimestamp kSent = 0xEB0A1B2C3D4E5F60ull;

struct Answer {
  std::uint8_t first = 0x24;  // leap 0, version 4, mode 4
  std::uint8_t stratum = 1;
  char id[4] = {'G', 'P', 'S', 0};
  NtpTimestamp origin = kSent;
  NtpTimestamp receive = kSent + 0x01000000;
  NtpTimestamp transmit = kSent + 0x01100000;
  std::size_t size = kNtpPacketSize;
};

// Written byte by byte, as a server puts it on the wire.
std::vector<std::uint8_t> Bytes(const Answer& a) {
  std::vector<std::uint8_t> bytes(a.size > kNtpPacketSize ? a.size : kNtpPacketSize, 0);
  bytes[0] = a.first;
  bytes[1] = a.stratum;
  std::memcpy(&bytes[12], a.id, 4);
  const NtpTimestamp stamps[3] = {a.origin, a.receive, a.transmit};
  for (int s = 0; s < 3; ++s) {
    for (int i = 0; i < 8; ++i)
      bytes[24 + 8 * s + i] = static_cast<std::uint8_t>(stamps[s] >> (56 - 8 * i));
  }
  bytes.resize(a.size);
  return bytes;
}

Answer With(void (*change)(Answer&)) {
  Answer a;
  change(a);
  return a;
}

TEST(NtpPacket, AnswersJudged) {
  struct Row {
    const char* name;
    Answer answer;
    NtpVerdict verdict;
    NtpRefusalKind kind;
  } rows[] = {
      {"a server's answer", Answer{}, NtpVerdict::kUsable, NtpRefusalKind::kNone},
      {"version 3", With([](Answer& a) { a.first = 0x1C; }), NtpVerdict::kUsable,
       NtpRefusalKind::kNone},
      {"a leap second announced", With([](Answer& a) { a.first = 0x64; }), NtpVerdict::kUsable,
       NtpRefusalKind::kNone},
      {"with a key id and digest after it", With([](Answer& a) { a.size = 68; }),
       NtpVerdict::kUsable, NtpRefusalKind::kNone},
      {"stratum 15", With([](Answer& a) { a.stratum = 15; }), NtpVerdict::kUsable,
       NtpRefusalKind::kNone},
      {"a short packet", With([](Answer& a) { a.size = 47; }), NtpVerdict::kShort,
       NtpRefusalKind::kNotAnAnswer},
      {"one byte", With([](Answer& a) { a.size = 1; }), NtpVerdict::kShort,
       NtpRefusalKind::kNotAnAnswer},
      {"a client's request (mode 3)", With([](Answer& a) { a.first = 0x23; }),
       NtpVerdict::kNotServer, NtpRefusalKind::kNotAnAnswer},
      {"a broadcast (mode 5)", With([](Answer& a) { a.first = 0x25; }), NtpVerdict::kNotServer,
       NtpRefusalKind::kNotAnAnswer},
      {"version 2", With([](Answer& a) { a.first = 0x14; }), NtpVerdict::kWrongVersion,
       NtpRefusalKind::kNotAnAnswer},
      {"version 5", With([](Answer& a) { a.first = 0x2C; }), NtpVerdict::kWrongVersion,
       NtpRefusalKind::kNotAnAnswer},
      {"another request's answer", With([](Answer& a) { a.origin = kSent - 1; }),
       NtpVerdict::kOriginMismatch, NtpRefusalKind::kNotAnAnswer},
      {"an origin of 0", With([](Answer& a) { a.origin = 0; }), NtpVerdict::kOriginMismatch,
       NtpRefusalKind::kNotAnAnswer},
      {"kiss-of-death RATE", With([](Answer& a) {
         a.first = 0xE4;
         a.stratum = 0;
         std::memcpy(a.id, "RATE", 4);
       }),
       NtpVerdict::kKissOfDeath, NtpRefusalKind::kUnsynchronised},
      {"kiss-of-death DENY, leap 0", With([](Answer& a) {
         a.stratum = 0;
         std::memcpy(a.id, "DENY", 4);
       }),
       NtpVerdict::kKissOfDeath, NtpRefusalKind::kUnsynchronised},
      {"a kiss-of-death for another request", With([](Answer& a) {
         a.stratum = 0;
         std::memcpy(a.id, "RATE", 4);
         a.origin = 7;
       }),
       NtpVerdict::kOriginMismatch, NtpRefusalKind::kNotAnAnswer},
      {"leap indicator 3", With([](Answer& a) { a.first = 0xE4; }), NtpVerdict::kUnsynchronised,
       NtpRefusalKind::kUnsynchronised},
      {"stratum 0 without a code", With([](Answer& a) {
         a.stratum = 0;
         std::memcpy(a.id, "\x7F\x00\x00\x01", 4);
       }),
       NtpVerdict::kStratumZero, NtpRefusalKind::kUnsynchronised},
      {"stratum 16", With([](Answer& a) { a.stratum = 16; }), NtpVerdict::kStratumTooHigh,
       NtpRefusalKind::kUnsynchronised},
      {"no transmit timestamp", With([](Answer& a) { a.transmit = 0; }), NtpVerdict::kNoTime,
       NtpRefusalKind::kNotAnAnswer},
      {"no receive timestamp", With([](Answer& a) { a.receive = 0; }), NtpVerdict::kNoTime,
       NtpRefusalKind::kNotAnAnswer},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<std::uint8_t> bytes = Bytes(row.answer);
    NtpAnswer answer;
    const NtpVerdict verdict = ReadNtpAnswer(bytes.data(), bytes.size(), kSent, answer);
    EXPECT_EQ(static_cast<int>(verdict), static_cast<int>(row.verdict));
    EXPECT_EQ(static_cast<int>(RefusalKindOf(verdict)), static_cast<int>(row.kind));
    if (verdict == NtpVerdict::kUsable) {
      EXPECT_EQ(answer.stratum, row.answer.stratum);
      EXPECT_EQ(answer.receive, row.answer.receive);
      EXPECT_EQ(answer.transmit, row.answer.transmit);
      EXPECT_EQ(answer.leap, row.answer.first >> 6);
    }
  }
}

TEST(NtpPacket, ReferenceIdAsAUserReadsIt) {
  struct Row {
    const char* name;
    int stratum;
    const char id[4];
    const char* text;
  } rows[] = {
      {"a GPS-fed server", 1, {'G', 'P', 'S', 0}, "GPS"},
      {"Windows Time on its own clock", 1, {'L', 'O', 'C', 'L'}, "LOCL"},
      {"a kiss code", 0, {'R', 'A', 'T', 'E'}, "RATE"},
      {"nothing", 1, {0, 0, 0, 0}, "none"},
      {"fed by 192.168.1.10", 2, {'\xC0', '\xA8', 1, 10}, "192.168.1.10"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    NtpAnswer answer;
    answer.stratum = row.stratum;
    std::memcpy(answer.referenceId, row.id, 4);
    char text[16];
    FormatReferenceId(answer, text);
    EXPECT_STREQ(text, row.text);
  }
}

}  // namespace
