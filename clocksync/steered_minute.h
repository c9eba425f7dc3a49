// A minute of a steered clock, for its statistics row: the measurements the
// loop took in it, a step made in it, and the rate the clock was given
// through it (the mean over the minute, so that the report can tell the
// clock's own drift from it).
#pragma once

struct SteeredMinute {
  double startS = 0;
  double rateSinceS = 0;   // the rate is summed up to here
  double rateSumPpmS = 0;  // ppm times seconds
  double errorSumS = 0;    // of the measurements taken
  int taken = 0;
  double stepSumS = 0;  // the steps made
  bool stepped = false;
};

// A minute begins at timeS (the steering's start, the last row, a gap).
void StartMinute(SteeredMinute& minute, double timeS);

// The rate ratePpm was in force from the last note up to timeS.
void NoteRateUntil(SteeredMinute& minute, double timeS, double ratePpm);

void NoteTaken(SteeredMinute& minute, double errorS);
void NoteStep(SteeredMinute& minute, double stepS);

// A minute or more has passed, and it holds something to write.
bool MinuteToWrite(const SteeredMinute& minute, double timeS);
// A minute or more has passed.
bool MinuteOver(const SteeredMinute& minute, double timeS);

// The row's correction: a step made in the minute as itself; otherwise the
// mean error taken, turned into a correction (positive: the clock was behind).
double MinuteCorrectionS(const SteeredMinute& minute);

// The mean rate given over the minute, up to the last note.
double MinuteRatePpm(const SteeredMinute& minute);
