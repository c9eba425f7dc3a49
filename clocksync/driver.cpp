#include "clocksync/driver.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "clocksync/clock_steering.h"
#include "clocksync/config.h"
#include "clocksync/diagnostics/diagnostics.h"
#include "clocksync/keyboard.h"
#include "clocksync/receiver.h"
#include "clocksync/records/event_log.h"
#include "clocksync/settings/state.h"
#include "clocksync/settings/sync_interval.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"

namespace {

constexpr char kTitle[] = "Tockwise";
constexpr char kVersion[] = "V0.0";
constexpr char kPrompt[] = "q = Quit: \n\n";
constexpr std::uint8_t kQuitKey = 0x71;  // lower-case q only
constexpr std::uint32_t kPassPauseMs = 100;
constexpr int kExitRefused = 1;

enum class PassEnd { kNextPass, kPromptAgain, kShutdown };

void WriteText(const char* text) {
  platform::write_stdout(text, static_cast<std::uint32_t>(std::strlen(text)));
}

bool IsServiceMode(int argc, char** argv) {
  return argc == 2 && std::strcmp(argv[1], "@") == 0;
}

// Interactive mode works in the current directory, not the program's.
bool TakeCurrentDirectory() {
  const std::uint32_t length =
      platform::get_current_directory(kPathSize, programState.installDirectory);
  if (length < kPathSize) return true;
  RefuseTooLong("the install directory");
  return false;
}

// Numbers given on an interactive command line take precedence over the
// configuration file: port, baud rate, sync interval, each as atoi reads it.
// The interval has the key's range: one out of it is refused with a line.
void ApplyCommandLineNumbers(int argc, char** argv) {
  if (argc > 1) programState.portIndex = PortIndexOf(std::atoi(argv[1]));
  if (argc > 2) programState.baudRate = std::atoi(argv[2]);
  if (argc > 3) TakeSyncIntervalArgument(argv[3], programState.syncIntervalMinutes);
}

// The banner names the port and speed in use; the log gets the same line, so
// that a log written under the service, which has no console, names them too.
void PrintBanner() {
  const auto portNumber =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(programState.portIndex) + 1u);
  char banner[128];
  std::snprintf(banner, sizeof banner, "%s PC Time Synchronization %s (on com%i at %i bd)", kTitle,
                kVersion, static_cast<int>(portNumber), static_cast<int>(programState.baudRate));
  char shown[sizeof banner + 2];
  std::snprintf(shown, sizeof shown, "%s\n\n", banner);
  WriteText(shown);
  WriteLogLine(banner);
}

// Only the file's existence counts. Any failure to open, a sharing
// violation while the service still holds it included, counts as absent.
bool FlagFilePresent() {
  const platform::Handle flag =
      platform::create_file(programState.flagPath, platform::kGenericRead, 0,
                            platform::kOpenExisting, platform::kFileAttributeNormal);
  if (flag == platform::kInvalidHandle) return false;
  platform::close_handle(flag);
  return true;
}

// A pass without a key stops only when two tests in a row find the flag
// file; q stops without looking; any other key brings the prompt back
// unless the flag file is there.
PassEnd EndOfPass(std::uint8_t key) {
  if (key == 0) {
    if (!FlagFilePresent()) return PassEnd::kNextPass;
  } else if (key == kQuitKey) {
    return PassEnd::kShutdown;
  }
  return FlagFilePresent() ? PassEnd::kShutdown : PassEnd::kPromptAgain;
}

void RunMainLoop() {
  PassEnd end = PassEnd::kPromptAgain;
  while (end != PassEnd::kShutdown) {
    if (end == PassEnd::kPromptAgain) WriteText(kPrompt);
    ServiceReceiverLink();
    KeepClockSteered();
    CheckDiagnostics();
    const std::uint8_t key = PollKey();
    PauseReadingReceiver(kPassPauseMs);
    end = EndOfPass(key);
  }
}

}  // namespace

int RunTockwise(int argc, char** argv) {
  const bool serviceMode = IsServiceMode(argc, argv);
  platform::set_console_title(kTitle);
  if (serviceMode) {
    LookUpInstallPath();
  } else if (!TakeCurrentDirectory()) {
    return kExitRefused;
  }
  if (!LoadConfiguration()) return kExitRefused;
  if (!serviceMode) ApplyCommandLineNumbers(argc, argv);
  PrintBanner();
  PrepareClockSteering();
  StartDiagnostics(!serviceMode);
  NameSettingsWarnings();
  RunMainLoop();
  ReleaseClockSteering();
  WriteLogLine("Program shutdown");
  return 0;
}
