// Console and standard output on Win32.
#include <windows.h>

#include "platform/console.h"

namespace platform {
namespace {

ConsoleControlHandler controlHandler = nullptr;

BOOL WINAPI OnConsoleControl(DWORD type) {
  ConsoleControl control = ConsoleControl::kCtrlC;
  switch (type) {
    case CTRL_C_EVENT:
      break;
    case CTRL_BREAK_EVENT:
      control = ConsoleControl::kCtrlBreak;
      break;
    case CTRL_CLOSE_EVENT:
      control = ConsoleControl::kClose;
      break;
    case CTRL_LOGOFF_EVENT:
      control = ConsoleControl::kLogoff;
      break;
    case CTRL_SHUTDOWN_EVENT:
      control = ConsoleControl::kShutdown;
      break;
    default:
      return FALSE;
  }
  return controlHandler != nullptr && controlHandler(control) ? TRUE : FALSE;
}

}  // namespace

void write_stdout(const char* text, std::uint32_t length) {
  // One WriteFile of the whole text: a console round trip per few bytes
  // (as stdio does) costs far more, under Wine above all.
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, length, &written, nullptr);
}

bool set_console_title(const char* title) {
  return SetConsoleTitleA(title) != 0;
}

Handle get_std_input() {
  return reinterpret_cast<Handle>(GetStdHandle(STD_INPUT_HANDLE));
}

bool set_console_mode(Handle input, std::uint32_t mode) {
  return SetConsoleMode(reinterpret_cast<HANDLE>(input), mode) != 0;
}

bool console_input_count(Handle input, std::uint32_t& count) {
  HANDLE h = reinterpret_cast<HANDLE>(input);
  // Wine shows pending records to the count only after one peek; on Windows
  // the peek changes nothing.
  INPUT_RECORD record;
  DWORD peeked = 0;
  PeekConsoleInputA(h, &record, 1, &peeked);
  DWORD pending = 0;
  if (!GetNumberOfConsoleInputEvents(h, &pending)) {
    count = 0;
    return false;
  }
  count = pending;
  return true;
}

bool read_console_input(Handle input, InputRecord& record) {
  INPUT_RECORD raw;
  DWORD read = 0;
  if (!ReadConsoleInputA(reinterpret_cast<HANDLE>(input), &raw, 1, &read) || read != 1) {
    return false;
  }
  record.EventType = raw.EventType;
  record.bKeyDown = raw.EventType == KEY_EVENT && raw.Event.KeyEvent.bKeyDown != 0;
  record.wVirtualKeyCode = raw.EventType == KEY_EVENT ? raw.Event.KeyEvent.wVirtualKeyCode : 0;
  record.AsciiChar = raw.EventType == KEY_EVENT ? raw.Event.KeyEvent.uChar.AsciiChar : '\0';
  return true;
}

bool set_console_control_handler(ConsoleControlHandler handler) {
  controlHandler = handler;
  return SetConsoleCtrlHandler(OnConsoleControl, TRUE) != 0;
}

}  // namespace platform
