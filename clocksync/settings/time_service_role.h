// What the Windows Time service does with this PC's clock. A running service
// sets the clock only when one of its input providers (its NTP client, a
// virtual machine's time provider) is enabled and its Type is not NoSync; a
// service whose client is off (Group Policy turns it off on many domain
// members, a PC that serves time to others) only reads the clock.
#pragma once

#include "platform/time_rights.h"

enum class TimeServiceRole {
  kNotInstalled,
  kStopped,
  kSetsClock,   // running with an input provider on and a Type other than NoSync
  kServesOnly,  // running, not setting the clock, its NTP server on
  kIdle,        // running, neither setting the clock nor serving
  kUnknown,     // its state could not be asked
};

// The parts of its configuration (under the service's registry key, a
// Group Policy value where one is set) that decide what a running service
// does.
struct TimeServiceConfig {
  bool read = false;           // the time providers' key could be read
  bool noSync = false;         // Type is NoSync
  bool inputProvider = false;  // some input provider is enabled
  bool ntpServer = false;      // the NTP server provider is enabled
};

// The rule alone: a running service whose configuration could not be read
// is taken to set the clock.
TimeServiceRole ClassifyTimeService(platform::TimeServiceState state,
                                    const TimeServiceConfig& config);

TimeServiceConfig ReadTimeServiceConfig();

// The state and, when it runs, the configuration, read now.
TimeServiceRole LookAtTimeService();
