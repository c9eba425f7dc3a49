#include "clocksync/diagnostics/condition_order.h"

namespace {

constexpr std::uint32_t kPortLimitMs = 10000;
constexpr int kPortStage = 0;

struct ConditionRank {
  Condition condition;
  int stage;
  std::uint32_t limitMs;
};

// The most basic first.
constexpr ConditionRank kRanks[] = {
    {Condition::kLinkLost, kPortStage, 0},
    {Condition::kOpenFailed, kPortStage, kPortLimitMs},
    {Condition::kSetupFailed, kPortStage, kPortLimitMs},
    {Condition::kNoData, 1, 0},
    {Condition::kNoSentences, 2, 0},
    {Condition::kNoGga, 3, 0},
    {Condition::kNoFix, 4, 0},
    {Condition::kNone, 5, 0},
};

const ConditionRank& RankOf(Condition condition) {
  for (const ConditionRank& rank : kRanks) {
    if (rank.condition == condition) return rank;
  }
  return kRanks[sizeof kRanks / sizeof kRanks[0] - 1];
}

}  // namespace

int StageOf(Condition condition) {
  return RankOf(condition).stage;
}

std::uint32_t LimitOf(Condition condition) {
  return RankOf(condition).limitMs;
}

bool NamedWithError(Condition condition) {
  return RankOf(condition).stage == kPortStage;
}
