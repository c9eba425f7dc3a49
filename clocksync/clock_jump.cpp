#include "clocksync/clock_jump.h"

namespace {

std::int64_t Magnitude(std::int64_t units) {
  return units < 0 ? -units : units;
}

// What stepped between the GGA before and this one, against the tick count:
// the PC clock first (only a setting, a change of its rate or a sleep moves
// it against the tick), then the receiver's time. After a gap the tick has
// gone on with the PC clock through a sleep, and only their difference
// counts.
JumpKind WhatStepped(const GgaReading& before, const GgaReading& now, std::int64_t error,
                     std::int64_t& stepUnits) {
  const std::uint32_t elapsedMs = now.tick - before.tick;
  const std::int64_t elapsed = std::int64_t{elapsedMs} * kJumpUnitsPerMs;
  const std::int64_t pcStep = now.pcUnits - before.pcUnits - elapsed;
  const std::int64_t receiverStep = now.receiverUnits - before.receiverUnits - elapsed;
  if (Magnitude(pcStep) >= kJumpStepUnits) {
    stepUnits = pcStep;
    return JumpKind::kPcClock;
  }
  if (elapsedMs > kJumpGapMs) {
    stepUnits = error;
    return Magnitude(pcStep - receiverStep) >= kJumpStepUnits ? JumpKind::kAfterGap
                                                              : JumpKind::kNone;
  }
  if (Magnitude(receiverStep) >= kJumpStepUnits) {
    stepUnits = receiverStep;
    return JumpKind::kReceiver;
  }
  return JumpKind::kNone;
}

bool Within(bool since, std::uint32_t then, std::uint32_t now, std::uint32_t gapMs) {
  return since && now - then < gapMs;
}

// The disagreement of this GGA: a jump begins where the GGA before agreed
// and something stepped; it goes on while the GGAs after it are off by as
// much; anything else ends it.
void Track(JumpWatch& watch, const GgaReading& gga, std::int64_t error) {
  if (Magnitude(error) < kJumpDisagreeUnits) {
    watch.pending = JumpKind::kNone;  // it came back, or was followed
    return;
  }
  if (watch.pending != JumpKind::kNone) {
    if (Magnitude(error - watch.pendingErrorUnits) < kJumpSameUnits) {
      ++watch.pendingGgas;
    } else {
      watch.pending = JumpKind::kNone;
    }
    return;
  }
  if (!watch.agreed) return;
  std::int64_t step = 0;
  const JumpKind kind = WhatStepped(watch.last, gga, error, step);
  if (kind == JumpKind::kNone) return;
  watch.pending = kind;
  watch.pendingStepUnits = step;
  watch.pendingErrorUnits = error;
  watch.pendingGapMs = gga.tick - watch.last.tick;
  watch.pendingGgas = 1;
}

}  // namespace

void ForgetJumps(JumpWatch& watch) {
  watch = JumpWatch{};
  watch.pending = JumpKind::kNone;
}

JumpVerdict WatchGga(JumpWatch& watch, const GgaReading& gga, bool setsAnyway) {
  JumpVerdict verdict{JumpKind::kNone, 0, 0, false, false};
  if (!watch.started) return verdict;
  const std::int64_t error = gga.pcUnits - gga.wantedUnits;
  Track(watch, gga, error);
  watch.last = gga;
  watch.agreed = Magnitude(error) < kJumpDisagreeUnits;
  if (watch.pending == JumpKind::kNone || watch.pendingGgas < kJumpGgas || setsAnyway) {
    return verdict;
  }
  verdict.kind = watch.pending;
  verdict.stepUnits = watch.pendingStepUnits;
  verdict.gapMs = watch.pendingGapMs;
  if (!Within(watch.followed, watch.followedTick, gga.tick, kJumpFollowGapMs)) {
    verdict.follow = true;
    return verdict;
  }
  if (watch.pendingGgas == kJumpGgas && watch.pending == JumpKind::kReceiver &&
      !Within(watch.named, watch.namedTick, gga.tick, kJumpNameGapMs)) {
    verdict.backAndForth = true;
    watch.named = true;
    watch.namedTick = gga.tick;
  }
  return verdict;
}

void NoteJumpFollowed(JumpWatch& watch, const GgaReading& gga) {
  watch.followed = true;
  watch.followedTick = gga.tick;
  watch.pending = JumpKind::kNone;
}

void NoteClockSet(JumpWatch& watch, const GgaReading& gga, std::int64_t setUnits) {
  watch.started = true;
  watch.last = gga;
  watch.last.pcUnits = setUnits;
  watch.agreed = true;
  watch.pending = JumpKind::kNone;
}
