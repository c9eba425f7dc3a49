#include "checker/ntp/ntp_packet.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kModeClient = 3;
constexpr int kModeServer = 4;
constexpr int kVersion = 4;
constexpr int kLeapUnsynchronised = 3;
constexpr int kHighestStratum = 15;
constexpr std::size_t kReferenceIdAt = 12;
constexpr std::size_t kOriginAt = 24;
constexpr std::size_t kReceiveAt = 32;
constexpr std::size_t kTransmitAt = 40;

void PutTimestamp(NtpTimestamp stamp, std::uint8_t* at) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(stamp >> (56 - 8 * i));
}

NtpTimestamp TimestampAt(const std::uint8_t* at) {
  NtpTimestamp stamp = 0;
  for (int i = 0; i < 8; ++i) stamp = (stamp << 8) | at[i];
  return stamp;
}

// A kiss code is four ASCII capitals or digits, the last may be a blank or 0.
bool IsKissCode(const std::uint8_t (&id)[4]) {
  for (int i = 0; i < 4; ++i) {
    const bool letter = (id[i] >= 'A' && id[i] <= 'Z') || (id[i] >= '0' && id[i] <= '9');
    const bool padding = i > 0 && (id[i] == ' ' || id[i] == 0);
    if (!letter && !padding) return false;
  }
  return true;
}

}  // namespace

void BuildNtpRequest(NtpTimestamp transmit, std::uint8_t (&packet)[kNtpPacketSize]) {
  std::memset(packet, 0, sizeof packet);
  packet[0] = static_cast<std::uint8_t>(kVersion << 3 | kModeClient);
  PutTimestamp(transmit, packet + kTransmitAt);
}

NtpRefusalKind RefusalKindOf(NtpVerdict verdict) {
  switch (verdict) {
    case NtpVerdict::kUsable:
      return NtpRefusalKind::kNone;
    case NtpVerdict::kShort:
    case NtpVerdict::kNotServer:
    case NtpVerdict::kWrongVersion:
    case NtpVerdict::kOriginMismatch:
    case NtpVerdict::kNoTime:
      return NtpRefusalKind::kNotAnAnswer;
    case NtpVerdict::kKissOfDeath:
    case NtpVerdict::kUnsynchronised:
    case NtpVerdict::kStratumZero:
    case NtpVerdict::kStratumTooHigh:
      break;
  }
  return NtpRefusalKind::kUnsynchronised;
}

NtpVerdict ReadNtpAnswer(const std::uint8_t* bytes, std::size_t size, NtpTimestamp sent,
                         NtpAnswer& answer) {
  answer = NtpAnswer{};
  if (size >= 1) {
    answer.leap = bytes[0] >> 6;
    answer.version = bytes[0] >> 3 & 7;
    answer.mode = bytes[0] & 7;
  }
  if (size < kNtpPacketSize) return NtpVerdict::kShort;
  answer.stratum = bytes[1];
  std::memcpy(answer.referenceId, bytes + kReferenceIdAt, sizeof answer.referenceId);
  answer.origin = TimestampAt(bytes + kOriginAt);
  answer.receive = TimestampAt(bytes + kReceiveAt);
  answer.transmit = TimestampAt(bytes + kTransmitAt);
  if (answer.mode != kModeServer) return NtpVerdict::kNotServer;
  if (answer.version < 3 || answer.version > kVersion) return NtpVerdict::kWrongVersion;
  if (answer.origin != sent) return NtpVerdict::kOriginMismatch;
  if (answer.stratum == 0 && IsKissCode(answer.referenceId)) return NtpVerdict::kKissOfDeath;
  if (answer.leap == kLeapUnsynchronised) return NtpVerdict::kUnsynchronised;
  if (answer.stratum == 0) return NtpVerdict::kStratumZero;
  if (answer.stratum > kHighestStratum) return NtpVerdict::kStratumTooHigh;
  if (answer.receive == 0 || answer.transmit == 0) return NtpVerdict::kNoTime;
  return NtpVerdict::kUsable;
}

void FormatReferenceId(const NtpAnswer& answer, char (&text)[16]) {
  const std::uint8_t* id = answer.referenceId;
  if (answer.stratum <= 1) {
    int used = 0;
    for (int i = 0; i < 4 && id[i] > ' ' && id[i] < 0x7F; ++i)
      text[used++] = static_cast<char>(id[i]);
    text[used] = '\0';
    if (used == 0) std::snprintf(text, sizeof text, "none");
    return;
  }
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", id[0], id[1], id[2], id[3]);
}
