// What the hand-back of a steered rate relies on: the record is written,
// read back and erased (reading none says so), and the steering mark is
// seen while this process holds it and not after it let go.
#include <gtest/gtest.h>

#include "platform/rate_record.h"
#include "platform/types.h"

namespace {

using namespace platform;

class ContractRateRecord : public testing::Test {
 protected:
  void TearDown() override {
    erase_rate_record();
    let_go_of_steering_mark();
  }
};

TEST_F(ContractRateRecord, WritesReadsAndErasesTheRecord) {
  erase_rate_record();
  RateRecord read{};
  EXPECT_EQ(read_rate_record(read), kErrorFileNotFound);
  struct Row {
    const char* name;
    RateRecord record;
  } const rows[] = {
      {"first", {156260, 156250}},
      {"replaced", {156190, 156260}},
      {"the extremes", {0xFFFFFFFFu, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(write_rate_record(row.record), kErrorSuccess);
    ASSERT_EQ(read_rate_record(read), kErrorSuccess);
    EXPECT_EQ(read.adjustment, row.record.adjustment);
    EXPECT_EQ(read.previous, row.record.previous);
  }
  EXPECT_EQ(erase_rate_record(), kErrorSuccess);
  EXPECT_EQ(read_rate_record(read), kErrorFileNotFound);
  EXPECT_EQ(erase_rate_record(), kErrorSuccess) << "erasing none";
  // Written again after the erasing (the key made afresh).
  ASSERT_EQ(write_rate_record(RateRecord{156250, 156250}), kErrorSuccess);
  EXPECT_EQ(read_rate_record(read), kErrorSuccess);
}

TEST_F(ContractRateRecord, TheMarkIsSeenWhileHeld) {
  EXPECT_FALSE(steering_mark_held());
  ASSERT_TRUE(hold_steering_mark());
  EXPECT_TRUE(hold_steering_mark()) << "held twice";
  EXPECT_TRUE(steering_mark_held());
  let_go_of_steering_mark();
  EXPECT_FALSE(steering_mark_held());
}

}  // namespace
