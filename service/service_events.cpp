#include "service/service_events.h"

#include <cstdio>

#include "events/event_ids.h"
#include "platform/windows_event_log.h"

namespace {

using platform::EventLevel;

constexpr std::size_t kTextSize = 640;  // a command line of 512 and the words around it

void Report(EventLevel level, std::uint32_t id, const char* text) {
  platform::report_event(level, id, text);
}

}  // namespace

void NoteChildStarted(const char* commandLine) {
  Report(EventLevel::kInformation, events::kServiceStarted, commandLine);
}

void NoteInstallPathUnusable() {
  Report(EventLevel::kError, events::kChildNotStarted,
         "the registry value InstallPath under HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlwick\\Tockwise "
         "is missing, empty or too long; install Tockwise again");
}

void NoteChildNotCreated(const char* commandLine, std::uint32_t error) {
  char text[kTextSize];
  std::snprintf(text, sizeof text, "%s failed (error %lu)", commandLine,
                static_cast<unsigned long>(error));
  Report(EventLevel::kError, events::kChildNotStarted, text);
}

void NoteChildEnded(bool exitCodeKnown, std::uint32_t exitCode) {
  char text[96];
  if (exitCodeKnown) {
    std::snprintf(text, sizeof text, "its process ended with exit code 0x%08lX",
                  static_cast<unsigned long>(exitCode));
  } else {
    std::snprintf(text, sizeof text, "its process ended");
  }
  Report(EventLevel::kError, events::kChildGone, text);
}

void NoteChildWindowMissing() {
  Report(EventLevel::kError, events::kChildGone,
         "its console window titled Tockwise was missing for a minute, so it was stopped");
}

void NoteChildEndedByForce() {
  Report(EventLevel::kWarning, events::kChildEndedByForce, "");
}

void NoteServiceStopped(bool shutdown) {
  Report(EventLevel::kInformation, events::kServiceStopped,
         shutdown ? "Windows is shutting down" : "a stop was asked for");
}
