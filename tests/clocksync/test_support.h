// Helpers shared by the unit tests of Tockwise.
#pragma once

#include <string>

#include "platform/clock.h"

namespace test {

// Appends "*" and the right checksum to a sentence text.
std::string WithChecksum(const std::string& body);

platform::SystemTime Time(int year, int month, int day, int hour, int minute, int second,
                          int millisecond);

std::string Show(const platform::SystemTime& time);

// Puts programState back to its initial values, forgets the receiver's date
// (judging dates by a build day of 2024-01-01), starts the diagnostics
// afresh (on the time base just reset) and turns the statistics file and the
// clock steering off.
void ResetProgramState();

}  // namespace test
