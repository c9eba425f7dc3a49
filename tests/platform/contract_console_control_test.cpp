// What the hand-back at the console's endings relies on: the handler is set,
// and an event reaches it, on a thread of its own, with the event it was;
// returning true keeps the process going. Wine gives a program without a
// terminal no console to raise an event on: that row is skipped under it
// (tests/wine/steering_test.sh types Ctrl+C into a terminal instead).
#include <gtest/gtest.h>

#include <atomic>

#include "platform/console.h"
#include "tests/platform/under_wine.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/sim/sim_console.h"
#endif

namespace {

std::atomic<int> seen{-1};

bool Handler(platform::ConsoleControl control) {
  seen = static_cast<int>(control);
  return true;
}

// Ctrl+Break to this process's console; false when there is none.
bool RaiseCtrlBreak() {
#ifdef _WIN32
  if (!GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0)) return false;
  for (int i = 0; i < 100 && seen < 0; ++i) Sleep(10);
  return true;
#else
  return sim::send_console_control(platform::ConsoleControl::kCtrlBreak);
#endif
}

TEST(ContractConsoleControl, AnEventReachesTheHandler) {
  ASSERT_TRUE(platform::set_console_control_handler(Handler));
  if (test::UnderWine()) GTEST_SKIP() << "no console to raise an event on";
  ASSERT_TRUE(RaiseCtrlBreak());
  EXPECT_EQ(seen, static_cast<int>(platform::ConsoleControl::kCtrlBreak));
}

}  // namespace
