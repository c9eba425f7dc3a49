#include "checker/search/offset_choice.h"

namespace {

OffsetChoice FromBurst(const OffsetFigures& figures, OffsetReason reason) {
  if (!figures.burstTimed) return OffsetChoice{OffsetSource::kNone, reason, 0};
  return OffsetChoice{OffsetSource::kBurst, reason, figures.burst.median};
}

OffsetChoice FromPcClock(const OffsetFigures& figures, OffsetReason reason) {
  return OffsetChoice{OffsetSource::kPcClock, reason, figures.pcDelay.median};
}

}  // namespace

std::int32_t BurstStartByPcClock(const OffsetFigures& figures) {
  return figures.pcDelay.median - figures.burst.median;
}

OffsetChoice ChooseOffset(const OffsetFigures& figures, bool offline) {
  if (offline) return FromBurst(figures, OffsetReason::kOffline);
  if (figures.clockOff) return FromBurst(figures, OffsetReason::kClockOff);
  // Without the burst nothing can show the PC clock wrong.
  if (!figures.burstTimed) return FromPcClock(figures, OffsetReason::kClockTaken);
  const std::int32_t start = BurstStartByPcClock(figures);
  if (start < kEarliestBurstStartMs || start > kLatestBurstStartMs) {
    return FromBurst(figures, OffsetReason::kClockDisagrees);
  }
  if (start > kUsualBurstStartMs) return FromPcClock(figures, OffsetReason::kClockTakenLate);
  return FromPcClock(figures, OffsetReason::kClockTaken);
}
