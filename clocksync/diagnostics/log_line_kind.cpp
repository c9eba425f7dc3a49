#include "clocksync/diagnostics/log_line_kind.h"

#include "clocksync/records/event_log.h"

namespace {

struct Pattern {
  LogLineKind kind;
  const char* words;  // '*' stands for any text, also none
};

// clang-format off
const Pattern kPatterns[] = {
    {LogLineKind::kStartup, "Program startup"},
    {LogLineKind::kContinued, kLogContinued},
    {LogLineKind::kShutdown, "Program shutdown"},
    {LogLineKind::kSetting, "System time synchronized at *"},
    {LogLineKind::kLinkProblem, "reading COM* failed (error *"},
    {LogLineKind::kLinkProblem, "COM* cannot be opened*"},
    {LogLineKind::kLinkProblem, "COM* cannot be set up: *"},
    {LogLineKind::kLinkProblem, "no data from the receiver on COM* for 10 s*"},
    {LogLineKind::kLinkProblem, "data but no NMEA sentence from the receiver on COM* for 10 s*"},
    {LogLineKind::kLinkProblem, "the receiver on COM* sends * only, no GGA of GPSTalkers=*"},
    {LogLineKind::kLinkProblem, "the receiver on COM* sends NMEA sentences but no GGA for 10 s*"},
    {LogLineKind::kLinkProblem, "the GGA sentences from the receiver on COM* have wrong checksums*"},
    {LogLineKind::kLinkProblem, "no fix yet from the receiver on COM* for 60 s*"},
    {LogLineKind::kLinkProblem, "fix quality * from the receiver on COM* is not accepted *"},
    {LogLineKind::kLinkEnd, "COM* is open"},
    {LogLineKind::kLinkEnd, "COM* is open again"},
    {LogLineKind::kLinkEnd, "data arrives from the receiver on COM*"},
    {LogLineKind::kLinkEnd, "NMEA sentences arrive from the receiver on COM*"},
    {LogLineKind::kLinkEnd, "GGA sentences of GPSTalkers=* arrive from the receiver on COM*"},
    {LogLineKind::kLinkEnd, "the receiver on COM* sends valid fixes again"},
    {LogLineKind::kRefusal, "Windows refuses to set the clock (error *"},
    {LogLineKind::kSetAgain, "the clock is set again"},
    {LogLineKind::kNamedOnce, "the statistics file cannot be written (error *"},
    {LogLineKind::kNamedOnce, "the PC's date is * but the receiver's (*"},
    {LogLineKind::kNamedOnce, "the receiver's date * is before this program was built *"},
    {LogLineKind::kNamedOnce, "the receiver's date * is more than * years after this program *"},
    {LogLineKind::kNamedOnce, "the receiver's date * is before GPS time began *"},
    {LogLineKind::kNamedOnce, "the receiver's time jumps back and forth *"},
    {LogLineKind::kNamedOnce, "Tockwise.ini: *"},
    {LogLineKind::kNamedOnce, "Command line: *"},
    {LogLineKind::kNamedOnce, "Clock steering refused: *"},
    {LogLineKind::kNamedOnce, "Clock stepped by * ms: beyond the steering limit of *"},
    {LogLineKind::kNamedOnce, "Clock step by * ms refused (error *"},
    {LogLineKind::kNamedOnce, "Clock steering: the receiver's lines come late *"},
    {LogLineKind::kNamedOnce, "Clock rate left by an earlier run *"},
    {LogLineKind::kNamedOnce, "Clock rate left alone: *"},
    {LogLineKind::kNotHeld, "the clock does not keep the time it is set to: *"},
    {LogLineKind::kSteeringStarted, "Clock steering started"},
    {LogLineKind::kSteeringLocked, "Clock steering locked: error * ms, rate * ppm"},
    {LogLineKind::kSteeringReleased, "Clock steering released"},
    {LogLineKind::kSteeringReleased, "Clock steering released: *"},
};
// clang-format on

// The whole text against the words, '*' matching any run of characters. A
// mismatch goes back only to the last '*', so a line costs at most its
// length times the words' (a garbled log cannot make it slow).
bool Matches(const char* text, const char* words) {
  const char* star = nullptr;  // the last '*' passed, and the text it began at
  const char* from = nullptr;
  while (*text != '\0') {
    if (*words == '*') {
      star = words++;
      from = text;
    } else if (*words == *text) {
      ++words;
      ++text;
    } else if (star != nullptr) {
      words = star + 1;
      text = ++from;
    } else {
      return false;
    }
  }
  while (*words == '*') ++words;
  return *words == '\0';
}

}  // namespace

LogLineKind ClassifyLogLine(const char* text) {
  for (const Pattern& pattern : kPatterns) {
    if (Matches(text, pattern.words)) return pattern.kind;
  }
  return LogLineKind::kOther;
}
