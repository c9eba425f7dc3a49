// The simulated console: its title, input mode and input record queue.
#include "platform/sim/sim_console.h"

#include <deque>
#include <string>

#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"

namespace {

using sim::internal::HandleKind;

constexpr std::uint16_t kVkControl = 0x11;
constexpr std::uint16_t kVkC = 0x43;
constexpr char kCtrlC = 0x03;
// A new console starts with processed, line and echo input and more.
constexpr std::uint32_t kDefaultInputMode = 0x1F7;

struct ConsoleState {
  std::string title;
  int titleSets = 0;
  std::uint32_t inputMode = kDefaultInputMode;
  int modeSets = 0;
  int stdInputLookups = 0;
  bool stdInputIsConsole = true;
  int readsBeforeFailing = -1;
  std::deque<platform::InputRecord> queue;
  std::deque<platform::InputRecord> arriving;
  int ctrlCSignals = 0;
  platform::ConsoleControlHandler controlHandler = nullptr;
  int endsByControl = 0;
  platform::Handle input = platform::kInvalidHandle;
  platform::Handle redirected = platform::kInvalidHandle;
};

ConsoleState& console() {
  static ConsoleState state;
  return state;
}

bool is_console(platform::Handle handle) {
  int object = 0;
  return console().stdInputIsConsole &&
         sim::internal::find_handle(handle, HandleKind::kConsole, object);
}

platform::InputRecord key_record(bool down, std::uint16_t virtualKey, char character) {
  return platform::InputRecord{platform::kKeyEvent, down, virtualKey, character};
}

// The handles are made on first use: the handle table may be reset after us.
platform::Handle std_input_handle() {
  int object = 0;
  ConsoleState& c = console();
  if (!sim::internal::find_handle(c.input, HandleKind::kConsole, object)) {
    c.input = sim::internal::new_handle(HandleKind::kConsole, 0);
  }
  if (!sim::internal::find_handle(c.redirected, HandleKind::kOther, object)) {
    c.redirected = sim::internal::new_handle(HandleKind::kOther, 0);
  }
  return c.stdInputIsConsole ? c.input : c.redirected;
}

void reset_console() {
  console() = ConsoleState{};
}

const sim::ResetHook consoleReset(reset_console);

}  // namespace

namespace sim {

void push_input(const platform::InputRecord& record) {
  const bool ctrlC =
      record.EventType == platform::kKeyEvent && record.bKeyDown && record.AsciiChar == kCtrlC;
  if (ctrlC && (console().inputMode & platform::kEnableProcessedInput)) {
    ++console().ctrlCSignals;
    return;
  }
  console().queue.push_back(record);
}

void press_key(std::uint16_t virtualKey, char character) {
  push_input(key_record(true, virtualKey, character));
}

void release_key(std::uint16_t virtualKey, char character) {
  push_input(key_record(false, virtualKey, character));
}

void type_key(std::uint16_t virtualKey, char character) {
  press_key(virtualKey, character);
  release_key(virtualKey, character);
}

void type_ctrl_c() {
  press_key(kVkControl, 0);
  press_key(kVkC, kCtrlC);
  release_key(kVkC, kCtrlC);
  release_key(kVkControl, 0);
}

int ctrl_c_signals() {
  return console().ctrlCSignals;
}

bool send_console_control(platform::ConsoleControl control) {
  const platform::ConsoleControlHandler handler = console().controlHandler;
  const bool handled = handler != nullptr && handler(control);
  if (!handled) ++console().endsByControl;
  return handled;
}

int process_ends_by_control() {
  return console().endsByControl;
}

bool console_control_handler_set() {
  return console().controlHandler != nullptr;
}

void arrive_during_next_read(const platform::InputRecord& record) {
  console().arriving.push_back(record);
}

std::size_t pending_input() {
  return console().queue.size();
}

void set_std_input_is_console(bool isConsole) {
  console().stdInputIsConsole = isConsole;
}

void fail_console_reads_after(int reads) {
  console().readsBeforeFailing = reads;
}

std::uint32_t console_input_mode() {
  return console().inputMode;
}

int console_mode_sets() {
  return console().modeSets;
}

int std_input_lookups() {
  return console().stdInputLookups;
}

const std::string& console_title() {
  return console().title;
}

int console_title_sets() {
  return console().titleSets;
}

}  // namespace sim

namespace platform {

bool set_console_title(const char* title) {
  console().title = title;
  ++console().titleSets;
  return true;
}

Handle get_std_input() {
  ++console().stdInputLookups;
  return std_input_handle();
}

bool set_console_mode(Handle input, std::uint32_t mode) {
  ++console().modeSets;
  if (!is_console(input)) return false;
  console().inputMode = mode;
  return true;
}

bool console_input_count(Handle input, std::uint32_t& count) {
  count = 0;
  if (!is_console(input)) return false;
  count = static_cast<std::uint32_t>(console().queue.size());
  return true;
}

bool read_console_input(Handle input, InputRecord& record) {
  // The real call would wait for input on an empty queue; a poller that gets
  // here reads more than was pending, and sees no key instead.
  if (!is_console(input) || console().readsBeforeFailing == 0 || console().queue.empty()) {
    return false;
  }
  if (console().readsBeforeFailing > 0) --console().readsBeforeFailing;
  record = console().queue.front();
  console().queue.pop_front();
  while (!console().arriving.empty()) {
    sim::push_input(console().arriving.front());
    console().arriving.pop_front();
  }
  return true;
}

bool set_console_control_handler(ConsoleControlHandler handler) {
  console().controlHandler = handler;
  return true;
}

}  // namespace platform
