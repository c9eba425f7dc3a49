// What a query comes to, from rounds made by hand: the median and spread of
// the usable answers, and which outcome wins when the rounds disagree.
#include "checker/ntp/ntp_summary.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr std::int64_t kMs = 1000000;

struct R {
  NtpRoundEnd end;
  NtpVerdict verdict;
  std::int64_t offsetMs;
  std::int64_t roundTripMs;
  int strays;
};

const R Usable(std::int64_t offsetMs, std::int64_t roundTripMs) {
  return R{NtpRoundEnd::kAnswered, NtpVerdict::kUsable, offsetMs, roundTripMs, 0};
}
const R kLost{NtpRoundEnd::kLost, NtpVerdict::kUsable, 0, 0, 0};
const R kRefused{NtpRoundEnd::kRefused, NtpVerdict::kUsable, 0, 0, 0};
const R kStray{NtpRoundEnd::kLost, NtpVerdict::kUsable, 0, 0, 1};
const R kLeap3{NtpRoundEnd::kAnswered, NtpVerdict::kUnsynchronised, 0, 0, 0};

NtpQuery QueryOf(const std::vector<R>& rounds) {
  NtpQuery query;
  query.lookUp = platform::UdpResult::kOk;
  query.rounds = static_cast<int>(rounds.size());
  for (std::size_t i = 0; i < rounds.size(); ++i) {
    NtpRound& round = query.round[i];
    round.end = rounds[i].end;
    round.verdict = rounds[i].verdict;
    round.sample.offsetNs = rounds[i].offsetMs * kMs;
    round.sample.roundTripNs = rounds[i].roundTripMs * kMs;
    round.strays = rounds[i].strays;
    round.strayVerdict = NtpVerdict::kOriginMismatch;
  }
  return query;
}

TEST(NtpSummary, OutcomeMedianAndSpread) {
  struct Row {
    const char* name;
    std::vector<R> rounds;
    NtpOutcome outcome;
    int usable;
    std::int64_t offsetMs, minMs, maxMs, roundTripMs, maxRoundTripMs;
    int exitCode;
  } rows[] = {
      {"an odd count: the middle one",
       {Usable(12, 3), Usable(10, 1), Usable(30, 9)},
       NtpOutcome::kMeasured,
       3,
       12,
       10,
       30,
       3,
       9,
       0},
      {"an even count: the mean of the middle two",
       {Usable(10, 1), Usable(14, 2), Usable(-40, 5), Usable(20, 2)},
       NtpOutcome::kMeasured,
       4,
       12,
       -40,
       20,
       2,
       5,
       0},
      {"lost and stray datagrams beside answers",
       {kLost, Usable(7, 1), kStray},
       NtpOutcome::kMeasured,
       1,
       7,
       7,
       7,
       1,
       1,
       0},
      {"one unsynchronised answer refuses them all",
       {Usable(7, 1), kLeap3, Usable(7, 1)},
       NtpOutcome::kUnsynchronised,
       0,
       0,
       0,
       0,
       0,
       0,
       6},
      {"only datagrams that answer no request",
       {kStray, kLost, kStray},
       NtpOutcome::kNotAnswers,
       0,
       0,
       0,
       0,
       0,
       0,
       7},
      {"stray datagrams before the port refused",
       {kStray, kRefused},
       NtpOutcome::kNotAnswers,
       0,
       0,
       0,
       0,
       0,
       0,
       7},
      {"the port refused", {kRefused}, NtpOutcome::kRefused, 0, 0, 0, 0, 0, 0, 5},
      {"nothing at all", {kLost, kLost}, NtpOutcome::kNoAnswer, 0, 0, 0, 0, 0, 0, 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const NtpSummary s = SummariseNtp(QueryOf(row.rounds));
    EXPECT_EQ(static_cast<int>(s.outcome), static_cast<int>(row.outcome));
    EXPECT_EQ(s.usable, row.usable);
    EXPECT_EQ(s.offsetNs, row.offsetMs * kMs);
    EXPECT_EQ(s.minOffsetNs, row.minMs * kMs);
    EXPECT_EQ(s.maxOffsetNs, row.maxMs * kMs);
    EXPECT_EQ(s.roundTripNs, row.roundTripMs * kMs);
    EXPECT_EQ(s.maxRoundTripNs, row.maxRoundTripMs * kMs);
    EXPECT_EQ(ExitCodeOf(s.outcome), row.exitCode);
  }
}

TEST(NtpSummary, ANameNotFoundOrNoSocket) {
  NtpQuery query;
  query.lookUp = platform::UdpResult::kUnknownHost;
  EXPECT_EQ(SummariseNtp(query).outcome, NtpOutcome::kUnknownHost);
  query.lookUp = platform::UdpResult::kFailed;
  EXPECT_EQ(SummariseNtp(query).outcome, NtpOutcome::kNoSocket);
  EXPECT_EQ(ExitCodeOf(NtpOutcome::kUnknownHost), 5);
}

}  // namespace
