#include "clocksync/link/framing.h"

#include <cstddef>
#include <cstring>

#include "clocksync/link/nmea_line.h"
#include "clocksync/link/receiver_date.h"
#include "clocksync/settings/receiver_settings.h"

// Stale sentences. The main loop reads between sleeps of 100 ms, so at a high
// line rate the driver's queue holds a backlog and a line read now may have
// arrived seconds ago; its time must not set the clock. Bytes are numbered in
// the order they are read since the port was opened, and the link keeps a few
// probes "every byte numbered above B arrived after tick t", each true when
// taken:
//   - on entry, after each finished line and after every 32nd byte: t is read
//     first, then B = bytes read + bytes queued in the driver (nothing queued
//     later can have arrived before t);
//   - on a read that returned no byte: t is read before that read, B = bytes
//     read (a queued byte would have been returned);
//   - after a drain that ended on an empty read: t before that read, B = 0.
// A line feed numbered i arrived after the newest probe with B < i, so its
// age is below now - t. A line is fresh when such a probe exists and
// now - t <= 200 ms (the rule is 250 ms; GetTickCount moves in steps of 10 to
// 16 ms); only a fresh text holding a selected GGA address ("GPGGA" unless
// GPSTalkers says otherwise) is handed on. Without a count of queued
// bytes only the empty reads give probes.
// Catch-up: after a line the call reads the next one too, within the same
// budget, while bytes that were queued on entry are unread, while more is
// queued behind a stale line, or while a whole sentence (82 bytes) is queued.
// So it reaches the fresh lines at the end of a backlog, and a link that keeps
// up (the next line still arriving) reads one line a call.
// The pause: between passes the main loop does not sleep but reads on for
// its 100 ms, so a line feed arriving then is acted on at once instead of up
// to 100 ms later. The line still arriving when the pause ends stays in the
// link's ArrivalRecord and the next call finishes it; only a spent budget
// drops a collected line.

namespace {

constexpr std::uint32_t kBudgetMs = 3000;
constexpr std::uint32_t kFreshMs = 200;
constexpr std::uint64_t kProbeEvery = 32;  // bytes
constexpr std::uint32_t kLineMax = 82;     // the longest NMEA 0183 sentence, "$" to line feed

enum class LineEnd { kFailed, kCut, kFresh, kStale, kPaused };

// A read within its budget, or the reading of a pause.
struct Call {
  const ByteSource& source;
  ArrivalRecord& arrivals;
  std::uint32_t startTick;
  bool pausing = false;
  std::uint32_t pauseMs = 0;
};

std::uint32_t Now(const Call& call) {
  return call.source.tickCount(call.source.context);
}

// The budget is spent after more than 3000 ms; a pause ends after pauseMs.
bool TimeIsUp(const Call& call) {
  const std::uint32_t elapsed = Now(call) - call.startTick;
  return call.pausing ? elapsed >= call.pauseMs : elapsed > kBudgetMs;
}

void DropFront(ArrivalRecord& record, int count) {
  std::memmove(record.probes, record.probes + count,
               sizeof(ArrivalProbe) * static_cast<std::size_t>(record.probeCount - count));
  record.probeCount -= count;
}

// A probe older than the freshness limit can never vouch for a line again.
// Dropping it also keeps a tick from coming round after 49.7 days.
void ForgetOldProbes(ArrivalRecord& record, std::uint32_t now) {
  int old = 0;
  while (old < record.probeCount && now - record.probes[old].tick > kFreshMs) ++old;
  DropFront(record, old);
}

void AddProbe(ArrivalRecord& record, std::uint32_t tick, std::uint64_t boundary) {
  ForgetOldProbes(record, tick);
  // An older probe whose boundary is not below the new one tells nothing more.
  while (record.probeCount > 0 && record.probes[record.probeCount - 1].boundary >= boundary) {
    --record.probeCount;
  }
  // Every line end still to come lies above all boundaries up to bytesRead:
  // of those probes only the newest counts.
  int floor = 0;
  while (floor + 1 < record.probeCount && record.probes[floor + 1].boundary <= record.bytesRead) {
    ++floor;
  }
  DropFront(record, floor);
  // Full: the newest probe takes the place of the one before it, whose bytes
  // then fall to a probe only slightly older.
  if (record.probeCount == kProbeSlots) --record.probeCount;
  record.probes[record.probeCount++] = ArrivalProbe{tick, boundary};
}

// Probes the driver's queue: nothing that is not yet queued arrived before
// now. False when the source cannot tell how much is queued.
bool ProbeQueue(Call& call, std::uint32_t& queued) {
  const std::uint32_t tick = Now(call);
  queued = 0;
  if (!call.source.waiting(call.source.context, queued)) return false;
  AddProbe(call.arrivals, tick, call.arrivals.bytesRead + queued);
  return true;
}

bool LineIsFresh(const ArrivalRecord& record, std::uint64_t lineEnd, std::uint32_t now) {
  for (int k = record.probeCount - 1; k >= 0; --k) {
    if (record.probes[k].boundary < lineEnd) return now - record.probes[k].tick <= kFreshMs;
  }
  return false;
}

ByteRead ReadOne(Call& call, char& byte) {
  const std::uint32_t before = Now(call);
  const ByteRead got = call.source.readByte(call.source.context, byte);
  if (got == ByteRead::kNone) AddProbe(call.arrivals, before, call.arrivals.bytesRead);
  if (got != ByteRead::kByte) return got;
  ++call.arrivals.bytesRead;
  std::uint32_t queued = 0;
  if (byte != '\n' && call.arrivals.bytesRead % kProbeEvery == 0) ProbeQueue(call, queued);
  return got;
}

LineEnd DropLine(NmeaLine& line, LineEnd end) {
  line.collecting = false;
  return end;
}

// The line feed has just been read: the text is finished (nmea_line).
LineEnd FinishLine(Call& call) {
  const NmeaLine& line = call.arrivals.line;
  if (!LineIsFresh(call.arrivals, call.arrivals.bytesRead, Now(call))) return LineEnd::kStale;
  if (HoldsSelectedGga(line.text)) {
    call.source.handOver(call.source.context, line.text);
  } else {
    NoteDateSentence(line.text);
  }
  return LineEnd::kFresh;
}

// Hunts for "$", then collects up to the line feed (nothing else ends the
// line, a "$" in it included: nmea_line). The budget is tested after every
// read but the one that brought "$" or the line feed; when it runs out while
// hunting the call ends, and a line it cuts is dropped. A pause is tested
// after every read, and its end keeps the line for later. The time is read
// once a step, and only a "$" starts a line.
LineEnd ReadLine(Call& call) {
  NmeaLine& line = call.arrivals.line;
  char byte = 0;
  while (!line.collecting) {
    const ByteRead got = ReadOne(call, byte);
    if (got == ByteRead::kFailed) return LineEnd::kFailed;
    const bool dollar = got == ByteRead::kByte && byte == '$';
    if (dollar) StartNmeaLine(line);
    if ((call.pausing || !dollar) && TimeIsUp(call)) {
      return call.pausing ? LineEnd::kPaused : LineEnd::kCut;
    }
  }
  while (true) {
    const ByteRead got = ReadOne(call, byte);
    if (got == ByteRead::kFailed) return DropLine(line, LineEnd::kFailed);
    if (got == ByteRead::kByte && AddNmeaLineByte(line, byte)) return FinishLine(call);
    if (TimeIsUp(call)) return call.pausing ? LineEnd::kPaused : DropLine(line, LineEnd::kCut);
  }
}

}  // namespace

void ResetArrivals(ArrivalRecord& record) {
  record.bytesRead = 0;
  record.probeCount = 0;
  record.line.collecting = false;
}

void NoteQuietLine(ArrivalRecord& record, std::uint32_t tick) {
  AddProbe(record, tick, record.bytesRead);
}

bool FrameSentences(const ByteSource& source, ArrivalRecord& arrivals) {
  Call call{source, arrivals, source.tickCount(source.context)};
  ForgetOldProbes(arrivals, call.startTick);
  std::uint32_t queued = 0;
  ProbeQueue(call, queued);
  const std::uint64_t queuedOnEntry = arrivals.bytesRead + queued;
  while (true) {
    const LineEnd end = ReadLine(call);
    if (end == LineEnd::kFailed) return false;
    if (end == LineEnd::kCut) return true;
    const bool known = ProbeQueue(call, queued);
    const bool behind = arrivals.bytesRead < queuedOnEntry ||
                        (known && queued > 0 && (end == LineEnd::kStale || queued >= kLineMax));
    if (!behind || TimeIsUp(call)) return true;
  }
}

bool FrameDuringPause(const ByteSource& source, ArrivalRecord& arrivals, std::uint32_t pauseMs) {
  Call call{source, arrivals, source.tickCount(source.context), true, pauseMs};
  ForgetOldProbes(arrivals, call.startTick);
  while (true) {
    const LineEnd end = ReadLine(call);
    if (end == LineEnd::kFailed) return false;
    if (end == LineEnd::kPaused || TimeIsUp(call)) return true;
    std::uint32_t queued = 0;
    ProbeQueue(call, queued);
  }
}
