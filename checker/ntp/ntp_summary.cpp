#include "checker/ntp/ntp_summary.h"

#include <algorithm>

namespace {

std::int64_t MedianOf(std::int64_t (&values)[kNtpRequests], int count) {
  std::sort(values, values + count);
  if (count % 2 == 1) return values[count / 2];
  return (values[count / 2 - 1] + values[count / 2]) / 2;
}

bool Unsynchronised(const NtpRound& round) {
  return round.end == NtpRoundEnd::kAnswered &&
         RefusalKindOf(round.verdict) == NtpRefusalKind::kUnsynchronised;
}

void TakeUsable(const NtpQuery& query, NtpSummary& summary) {
  std::int64_t offsets[kNtpRequests];
  std::int64_t roundTrips[kNtpRequests];
  for (int i = 0; i < query.rounds; ++i) {
    const NtpRound& round = query.round[i];
    if (round.end != NtpRoundEnd::kAnswered || round.verdict != NtpVerdict::kUsable) continue;
    offsets[summary.usable] = round.sample.offsetNs;
    roundTrips[summary.usable] = round.sample.roundTripNs;
    summary.server = round.answer;
    ++summary.usable;
  }
  if (summary.usable == 0) return;
  summary.outcome = NtpOutcome::kMeasured;
  summary.minOffsetNs = *std::min_element(offsets, offsets + summary.usable);
  summary.maxOffsetNs = *std::max_element(offsets, offsets + summary.usable);
  summary.maxRoundTripNs = *std::max_element(roundTrips, roundTrips + summary.usable);
  summary.offsetNs = MedianOf(offsets, summary.usable);
  summary.roundTripNs = MedianOf(roundTrips, summary.usable);
}

}  // namespace

NtpSummary SummariseNtp(const NtpQuery& query) {
  NtpSummary summary;
  if (query.lookUp == platform::UdpResult::kUnknownHost) {
    summary.outcome = NtpOutcome::kUnknownHost;
    return summary;
  }
  if (query.lookUp != platform::UdpResult::kOk) {
    summary.outcome = NtpOutcome::kNoSocket;
    return summary;
  }
  for (int i = 0; i < query.rounds; ++i) {
    if (!Unsynchronised(query.round[i])) continue;
    summary.outcome = NtpOutcome::kUnsynchronised;
    summary.refusal = query.round[i].verdict;
    summary.refused = query.round[i].answer;
    return summary;
  }
  TakeUsable(query, summary);
  if (summary.usable > 0) return summary;
  for (int i = 0; i < query.rounds; ++i) {
    const NtpRound& round = query.round[i];
    if (round.strays > 0) {
      summary.outcome = NtpOutcome::kNotAnswers;
      summary.refusal = round.strayVerdict;
      summary.refused = round.stray;
      summary.straySize = round.straySize;
    } else if (round.end == NtpRoundEnd::kRefused && summary.outcome != NtpOutcome::kNotAnswers) {
      summary.outcome = NtpOutcome::kRefused;
    }
  }
  return summary;
}

int ExitCodeOf(NtpOutcome outcome) {
  switch (outcome) {
    case NtpOutcome::kMeasured:
      return 0;
    case NtpOutcome::kUnsynchronised:
      return kExitNtpUnsynchronised;
    case NtpOutcome::kNotAnswers:
      return kExitNtpNotAnswers;
    case NtpOutcome::kUnknownHost:
    case NtpOutcome::kNoSocket:
    case NtpOutcome::kRefused:
    case NtpOutcome::kNoAnswer:
      break;
  }
  return kExitNtpUnreachable;
}
