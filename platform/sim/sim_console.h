// Controls of the simulated console, for tests only: the title, the input
// mode and the queue of input records that keys typed in the window produce.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/console.h"

namespace sim {

// Queues one input record as the console would. While the input mode has
// ENABLE_PROCESSED_INPUT a Ctrl+C press never reaches the queue: the system
// takes it (and would end the process); ctrl_c_signals() counts those.
void push_input(const platform::InputRecord& record);
void press_key(std::uint16_t virtualKey, char character);
void release_key(std::uint16_t virtualKey, char character);
// A press followed by its release.
void type_key(std::uint16_t virtualKey, char character);
// Ctrl pressed, C pressed and both released.
void type_ctrl_c();
int ctrl_c_signals();

// A control event as the console sends it: the registered handler is called
// (on the test's thread). True when it handled the event; false when the
// system's own handler would end the process, which is then counted (the
// simulated program itself goes on: nothing after it may count any more).
bool send_console_control(platform::ConsoleControl control);
int process_ends_by_control();
bool console_control_handler_set();

// A record that arrives while the next read_console_input runs.
void arrive_during_next_read(const platform::InputRecord& record);

std::size_t pending_input();

// Standard input redirected from a file or pipe: the console calls on it fail.
void set_std_input_is_console(bool isConsole);
// Console input reads fail once this many more have succeeded; a negative
// count (the start) lets them all succeed.
void fail_console_reads_after(int reads);

std::uint32_t console_input_mode();
int console_mode_sets();
int std_input_lookups();
const std::string& console_title();
int console_title_sets();

}  // namespace sim
