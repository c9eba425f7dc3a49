// Console: standard output, the window title, keyboard input records and the
// console's control events.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace platform {

// Writes the text to standard output in one write.
void write_stdout(const char* text, std::uint32_t length);

bool set_console_title(const char* title);

Handle get_std_input();

constexpr std::uint32_t kEnableProcessedInput = 0x1u;
// With this flag the call also sets QuickEdit and insert mode, here to off.
constexpr std::uint32_t kEnableExtendedFlags = 0x80u;
bool set_console_mode(Handle input, std::uint32_t mode);

// The number of pending input records; false when the handle is no console
// or the count fails.
bool console_input_count(Handle input, std::uint32_t& count);

constexpr std::uint16_t kKeyEvent = 0x1;

// The members of INPUT_RECORD the key poller looks at.
struct InputRecord {
  std::uint16_t EventType;
  bool bKeyDown;
  std::uint16_t wVirtualKeyCode;
  char AsciiChar;
};

// Removes the oldest pending record; false on failure.
bool read_console_input(Handle input, InputRecord& record);

// What the console tells its processes besides keys (CTRL_*_EVENT). Logoff
// and shutdown reach a console program only where it runs for a service (an
// interactive one hears close instead); logoff then means any user's.
enum class ConsoleControl { kCtrlC, kCtrlBreak, kClose, kLogoff, kShutdown };

// Called on a thread of its own while the main thread goes on. True: the
// event is handled and the process goes on; false: the system's own handler
// ends the process (ExitProcess). After close, logoff and shutdown Windows
// ends the process anyway once the handler returns, or after 5 s.
using ConsoleControlHandler = bool (*)(ConsoleControl control);

// SetConsoleCtrlHandler: the handler comes before the system's own.
bool set_console_control_handler(ConsoleControlHandler handler);

}  // namespace platform
