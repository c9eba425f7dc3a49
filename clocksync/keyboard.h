// Console key polling: the key typed since the last look, without waiting.
#pragma once

#include <cstdint>

// The key code of the presses pending in the console: 0 for none, the key's
// character, or 0xEC..0xFF for a navigation or function key. Takes every
// record that was pending when called; never waits. Returns 0 at once when
// standard input is no console or the console cannot be read.
std::uint8_t PollKey();

// Writes the key code of a navigation key or F1..F10 into keyCode; any other
// virtual-key code leaves keyCode untouched.
void TranslateVirtualKey(std::uint16_t virtualKey, std::uint8_t& keyCode);

// Forgets the console set-up, as a new process would start: the next PollKey
// looks up standard input and sets its mode again. Tests only.
void ForgetConsoleSetUp();
