// Trying one COM port: open it as Tockwise does, search its line speed, and
// listen to a receiver found there.
#pragma once

#include <cstdint>

#include "checker/console/check_options.h"
#include "checker/search/tally.h"

enum class PortVerdict {
  kAbsent,          // no such device
  kInUse,           // another program holds it
  kRefused,         // it could not be opened for another reason (error)
  kNoLineSettings,  // the driver refused the line settings or time-outs
  kSilent,          // no byte at all
  kNoNmea,          // bytes, but no sentence with a right checksum at any speed
  kNmea             // sentences at `baud`; the tally holds the listen
};

struct PortResult {
  PortVerdict verdict;
  std::uint32_t error;  // the Win32 error of a failed opening
  std::uint32_t baud;
  int speedsTried;
  std::uint32_t tried[kSpeedCount];
  std::uint32_t listenedMs;
};

// Holds the port only while it is tried, and never writes to it.
PortResult CheckPort(int number, const CheckOptions& options, Tally& tally);

// "COM1".."COM9", "\\.\COM10" and up.
void ComDeviceName(int number, char (&name)[16]);
