// Every native test starts from a fresh simulated platform.
#include <gtest/gtest.h>

#include "platform/sim/sim.h"

namespace {

class ResetSimulation : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { sim::reset(); }
};

const bool installed = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new ResetSimulation);
  return true;
}();

}  // namespace
