// GPSTSyncInterval: the least time between two clock settings, in minutes.
#pragma once

#include <cstdint>

// The elapsed time is counted in milliseconds in 32 bits (49.7 days), so the
// interval must fit there: 71582 * 60000 is below 2^32, 71583 * 60000 is not.
constexpr std::int32_t kSyncIntervalHighest = 71582;
constexpr std::int32_t kSyncIntervalDefault = 60;

// Reads the key as a number setting (number_setting.h): a value without a
// number, below 0 or above kSyncIntervalHighest gets one console line and
// the default.
std::int32_t ReadSyncInterval(const char* configPath);

// The interval given as Tockwise's third command-line argument, read as the
// key is. A value without a number or out of range gets one console line and leaves `minutes`,
// the interval from Tockwise.ini, as it is.
void TakeSyncIntervalArgument(const char* text, std::int32_t& minutes);
