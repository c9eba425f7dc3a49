#include "checker/ntp/ntp_time.h"

namespace {

constexpr std::uint64_t kUnitsPerSecond = 10000000;  // 100-ns units
constexpr std::uint64_t kFractionScale = 1ull << 32;
// 1601-01-01 to 1900-01-01: 299 years with 72 leap days.
constexpr std::uint64_t kSeconds1601To1900 = 109207ull * 86400ull;

// A 64-bit difference modulo 2^64, read as signed (two's complement).
std::int64_t AsSigned(std::uint64_t difference) {
  if (difference <= static_cast<std::uint64_t>(INT64_MAX)) {
    return static_cast<std::int64_t>(difference);
  }
  return -static_cast<std::int64_t>(~difference) - 1;
}

// A signed count of 2^-32 s in units of 1/perSecond s, rounded down: the
// whole seconds and the fraction apart, so that nothing overflows.
std::int64_t ScaleDifference(std::int64_t difference, std::int64_t perSecond) {
  constexpr auto kScale = static_cast<std::int64_t>(kFractionScale);
  std::int64_t seconds = difference / kScale;
  if (difference % kScale < 0) --seconds;
  const auto fraction = static_cast<std::uint64_t>(difference - seconds * kScale);
  return seconds * perSecond +
         static_cast<std::int64_t>((fraction * static_cast<std::uint64_t>(perSecond)) >> 32);
}

}  // namespace

NtpTimestamp NtpFromFileTimeUnits(std::uint64_t units) {
  const std::uint64_t seconds = units / kUnitsPerSecond - kSeconds1601To1900;
  const std::uint64_t fraction = ((units % kUnitsPerSecond) << 32) / kUnitsPerSecond;
  return (seconds << 32) | fraction;
}

std::uint64_t FileTimeUnitsFromNtp(NtpTimestamp stamp, std::uint64_t nearUnits) {
  const NtpTimestamp near = NtpFromFileTimeUnits(nearUnits);
  const std::int64_t units =
      ScaleDifference(AsSigned(stamp - near), static_cast<std::int64_t>(kUnitsPerSecond));
  // near is nearUnits cut to the timestamp's resolution; add back what was cut.
  const std::uint64_t nearBack =
      nearUnits - (nearUnits % kUnitsPerSecond) + (((near & 0xFFFFFFFFu) * kUnitsPerSecond) >> 32);
  return nearBack + static_cast<std::uint64_t>(units);
}

std::int64_t NtpDifferenceNs(NtpTimestamp later, NtpTimestamp earlier) {
  return ScaleDifference(AsSigned(later - earlier), 1000000000);
}

NtpSample SampleOf(const NtpExchange& e) {
  const std::int64_t there = NtpDifferenceNs(e.t2, e.t1);  // the way out, plus the offset
  const std::int64_t back = NtpDifferenceNs(e.t3, e.t4);   // the offset, less the way back
  NtpSample sample;
  sample.offsetNs = (there + back) / 2;
  sample.roundTripNs = NtpDifferenceNs(e.t4, e.t1) - NtpDifferenceNs(e.t3, e.t2);
  return sample;
}
