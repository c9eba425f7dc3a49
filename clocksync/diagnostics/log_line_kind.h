// What a line of Tockwise.log is, by its text (after the stamp): the kinds
// TockwiseCheck --status reads the log by. One table of the lines' fixed
// words, beside the diagnostics that write most of them; a line whose words
// change must change here too (log_line_kind_test.cpp runs every writer's
// lines through it).
#pragma once

enum class LogLineKind {
  kOther,            // the empty line after a setting, and any other
  kStartup,          // "Program startup"
  kContinued,        // the first line of a log that continues a full one
  kShutdown,         // "Program shutdown"
  kSetting,          // "System time synchronized at ..."
  kLinkProblem,      // the receiver link's problem: ends with a kLinkEnd line
  kLinkEnd,          // "COM3 is open", "data arrives from ...", ...
  kRefusal,          // "Windows refuses to set the clock ...": ends with kSetAgain
  kSetAgain,         // "the clock is set again"
  kNamedOnce,        // a problem named once, with no end line
  kNotHeld,          // ... that the clock does not keep the time it is set to
  kSteeringStarted,  // "Clock steering started"
  kSteeringLocked,   // "Clock steering locked: error ... ms, rate ... ppm"
  kSteeringReleased  // "Clock steering released"
};

LogLineKind ClassifyLogLine(const char* text);
