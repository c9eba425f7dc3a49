#include "clocksync/keyboard.h"

#include "platform/console.h"

namespace {

// Set up on the first call and kept for the life of the process.
std::uint32_t consoleReady = 0;
platform::Handle consoleInputHandle = platform::kInvalidHandle;

struct KeyTranslation {
  std::uint16_t virtualKey;
  std::uint8_t keyCode;
};

// The arrows take 0xEC..0xEF (Left, Down, Right, Up); Page Down, Page Up,
// End, Home, Delete and Insert 0xF0..0xF5; F10 down to F1 0xF6..0xFF.
constexpr KeyTranslation kTranslations[] = {
    {0x21, 0xF1},  // Page Up
    {0x22, 0xF0},  // Page Down
    {0x23, 0xF2},  // End
    {0x24, 0xF3},  // Home
    {0x25, 0xEC},  // Left
    {0x26, 0xEF},  // Up
    {0x27, 0xEE},  // Right
    {0x28, 0xED},  // Down
    {0x2D, 0xF5},  // Insert
    {0x2E, 0xF4},  // Delete
    {0x70, 0xFF},  // F1
    {0x71, 0xFE},  // F2
    {0x72, 0xFD},  // F3
    {0x73, 0xFC},  // F4
    {0x74, 0xFB},  // F5
    {0x75, 0xFA},  // F6
    {0x76, 0xF9},  // F7
    {0x77, 0xF8},  // F8
    {0x78, 0xF7},  // F9
    {0x79, 0xF6},  // F10
};

// Processed input alone: no line input or echo, no mouse or window events,
// and Ctrl+C is taken by the system instead of reaching the queue. The
// extended flags turn QuickEdit off: with it on (the default since Windows
// 10) a click into the window starts a selection that blocks the program's
// next console write, and with it the whole loop, until the selection ends.
void SetUpConsoleInput() {
  consoleInputHandle = platform::get_std_input();
  consoleReady = 1;
  platform::set_console_mode(consoleInputHandle,
                             platform::kEnableExtendedFlags | platform::kEnableProcessedInput);
}

}  // namespace

void TranslateVirtualKey(std::uint16_t virtualKey, std::uint8_t& keyCode) {
  for (const KeyTranslation& entry : kTranslations) {
    if (entry.virtualKey == virtualKey) {
      keyCode = entry.keyCode;
      return;
    }
  }
}

std::uint8_t PollKey() {
  if (consoleReady == 0) SetUpConsoleInput();
  std::uint8_t result = 0;
  std::uint32_t count = 0;
  if (!platform::console_input_count(consoleInputHandle, count)) return 0;
  // Exactly the records pending now; later ones wait for the next call. The
  // result carries over from record to record: a table key overrides, a
  // character counts only while nothing came before it.
  for (std::uint32_t i = 0; i < count; ++i) {
    platform::InputRecord record{};
    if (!platform::read_console_input(consoleInputHandle, record)) return 0;
    if (record.EventType != platform::kKeyEvent || !record.bKeyDown) continue;
    TranslateVirtualKey(record.wVirtualKeyCode, result);
    if (result == 0) result = static_cast<std::uint8_t>(record.AsciiChar);
  }
  return result;
}

void ForgetConsoleSetUp() {
  consoleReady = 0;
  consoleInputHandle = platform::kInvalidHandle;
}
