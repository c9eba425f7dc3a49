// What the program takes from the receiver: the talkers whose GGA sentences
// count, the fix qualities accepted, and the delay added to a sentence's time
// of day. Tockwise.ini may change them (GPSTalkers, GPSFixQualities,
// GPSTimeOffsetMs); without those keys they select exactly "GPGGA" with fix
// "1" and add one second.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kTalkerSlots = 16;
constexpr std::size_t kAddressSize = 6;  // "GNGGA" and the zero
constexpr int kFixSlots = 8;
constexpr std::size_t kFixSize = 3;  // at most two digits and the zero
constexpr std::int32_t kTimeOffsetLowestMs = -5000;
constexpr std::int32_t kTimeOffsetHighestMs = 5000;

struct ReceiverSettings {
  int addressCount = 1;
  char ggaAddresses[kTalkerSlots][kAddressSize] = {{'G', 'P', 'G', 'G', 'A', '\0'}};
  int fixCount = 1;
  char fixQualities[kFixSlots][kFixSize] = {{'1', '\0'}};
  std::int32_t timeOffsetMs = 1000;  // added to the sentence's time of day
  bool setDate = false;              // GPSSetDate=1: the date from RMC or ZDA
};

// Constant-initialised to the defaults; LoadConfiguration fills it at start.
extern ReceiverSettings receiverSettings;

// Each parser fills its part of the settings only when the whole text is
// good, and leaves it as it was otherwise.
// "GP" or "GP, GN,gl": two letters each (made upper case), at most 16.
bool ParseTalkers(const char* text, ReceiverSettings& settings);
// "1" or "1,2": one or two digits each, matched later exactly as written;
// a quality of 0 (no fix) is refused. At most 8.
bool ParseFixQualities(const char* text, ReceiverSettings& settings);
// "-250" or "+1000": a whole number of milliseconds from -5000 to 5000.
bool ParseTimeOffset(const char* text, ReceiverSettings& settings);

// Reads the four keys (GPSSetDate: "0" or "1") from the configuration file. A key with a bad value
// keeps its default and gets one line on the console saying so.
void LoadReceiverSettings(const char* configPath);

// True when the text holds the GGA address of a selected talker anywhere.
bool HoldsSelectedGga(const char* text);
bool SettingsSelectGga(const ReceiverSettings& settings, const char* text);

// True when the fix-quality field is exactly one of the accepted values.
bool FixQualityAccepted(const char* field);
bool SettingsAcceptFix(const ReceiverSettings& settings, const char* field);
