// Console key polling on the simulated console.
#include "clocksync/keyboard.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/console.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_console.h"

namespace {

using platform::InputRecord;

constexpr std::uint16_t kVkShift = 0x10;
constexpr std::uint16_t kVkControl = 0x11;
constexpr std::uint16_t kVkLeft = 0x25;
constexpr std::uint16_t kVkRight = 0x27;
constexpr std::uint16_t kVkC = 0x43;
constexpr std::uint16_t kVkA = 0x41;
constexpr std::uint16_t kVkQ = 0x51;
constexpr std::uint16_t kVkF2 = 0x71;
constexpr std::uint16_t kFocusEvent = 0x10;

InputRecord Press(std::uint16_t virtualKey, char character) {
  return InputRecord{platform::kKeyEvent, true, virtualKey, character};
}
InputRecord Release(std::uint16_t virtualKey, char character) {
  return InputRecord{platform::kKeyEvent, false, virtualKey, character};
}
InputRecord Focus() {
  return InputRecord{kFocusEvent, false, 0, 0};
}

// Each case starts as a new process does: a fresh console, and a first
// PollKey (with nothing typed) that sets the console input up.
void StartProcess() {
  sim::reset();
  ForgetConsoleSetUp();
  ASSERT_EQ(PollKey(), 0);
}

TEST(TranslateVirtualKey, WritesTheTableCodeAndLeavesOtherKeysAlone) {
  struct Row {
    std::uint16_t virtualKey;
    std::uint8_t expected;  // starting from 'a'
  } rows[] = {
      {0x21, 0xF1},
      {0x22, 0xF0},
      {0x23, 0xF2},
      {0x24, 0xF3},
      {0x25, 0xEC},
      {0x26, 0xEF},
      {0x27, 0xEE},
      {0x28, 0xED},
      {0x2D, 0xF5},
      {0x2E, 0xF4},
      {0x70, 0xFF},
      {0x71, 0xFE},
      {0x72, 0xFD},
      {0x73, 0xFC},
      {0x74, 0xFB},
      {0x75, 0xFA},
      {0x76, 0xF9},
      {0x77, 0xF8},
      {0x78, 0xF7},
      {0x79, 0xF6},
      // not in the table: untouched
      {0x20, 'a'},
      {0x29, 'a'},
      {0x2A, 'a'},
      {0x2B, 'a'},
      {0x2C, 'a'},
      {0x2F, 'a'},
      {0x41, 'a'},
      {0x51, 'a'},
      {0x6F, 'a'},
      {0x7A, 'a'},
      {0x7B, 'a'},
      {0x10, 'a'},
      {0x0D, 'a'},
      {0x1B, 'a'},
      {0x0125, 'a'},
      {0x0171, 'a'},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "virtual key 0x" << std::hex << row.virtualKey);
    std::uint8_t keyCode = 'a';
    TranslateVirtualKey(row.virtualKey, keyCode);
    EXPECT_EQ(keyCode, row.expected);
  }
}

TEST(PollKey, GivesOneKeyCodeForThePendingRecords) {
  struct Row {
    const char* name;
    std::vector<InputRecord> records;
    std::uint8_t expected;
  } rows[] = {
      {"no records", {}, 0},
      {"releases only", {Release(kVkQ, 'q'), Release(kVkA, 'a')}, 0},
      {"Shift alone", {Press(kVkShift, 0), Release(kVkShift, 0)}, 0},
      {"Shift and q (or q with Caps Lock)",
       {Press(kVkShift, 0), Press(kVkQ, 'Q'), Release(kVkQ, 'Q'), Release(kVkShift, 0)},
       'Q'},
      {"q", {Press(kVkQ, 'q'), Release(kVkQ, 'q')}, 'q'},
      {"a then q", {Press(kVkA, 'a'), Release(kVkA, 'a'), Press(kVkQ, 'q')}, 'a'},
      {"q then Left", {Press(kVkQ, 'q'), Press(kVkLeft, 0)}, 0xEC},
      {"Left then q", {Press(kVkLeft, 0), Press(kVkQ, 'q')}, 0xEC},
      {"Left then Right: the last table key", {Press(kVkLeft, 0), Press(kVkRight, 0)}, 0xEE},
      {"F2 is never q", {Press(kVkF2, 0), Release(kVkF2, 0)}, 0xFE},
      {"q held down: once", {Press(kVkQ, 'q'), Press(kVkQ, 'q'), Press(kVkQ, 'q')}, 'q'},
      {"focus event before q", {Focus(), Press(kVkQ, 'q')}, 'q'},
      {"Ctrl+C never a key",
       {Press(kVkControl, 0), Press(kVkC, 0x03), Release(kVkC, 0x03), Release(kVkControl, 0)},
       0},
      {"Ctrl+C then x", {Press(kVkControl, 0), Press(kVkC, 0x03), Press(0x58, 'x')}, 'x'},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StartProcess();
    for (const InputRecord& record : row.records) sim::push_input(record);
    EXPECT_EQ(PollKey(), row.expected);
    EXPECT_EQ(sim::pending_input(), 0u);  // everything taken out of the queue
    EXPECT_EQ(PollKey(), 0);              // and nothing carried to the next call
  }
}

TEST(PollKey, SetsTheConsoleUpOnlyOnTheFirstCall) {
  sim::reset();
  ForgetConsoleSetUp();
  EXPECT_EQ(sim::std_input_lookups(), 0);
  for (int call = 0; call < 3; ++call) PollKey();
  EXPECT_EQ(sim::std_input_lookups(), 1);
  EXPECT_EQ(sim::console_mode_sets(), 1);
  // Processed input and the extended flags, which turn QuickEdit off.
  EXPECT_EQ(sim::console_input_mode(), 0x81u);
}

TEST(PollKey, LeavesRecordsThatArriveDuringTheCallForTheNext) {
  StartProcess();
  sim::press_key(0x58, 'x');
  sim::arrive_during_next_read(Press(kVkQ, 'q'));
  EXPECT_EQ(PollKey(), 'x');
  EXPECT_EQ(sim::pending_input(), 1u);
  EXPECT_EQ(PollKey(), 'q');
}

TEST(PollKey, ReturnsNoKeyAtOnceWithoutAWorkingConsole) {
  struct Row {
    const char* name;
    bool isConsoleAtStart;
    bool isConsoleLater;
    int readsBeforeFailing;  // negative: none fails
  } rows[] = {
      {"standard input redirected from the start", false, false, -1},
      {"standard input no console after the set-up", true, false, -1},
      {"console reads fail", true, true, 0},
      {"console read fails after a key was read", true, true, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    ForgetConsoleSetUp();
    sim::set_std_input_is_console(row.isConsoleAtStart);
    EXPECT_EQ(PollKey(), 0);
    sim::set_std_input_is_console(row.isConsoleLater);
    sim::fail_console_reads_after(row.readsBeforeFailing);
    sim::press_key(kVkA, 'a');
    sim::press_key(kVkQ, 'q');
    const std::uint64_t before = sim::now_us();
    EXPECT_EQ(PollKey(), 0);
    EXPECT_EQ(sim::now_us(), before);
  }
}

}  // namespace
