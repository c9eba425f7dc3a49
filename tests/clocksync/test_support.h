// Helpers shared by the unit tests of Tockwise.
#pragma once

#include <cstdint>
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

// A GGA for each second k = 1 .. seconds - 1 of the simulated run, stamped
// with the time of day startSecondOfDay + k, sent on COM1 at 4800 bd so that
// its line feed arrives lineFeedAfterUs after its second.
void SendGgaEverySecond(int startSecondOfDay, int seconds, std::uint64_t lineFeedAfterUs);
// One GGA of that second of the day, on port 1 at 4800 bd, its line feed
// reaching the port at lineFeedUs.
void SendGgaAt(int secondOfDay, std::uint64_t lineFeedUs);

}  // namespace test
