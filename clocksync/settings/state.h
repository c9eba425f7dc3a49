// The process-wide state of Tockwise: plain data with static lifetime.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

constexpr std::size_t kPathSize = 512;  // every path buffer: at most 511 characters

struct ProgramState {
  platform::Handle portHandle = platform::kInvalidHandle;  // the receiver link is closed
  std::int32_t portIndex = 0;                              // COM port number minus 1
  std::int32_t baudRate = 0;                               // bits per second
  std::int32_t syncIntervalMinutes = 0;                    // least time between settings
  std::uint32_t lastSyncTick = 0;  // tick count after the latest setting; 0: none yet
  char installDirectory[kPathSize] = {};
  char logPath[kPathSize] = {};
  char flagPath[kPathSize] = {};
};

// Constant-initialised, so it holds its initial values before the entry runs.
extern ProgramState programState;
