// What the check looks at: the command line of TockwiseCheck.
#pragma once

#include <cstddef>
#include <cstdint>

// The line speeds tried, most common first: 9600 (most USB receivers), 4800
// (the NMEA 0183 standard, older and marine receivers), then the faster ones
// of receivers that send more than once a second.
constexpr int kSpeedCount = 6;
constexpr std::uint32_t kSpeeds[kSpeedCount] = {9600, 4800, 38400, 115200, 57600, 19200};

constexpr int kHighestPort = 255;
constexpr std::uint32_t kHighestBaud = 4000000;
constexpr int kLongestListenSeconds = 3600;

constexpr std::size_t kIniPathSize = 512;
constexpr std::size_t kHostSize = 254;  // a DNS name has at most 253 characters

struct CheckOptions {
  int port = 0;                      // 0: every port the system lists
  std::uint32_t baud = 0;            // 0: every speed of kSpeeds
  int seconds = 10;                  // how long a receiver is listened to once found
  const char* reportPath = nullptr;  // --report: summarise this statistics file instead
  const char* ini = nullptr;         // --ini PATH; null: the Tockwise.ini beside the program
  const char* out = nullptr;         // --out PATH: the report's page; null: beside the file
  bool write = false;                // --write: put the suggested keys into that file
  char ntpHost[kHostSize] = "";      // --ntp HOST[:PORT]; empty: no NTP server
  std::uint16_t ntpPort = 0;         // 0: NTP's own port
  bool receiverAsked = false;        // --port, --baud, --seconds, --ini or --write given
  bool offline = false;              // --offline: no other time source; the burst's figure
  bool status = false;               // --status: how Tockwise keeps the clock now
};

// --ntp alone asks the server only; with an option about the receiver the
// receiver is measured too, against the server's clock.
inline bool NtpOnly(const CheckOptions& options) {
  return options.ntpHost[0] != '\0' && !options.receiverAsked;
}

enum class ArgumentsResult { kRun, kHelp, kBad };

// Reads --port N, --baud B, --seconds S, --report FILE, --out PATH, --ini PATH, --write,
// --offline, --ntp HOST[:PORT], --status and --help (or -h, /?). On kBad a
// line saying what is wrong has been printed.
ArgumentsResult ParseArguments(int argc, char** argv, CheckOptions& options);

void PrintUsage();
