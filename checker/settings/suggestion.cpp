#include "checker/settings/suggestion.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "checker/console/print.h"
#include "checker/search/burst_timing.h"
#include "checker/search/clock_reference.h"
#include "checker/search/offset_note.h"
#include "checker/search/spread_verdict.h"
#include "checker/settings/fix_qualities.h"
#include "clocksync/settings/receiver_settings.h"

namespace {

// Within this of the default one second the default serves (the PC's tick
// moves in steps of 10 to 16 ms).
constexpr std::int32_t kOffsetToleranceMs = 20;

// The talkers Tockwise can select (two letters) that gave delays.
unsigned MeasuredTalkers(const Tally& tally) {
  unsigned mask = 0;
  for (int i = 0; i < tally.ggaTalkerCount; ++i) {
    ReceiverSettings probe;
    if (StatsOf(tally, 1u << i).count > 0 && ParseTalkers(tally.ggaTalkers[i].talker, probe)) {
      mask |= 1u << i;
    }
  }
  return mask;
}

unsigned PlausibleTalkers(const Tally& tally, unsigned mask) {
  unsigned plausible = 0;
  for (int i = 0; i < tally.ggaTalkerCount; ++i) {
    if (((mask >> i) & 1u) && DelayPlausible(StatsOf(tally, 1u << i).median)) {
      plausible |= 1u << i;
    }
  }
  return plausible;
}

void JoinTalkers(const Tally& tally, unsigned mask, char* text, std::size_t size) {
  text[0] = '\0';
  for (int i = 0; i < tally.ggaTalkerCount; ++i) {
    if (!((mask >> i) & 1u)) continue;
    const std::size_t used = std::strlen(text);
    std::snprintf(text + used, size - used, "%s%s", used > 0 ? "," : "",
                  tally.ggaTalkers[i].talker);
  }
}

// The same talkers, in whatever order.
bool SameTalkers(const ReceiverSettings& a, const ReceiverSettings& b) {
  for (int i = 0; i < a.addressCount; ++i) {
    if (!SettingsSelectGga(b, a.ggaAddresses[i])) return false;
  }
  for (int i = 0; i < b.addressCount; ++i) {
    if (!SettingsSelectGga(a, b.ggaAddresses[i])) return false;
  }
  return true;
}

// Every quality the receiver sent is accepted; more may be (a user may list
// an RTK quality that comes and goes).
bool AcceptsEvery(const ReceiverSettings& there, const ReceiverSettings& sent) {
  for (int i = 0; i < sent.fixCount; ++i) {
    if (!SettingsAcceptFix(there, sent.fixQualities[i])) return false;
  }
  return true;
}

// Read back as Tockwise reads the keys, so that what is printed is what it
// will use; compared with what the file holds, or the defaults without one.
// A value Tockwise refuses must change too.
void CompareWith(Suggestion& s, const IniSettings& there) {
  const ReceiverSettings& inForce = there.receiver;
  ReceiverSettings chosen;
  s.portNeeded = !there.exists || there.portRefused || there.port != s.port;
  s.baudNeeded = !there.exists || there.baudRefused || there.baud != static_cast<long long>(s.baud);
  s.talkersNeeded =
      there.talkersRefused || !ParseTalkers(s.talkers, chosen) || !SameTalkers(chosen, inForce);
  s.fixesNeeded =
      there.fixesRefused || !ParseFixQualities(s.fixes, chosen) || !AcceptsEvery(inForce, chosen);
  s.offsetNeeded =
      s.offset.source != OffsetSource::kNone &&
      (there.offsetRefused || std::abs(s.offset.ms - inForce.timeOffsetMs) > kOffsetToleranceMs);
  s.against = there.exists ? there.path : nullptr;
  s.offsetInForce = inForce.timeOffsetMs;
}

void PrintHeading(const Suggestion& s) {
  if (s.against == nullptr) {
    Print("\nFor Tockwise.ini, section [Tockwise], the receiver on COM%d:\n", s.port);
  } else if (SuggestsChanges(s)) {
    Print("\nTo change in %s, section [Tockwise], for the receiver on COM%d:\n", s.against, s.port);
  } else {
    Print("\n%s already holds the settings for the receiver on COM%d.\n", s.against, s.port);
  }
}

void PrintNoOffsetLine(const Suggestion& s) {
  if (s.against == nullptr) {
    Print("The delay is within %d ms of the default GPSTimeOffsetMs=1000.\n",
          static_cast<int>(kOffsetToleranceMs));
  } else {
    Print("The delay is within %d ms of GPSTimeOffsetMs=%d in Tockwise.ini.\n",
          static_cast<int>(kOffsetToleranceMs), static_cast<int>(s.offsetInForce));
  }
}

}  // namespace

bool SuggestsChanges(const Suggestion& s) {
  return s.portNeeded || s.baudNeeded || s.talkersNeeded || s.fixesNeeded || s.offsetNeeded;
}

bool SuggestSettings(const Tally& tally, int port, std::uint32_t baud, const IniSettings& there,
                     bool offline, Suggestion& s) {
  s = Suggestion{};
  s.port = port;
  s.baud = baud;
  const unsigned measured = MeasuredTalkers(tally);
  if (measured == 0) return false;
  // A talker whose time is far from the PC clock's does not show the
  // receiver's delay: the PC clock is off when all are, the talker's time is
  // stale when only some are.
  const unsigned plausible = PlausibleTalkers(tally, measured);
  s.clockOff = plausible == 0;
  const unsigned chosen = s.clockOff ? measured : plausible;
  JoinTalkers(tally, chosen, s.talkers, sizeof s.talkers);
  JoinTalkers(tally, measured & ~chosen, s.leftOut, sizeof s.leftOut);
  SuggestFixQualities(tally, chosen, there.receiver, s.fixes, sizeof s.fixes);
  const BurstTiming timing = TimeBursts(tally, chosen);
  s.figures =
      OffsetFigures{EarliestTalkerStatsOf(tally, chosen), timing.stats, timing.enough, s.clockOff};
  s.offset = ChooseOffset(s.figures, offline);
  s.fractions = tally.fractions;
  s.server = tally.server;
  CompareWith(s, there);
  return true;
}

void SuggestPortAndSpeed(int port, std::uint32_t baud, const IniSettings& there, Suggestion& s) {
  s = Suggestion{};
  s.port = port;
  s.baud = baud;
  s.waitsForFix = true;
  s.portNeeded = !there.exists || there.portRefused || there.port != s.port;
  s.baudNeeded = !there.exists || there.baudRefused || there.baud != static_cast<long long>(s.baud);
  s.against = there.exists ? there.path : nullptr;
  s.offsetInForce = there.receiver.timeOffsetMs;
}

void PrintSuggestion(const Suggestion& s) {
  PrintHeading(s);
  if (s.portNeeded) Print("  GPSComPort=%d\n", s.port);
  if (s.baudNeeded) Print("  GPSBaudRate=%u\n", static_cast<unsigned>(s.baud));
  if (s.waitsForFix) {
    Print("The receiver on COM%d has no fix yet: its delay (GPSTimeOffsetMs) waits for\n", s.port);
    Print("one. Give its antenna a view of the sky, and once it has a fix run\n");
    Print("TockwiseCheck again.\n");
    return;
  }
  if (s.talkersNeeded) Print("  GPSTalkers=%s\n", s.talkers);
  if (s.fixesNeeded) Print("  GPSFixQualities=%s\n", s.fixes);
  if (s.offsetNeeded) Print("  GPSTimeOffsetMs=%d\n", static_cast<int>(s.offset.ms));
  if (s.leftOut[0] != '\0') {
    Print("Left out: %s, whose sentences' time is far from the other talkers'.\n", s.leftOut);
  }
  if (s.offset.source == OffsetSource::kNone) {
    PrintOffsetNote(s.offset, s.figures);
    return;
  }
  // The line on the offset in force comes before the PC clock's caveat and
  // after the burst's words.
  if (!s.offsetNeeded && s.offset.source == OffsetSource::kPcClock) PrintNoOffsetLine(s);
  if (s.server.known && s.offset.source == OffsetSource::kPcClock) {
    PrintServerOffsetNote(s.server);
  } else {
    PrintOffsetNote(s.offset, s.figures);
  }
  if (!s.offsetNeeded && s.offset.source == OffsetSource::kBurst) PrintNoOffsetLine(s);
  PrintSpreadVerdict(s.figures.pcDelay);
  if (s.offset.source != OffsetSource::kPcClock) return;
  if (s.fractions) {
    Print("The GGAs carry fractions of a second: the delay is counted after each sentence's\n");
    Print("own time, fraction included, as Tockwise counts its offset.\n");
  }
}
