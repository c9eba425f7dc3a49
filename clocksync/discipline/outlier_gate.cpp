// A line is never early, only late: a link that stalls (a USB adapter, a
// Bluetooth serial link, a busy hub) delivers lines 100 to 900 ms late, each
// by its own amount, for minutes or hours, and every one of them says that
// the clock is ahead. The loop takes only the measurements near the last one
// taken, so the least late lines tell the truth while the others are held
// against, on either side: a GGA whose time is a second off is one line.
// A clock really changed (by hand, by another program) gives outliers that
// agree with each other to within the gate; thirty of them in a row are the
// truth. Late lines scatter over hundreds of ms and never agree that long.
#include "clocksync/discipline/outlier_gate.h"

#include <algorithm>
#include <cmath>

namespace discipline {
namespace {

// True once the run of outliers, this one included, has lasted long enough
// with all of them within the gate of each other.
bool RunIsTheTruth(ClockDiscipline& loop, double errorS) {
  const double low = std::min(loop.runLowS, errorS);
  const double high = std::max(loop.runHighS, errorS);
  if (loop.outlierRun == 0 || high - low > loop.limits.gateS) {
    loop.outlierRun = 0;
    loop.runLowS = errorS;
    loop.runHighS = errorS;
  } else {
    loop.runLowS = low;
    loop.runHighS = high;
  }
  return ++loop.outlierRun >= loop.limits.outliersToFollow;
}

// Lines later than the gate, one after another, a run's length of them:
// named once.
bool NoteLate(ClockDiscipline& loop, double lateS) {
  if (loop.lateRun == 0) {
    loop.lateLeastS = lateS;
    loop.lateMostS = lateS;
  }
  loop.lateLeastS = std::min(loop.lateLeastS, lateS);
  loop.lateMostS = std::max(loop.lateMostS, lateS);
  if (++loop.lateRun < loop.limits.outliersToFollow || loop.lateNamed) return false;
  loop.lateNamed = true;
  return true;
}

}  // namespace

bool HeldAgainst(ClockDiscipline& loop, double errorS, bool& lateLines) {
  const double offS = errorS - loop.lastErrorS;
  if (std::fabs(offS) <= loop.limits.gateS) return false;
  if (RunIsTheTruth(loop, errorS)) return false;
  if (offS > 0) {
    lateLines = NoteLate(loop, offS);
  } else {
    loop.lateRun = 0;
  }
  return true;
}

void ForgetOutliers(ClockDiscipline& loop) {
  loop.outlierRun = 0;
  loop.lateRun = 0;
}

}  // namespace discipline
