#include "checker/console/check_options.h"

#include <cstring>

#include "checker/console/print.h"

namespace {

// [0-9]+ within 1..highest.
bool ReadNumber(const char* text, std::uint32_t highest, std::uint32_t& value) {
  if (*text == '\0') return false;
  std::uint64_t number = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    number = number * 10 + static_cast<std::uint64_t>(*p - '0');
    if (number > highest) return false;
  }
  value = static_cast<std::uint32_t>(number);
  return number >= 1;
}

bool IsHelp(const char* argument) {
  return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0 ||
         std::strcmp(argument, "/?") == 0;
}

ArgumentsResult Refuse(const char* what, const char* argument) {
  Print("TockwiseCheck: %s \"%.60s\"; see TockwiseCheck.exe --help\n", what, argument);
  return ArgumentsResult::kBad;
}

bool CopyHost(const char* from, std::size_t length, CheckOptions& options) {
  if (length == 0 || length >= kHostSize) return false;
  std::memcpy(options.ntpHost, from, length);
  options.ntpHost[length] = '\0';
  return true;
}

// \[([^]]+)\](:PORT)? | ([^:]+)(:PORT)? | .*:.*:.* (an IPv6 address alone).
bool ReadNtpServer(const char* text, CheckOptions& options) {
  const char* colon = std::strrchr(text, ':');
  const char* port = nullptr;
  if (text[0] == '[') {
    const char* close = std::strchr(text, ']');
    if (close == nullptr || (close[1] != '\0' && close[1] != ':')) return false;
    if (close[1] == ':') port = close + 2;
    if (!CopyHost(text + 1, static_cast<std::size_t>(close - text - 1), options)) return false;
  } else if (colon != nullptr && std::strchr(text, ':') == colon) {
    port = colon + 1;
    if (!CopyHost(text, static_cast<std::size_t>(colon - text), options)) return false;
  } else if (!CopyHost(text, std::strlen(text), options)) {
    return false;
  }
  if (port == nullptr) return true;
  std::uint32_t value = 0;
  if (!ReadNumber(port, 65535, value)) return false;
  options.ntpPort = static_cast<std::uint16_t>(value);
  return true;
}

}  // namespace

ArgumentsResult ParseArguments(int argc, char** argv, CheckOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const char* name = argv[i];
    if (IsHelp(name)) return ArgumentsResult::kHelp;
    if (std::strcmp(name, "--report") == 0) {
      if (i + 1 == argc) return Refuse("a file name must follow", name);
      options.reportPath = argv[++i];
      continue;
    }
    if (std::strcmp(name, "--write") == 0) {
      options.write = true;
      options.receiverAsked = true;
      continue;
    }
    if (std::strcmp(name, "--ntp") == 0) {
      if (i + 1 == argc) return Refuse("a server must follow", name);
      if (!ReadNtpServer(argv[++i], options)) {
        return Refuse("no NTP server (HOST, HOST:PORT or [IPV6]:PORT):", argv[i]);
      }
      continue;
    }
    if (std::strcmp(name, "--offline") == 0) {
      options.offline = true;
      continue;
    }
    if (std::strcmp(name, "--status") == 0) {
      options.status = true;
      continue;
    }
    const bool isIni = std::strcmp(name, "--ini") == 0;
    if (isIni || std::strcmp(name, "--out") == 0) {
      if (i + 1 == argc) return Refuse("a path must follow", name);
      const char* path = argv[++i];
      if (path[0] == '\0' || std::strlen(path) >= kIniPathSize) {
        return Refuse("no path of 1 to 511 characters:", path);
      }
      (isIni ? options.ini : options.out) = path;
      options.receiverAsked = options.receiverAsked || isIni;
      continue;
    }
    const bool isPort = std::strcmp(name, "--port") == 0;
    const bool isBaud = std::strcmp(name, "--baud") == 0;
    const bool isSeconds = std::strcmp(name, "--seconds") == 0;
    if (!isPort && !isBaud && !isSeconds) return Refuse("unknown argument", name);
    if (i + 1 == argc) return Refuse("a number must follow", name);
    const char* text = argv[++i];
    std::uint32_t value = 0;
    options.receiverAsked = true;
    if (isPort) {
      if (!ReadNumber(text, kHighestPort, value))
        return Refuse("no COM port number (1 to 255):", text);
      options.port = static_cast<int>(value);
    } else if (isBaud) {
      if (!ReadNumber(text, kHighestBaud, value)) return Refuse("no line speed:", text);
      options.baud = value;
    } else {
      if (!ReadNumber(text, kLongestListenSeconds, value)) {
        return Refuse("no number of seconds (1 to 3600):", text);
      }
      options.seconds = static_cast<int>(value);
    }
  }
  if (options.out != nullptr && options.reportPath == nullptr) {
    return Refuse("--out names the page of --report, which is not given:", options.out);
  }
  // The status only reads: it neither writes nor makes the report's page.
  if (options.status && (options.write || options.reportPath != nullptr)) {
    return Refuse("--status reads only; it goes with --ini alone, not with",
                  options.write ? "--write" : "--report");
  }
  if (options.status && options.ntpHost[0] != '\0') {
    return Refuse("--status reads only; it goes with --ini alone, not with", "--ntp");
  }
  if (options.ntpHost[0] != '\0' && options.reportPath != nullptr) {
    return Refuse("--ntp does not go with --report:", options.ntpHost);
  }
  if (options.ntpHost[0] != '\0' && options.offline) {
    return Refuse("--offline (no other time source) does not go with --ntp:", options.ntpHost);
  }
  return ArgumentsResult::kRun;
}

void PrintUsage() {
  Print("Usage: TockwiseCheck.exe [--port N] [--baud B] [--seconds S] [--ini PATH]\n");
  Print("                         [--offline] [--write] [--ntp HOST[:PORT]]\n");
  Print("       TockwiseCheck.exe --ntp HOST[:PORT]\n");
  Print("       TockwiseCheck.exe --status [--ini PATH]\n");
  Print("Finds the GPS receiver on the COM ports, measures it and prints the lines\n");
  Print("to put into Tockwise.ini.\n");
  Print("  --port N     try only COMN (default: every COM port the system lists)\n");
  Print("  --baud B     try only this line speed (default: 9600, 4800, 38400,\n");
  Print("               115200, 57600 and 19200 bd, in this order)\n");
  Print("  --seconds S  listen S seconds to a receiver once found (1 to 3600, default\n");
  Print("               10)\n");
  Print("  --report F   summarise Tockwise's statistics file F (Tockwise-stats.csv) and\n");
  Print("               write the page with its plots beside it (Tockwise-stats.html)\n");
  Print("  --out PATH   with --report: write the page there instead\n");
  Print("  --ini PATH   the Tockwise.ini to compare with (default: the one beside\n");
  Print("               TockwiseCheck.exe); only what must change there is printed\n");
  Print("  --offline    the PC has no other time source (no network time): take\n");
  Print("               GPSTimeOffsetMs from the receiver's burst, timed without the\n");
  Print("               PC clock; it sets the clock behind by the burst's start (most\n");
  Print("               receivers: under 100 ms), never ahead\n");
  Print("  --write      put the lines printed into that file, in place (the old file\n");
  Print("               is kept as Tockwise.ini.bak); needs exactly one receiver\n");
  Print("  --status     how Tockwise keeps the clock now, from its log and statistics\n");
  Print("               file (the folder of that Tockwise.ini); no port is opened\n");
  Print("  --ntp HOST   alone: how far this PC's clock is from the NTP server HOST\n");
  Print("               (a name or address; :PORT if not 123); with the options\n");
  Print("               above: the receiver's delay measured against its clock\n");
  Print("  --help       show this text\n");
  Print("Each port is opened for reading only, for a few seconds, and closed again;\n");
  Print("nothing is sent to it and no setting, file or clock is changed (but for\n");
  Print("Tockwise.ini with --write). Stop Tockwise and its service first: a port can be\n");
  Print("held by one program at a time.\n");
  Print("Exit code: 0 a usable receiver was found, 1 none, 2 bad arguments, 3 --write\n");
  Print("could not change Tockwise.ini, 4 a receiver was found without a fix yet (its\n");
  Print("port and speed are printed). With --ntp: 5 no answer from the server (or no\n");
  Print("such name), 6 the server is not synchronised, 7 what came back answers no\n");
  Print("request.\n");
  Print("With --status: 0 set within twice GPSTSyncInterval and 5 minutes, 1 set\n");
  Print("before but not since, 3 never set, 4 Tockwise is not running, 5 set, but\n");
  Print("another program sets the clock back.\n");
}
