// The rule that tells a receiver's or a PC clock's jump from drift and from
// old sentences, over GGAs made by hand: the receiver's time and the PC
// clock each set off from the truth as the row says, one GGA a second.
#include "clocksync/clock_jump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kUnitsPerSecond = 10000000;
constexpr std::int64_t kBase = 133000000000000000;  // some day in 2022, in FILETIME units

// One GGA: how long after the one before it comes, and how far the
// receiver's time and the PC clock are off the truth then (seconds).
struct Gga {
  std::uint32_t afterMs;
  double receiverOff;
  double pcOff;
};

struct Followed {
  int at;  // the GGA's number
  JumpKind kind;
  double step;  // seconds
  bool operator==(const Followed& o) const {
    return at == o.at && kind == o.kind && std::fabs(step - o.step) < 0.05;
  }
};

std::ostream& operator<<(std::ostream& out, const Followed& f) {
  return out << "{GGA " << f.at << ", kind " << static_cast<int>(f.kind) << ", " << f.step << " s}";
}

struct Outcome {
  std::vector<Followed> followed;
  std::vector<int> named;  // the GGAs at which a back and forth was named
};

std::int64_t Units(double seconds) {
  return static_cast<std::int64_t>(std::llround(seconds * kUnitsPerSecond));
}

// GGA 0 sets the clock; each followed jump sets it too, so that the PC
// clock reads the receiver's time from there on (plus its own moves).
Outcome Watch(int count, const std::function<Gga(int)>& gga) {
  Outcome outcome;
  JumpWatch watch;
  ForgetJumps(watch);
  std::uint32_t tick = 5000;
  double trueSeconds = 0;
  double setBias = 0;  // what the settings added to the PC clock
  for (int k = 0; k < count; ++k) {
    const Gga g = gga(k);
    tick += g.afterMs;
    trueSeconds += g.afterMs / 1000.0;
    const std::int64_t receiver = kBase + Units(trueSeconds + g.receiverOff);
    GgaReading reading{tick, receiver, kBase + Units(trueSeconds + g.pcOff + setBias), receiver};
    if (k == 0) {
      setBias = g.receiverOff - g.pcOff;
      NoteClockSet(watch, reading, receiver);
      continue;
    }
    const JumpVerdict verdict = WatchGga(watch, reading, false);
    if (verdict.backAndForth) outcome.named.push_back(k);
    if (!verdict.follow) continue;
    outcome.followed.push_back(
        Followed{k, verdict.kind, static_cast<double>(verdict.stepUnits) / kUnitsPerSecond});
    NoteJumpFollowed(watch, reading);
    setBias = g.receiverOff - g.pcOff;
    NoteClockSet(watch, reading, receiver);
  }
  return outcome;
}

// Off by `off` from GGA `from` on.
std::function<Gga(int)> ReceiverFrom(int from, double off) {
  return [=](int k) { return Gga{1000, k >= from ? off : 0, 0}; };
}

std::function<Gga(int)> PcFrom(int from, double off) {
  return [=](int k) { return Gga{1000, 0, k >= from ? off : 0}; };
}

struct Row {
  const char* name;
  int count;
  std::function<Gga(int)> gga;
  std::vector<Followed> followed;
  std::vector<int> named;
};

TEST(ClockJump, FollowsAJumpOnlyOnceThreeGgasAgree) {
  const Row rows[] = {
      {"nothing moves", 30, ReceiverFrom(0, 0), {}, {}},
      {"the receiver's time 18 s ahead",
       20,
       ReceiverFrom(5, 18),
       {{7, JumpKind::kReceiver, 18}},
       {}},
      {"the receiver's time 18 s behind",
       20,
       ReceiverFrom(5, -18),
       {{7, JumpKind::kReceiver, -18}},
       {}},
      {"the receiver's time 1.5 s off",
       20,
       ReceiverFrom(5, 1.5),
       {{7, JumpKind::kReceiver, 1.5}},
       {}},
      {"0.9 s: less than a second", 20, ReceiverFrom(5, 0.9), {}, {}},
      {"the PC clock set 5 s ahead", 20, PcFrom(5, 5), {{7, JumpKind::kPcClock, 5}}, {}},
      {"the PC clock set 2 s back", 20, PcFrom(5, -2), {{7, JumpKind::kPcClock, -2}}, {}},
      {"a PC clock drifting 400 ppm passes a second: no jump",
       3000,
       [](int k) {
         return Gga{1000, 0, k * 0.0004};
       },
       {},
       {}},
      {"the receiver's time off for two GGAs only",
       20,
       [](int k) {
         return Gga{1000, k == 5 || k == 6 ? 18.0 : 0, 0};
       },
       {},
       {}},
      {"old sentences held through a lost link, then the new ones",
       20,
       [](int k) {
         if (k == 5) return Gga{4000, -3, 0};
         if (k == 6 || k == 7) return Gga{10, k == 6 ? -2.0 : -1.0, 0};
         return Gga{1000, 0, 0};
       },
       {},
       {}},
      {"an hour without GGAs, the PC clock set 4.2 s ahead meanwhile",
       20,
       [](int k) {
         return Gga{k == 5 ? 3600000u : 1000u, 0, k >= 5 ? 4.2 : 0};
       },
       {{7, JumpKind::kPcClock, 4.2}},
       {}},
      // Asleep, the tick count goes on with the PC clock: against both, the
      // receiver's time seems to have moved.
      {"an hour asleep, the PC clock 4.2 s ahead after it",
       20,
       [](int k) {
         return Gga{k == 5 ? 3600000u : 1000u, k >= 5 ? -4.2 : 0, 0};
       },
       {{7, JumpKind::kAfterGap, 4.2}},
       {}},
      {"an hour without GGAs, nothing off",
       20,
       [](int k) {
         return Gga{k == 5 ? 3600000u : 1000u, 0, 0};
       },
       {},
       {}},
      // Five GGAs 18 s ahead, five right, and so on from GGA 5: followed at
      // most once a minute, named once.
      {"a receiver that jumps back and forth",
       150,
       [](int k) {
         return Gga{1000, k >= 5 && (k - 5) / 5 % 2 == 0 ? 18.0 : 0, 0};
       },
       {{7, JumpKind::kReceiver, 18},
        {72, JumpKind::kReceiver, -18},
        {137, JumpKind::kReceiver, 18}},
       {12}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome outcome = Watch(row.count, row.gga);
    EXPECT_EQ(outcome.followed, row.followed);
    EXPECT_EQ(outcome.named, row.named);
  }
}

// A GGA whose setting is due anyway follows nothing and names nothing.
TEST(ClockJump, ASettingDueAnywayFollowsNothing) {
  JumpWatch watch;
  ForgetJumps(watch);
  const std::int64_t jump = Units(18);
  GgaReading gga{5000, kBase, kBase, kBase};
  NoteClockSet(watch, gga, kBase);
  for (int k = 1; k <= 5; ++k) {
    gga.tick += 1000;
    gga.pcUnits += Units(1);
    gga.receiverUnits = gga.pcUnits + jump;
    gga.wantedUnits = gga.receiverUnits;
    const JumpVerdict verdict = WatchGga(watch, gga, true);
    EXPECT_FALSE(verdict.follow) << k;
    EXPECT_FALSE(verdict.backAndForth) << k;
  }
}

}  // namespace
