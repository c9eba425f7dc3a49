// The Tockwise.ini the suggestions are compared with: the one beside
// TockwiseCheck.exe (where the package puts both) or the one --ini names,
// read as Tockwise reads it at its start.
#pragma once

#include <cstdint>

#include "checker/console/check_options.h"
#include "clocksync/settings/receiver_settings.h"

struct IniSettings {
  char path[kIniPathSize];    // empty when the program's own folder is unknown
  bool exists;                // without the file Tockwise uses its defaults
  long long port;             // GPSComPort as Tockwise takes it
  long long baud;             // GPSBaudRate
  ReceiverSettings receiver;  // in force: a refused value gives its default
  bool portRefused;           // a value Tockwise refuses (with a warning)
  bool baudRefused;
  bool talkersRefused;
  bool fixesRefused;
  bool offsetRefused;
};

// Names the file and reads what Tockwise would use from it.
void ReadIniSettings(const CheckOptions& options, IniSettings& ini);
