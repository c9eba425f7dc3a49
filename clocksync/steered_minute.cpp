#include "clocksync/steered_minute.h"

namespace {

constexpr double kMinuteS = 60;

}  // namespace

void StartMinute(SteeredMinute& minute, double timeS) {
  minute = SteeredMinute{};
  minute.startS = timeS;
  minute.rateSinceS = timeS;
}

void NoteRateUntil(SteeredMinute& minute, double timeS, double ratePpm) {
  if (timeS <= minute.rateSinceS) return;
  minute.rateSumPpmS += ratePpm * (timeS - minute.rateSinceS);
  minute.rateSinceS = timeS;
}

void NoteTaken(SteeredMinute& minute, double errorS) {
  minute.errorSumS += errorS;
  ++minute.taken;
}

void NoteStep(SteeredMinute& minute, double stepS) {
  minute.stepSumS += stepS;
  minute.stepped = true;
}

bool MinuteOver(const SteeredMinute& minute, double timeS) {
  return timeS - minute.startS >= kMinuteS;
}

bool MinuteToWrite(const SteeredMinute& minute, double timeS) {
  return MinuteOver(minute, timeS) && (minute.taken > 0 || minute.stepped);
}

double MinuteCorrectionS(const SteeredMinute& minute) {
  if (minute.stepped) return minute.stepSumS;
  return minute.taken > 0 ? -minute.errorSumS / minute.taken : 0;
}

double MinuteRatePpm(const SteeredMinute& minute) {
  const double lengthS = minute.rateSinceS - minute.startS;
  return lengthS > 0 ? minute.rateSumPpmS / lengthS : 0;
}
