// The event log on the simulated file system.
#include "clocksync/records/event_log.h"

#include <gtest/gtest.h>

#include <string>

#include "clocksync/records/rotation.h"
#include "clocksync/settings/state.h"
#include "platform/files.h"
#include "platform/sim/sim.h"
#include "tests/clocksync/test_support.h"

namespace {

using test::Time;

class EventLogTest : public testing::Test {
 protected:
  void SetUp() override {
    test::ResetProgramState();
    UseLog("C:\\sim\\Tockwise.log");
    sim::set_utc(Time(2024, 3, 5, 7, 5, 9, 4));
  }
  void UseLog(const char* path) {
    std::snprintf(programState.logPath, sizeof programState.logPath, "%s", path);
  }
  std::string Log() const { return sim::read_whole_file(programState.logPath); }
};

TEST_F(EventLogTest, StampAndLineLayout) {
  struct Row {
    const char* name;
    platform::SystemTime clock;
    const char* text;
    const char* line;
  } rows[] = {
      {"startup", Time(2024, 3, 5, 7, 5, 9, 4), "Program startup",
       "07:05:09.004z Program startup\r\n"},
      {"midnight", Time(2024, 3, 5, 0, 0, 0, 0), "Program shutdown",
       "00:00:00.000z Program shutdown\r\n"},
      {"millisecond 7", Time(2024, 3, 5, 23, 59, 59, 7), "x", "23:59:59.007z x\r\n"},
      {"empty text", Time(2024, 3, 5, 12, 0, 0, 999), "", "12:00:00.999z \r\n"},
      {"text with its own line feed", Time(2024, 3, 5, 12, 0, 0, 0), "set\n",
       "12:00:00.000z set\n\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    sim::set_utc(row.clock);
    WriteLogLine(row.text);
    EXPECT_EQ(Log(), row.line);
  }
}

TEST_F(EventLogTest, AppendsAfterEarlierContent) {
  sim::write_whole_file(programState.logPath, "written by someone else\r\n");
  WriteLogLine("Program startup");
  WriteLogLine("Program shutdown");
  EXPECT_EQ(Log(),
            "written by someone else\r\n07:05:09.004z Program startup\r\n"
            "07:05:09.004z Program shutdown\r\n");
  EXPECT_EQ(sim::open_handle_count(), 0);  // closed after each line
}

TEST_F(EventLogTest, MissingDirectoryLosesLinesUntilItExists) {
  UseLog("C:\\logs\\Tockwise.log");
  WriteLogLine("lost");
  EXPECT_FALSE(sim::file_exists(programState.logPath));
  sim::make_directory("C:\\logs");
  WriteLogLine("kept");
  EXPECT_EQ(Log(), "07:05:09.004z kept\r\n");
}

TEST_F(EventLogTest, FileHeldWithoutWriteSharingLosesOnlyThatLine) {
  WriteLogLine("one");
  platform::Handle other = sim::open_as_other_process(programState.logPath, platform::kGenericRead,
                                                      0);  // no sharing at all
  ASSERT_NE(other, platform::kInvalidHandle);
  WriteLogLine("lost");
  platform::close_handle(other);
  WriteLogLine("three");
  EXPECT_EQ(Log(), "07:05:09.004z one\r\n07:05:09.004z three\r\n");
}

TEST_F(EventLogTest, ReadersMayWatchWhileALineIsWritten) {
  platform::Handle viewer =
      sim::open_as_other_process(programState.logPath, platform::kGenericRead,
                                 platform::kFileShareRead | platform::kFileShareWrite);
  EXPECT_EQ(viewer, platform::kInvalidHandle);  // no file yet
  WriteLogLine("one");
  viewer = sim::open_as_other_process(programState.logPath, platform::kGenericRead,
                                      platform::kFileShareRead | platform::kFileShareWrite);
  ASSERT_NE(viewer, platform::kInvalidHandle);
  WriteLogLine("two");
  platform::close_handle(viewer);
  EXPECT_EQ(Log(), "07:05:09.004z one\r\n07:05:09.004z two\r\n");
}

TEST_F(EventLogTest, OverLongTextIsCutAndTheLineStillEnds) {
  const std::string text(5000, 'a');
  WriteLogLine(text.c_str());
  const std::string log = Log();
  ASSERT_GT(log.size(), 1000u);
  EXPECT_LT(log.size(), 5000u);
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
  EXPECT_EQ(log.substr(0, kStampLength), "07:05:09.004z ");
}

// With GPSTSyncInterval=0 the log gains a line a second: past the limit it
// is moved to Tockwise.old.log and goes on in a new file, losing nothing.
TEST_F(EventLogTest, FullLogGoesOnInANewFile) {
  const std::string line = "07:05:09.004z next\r\n";
  const std::string continued = "07:05:09.004z Tockwise.log continues from Tockwise.old.log\r\n";
  struct Row {
    const char* name;
    std::uint64_t size;  // of the log before the line
    bool rotated;
  } rows[] = {
      {"the line just fits", kRotationLimit - line.size(), false},
      {"one byte too many", kRotationLimit - line.size() + 1, true},
      {"far past the limit", kRotationLimit + 5000, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    sim::set_utc(Time(2024, 3, 5, 7, 5, 9, 4));
    ASSERT_TRUE(BuildLogPaths("C:\\sim"));
    const std::string before(row.size, 'x');
    sim::write_whole_file(programState.logPath, before);
    sim::write_whole_file("C:\\sim\\Tockwise.old.log", "older\r\n");
    WriteLogLine("next");
    if (row.rotated) {
      EXPECT_EQ(sim::read_whole_file("C:\\sim\\Tockwise.old.log"), before);
      EXPECT_EQ(Log(), continued + line);
    } else {
      EXPECT_EQ(sim::read_whole_file("C:\\sim\\Tockwise.old.log"), "older\r\n");
      EXPECT_EQ(Log(), before + line);
    }
    EXPECT_EQ(sim::open_handle_count(), 0);
  }
}

// A viewer that holds the log without delete sharing keeps it in place: the
// line is appended, and the next line moves it once the viewer has let go.
TEST_F(EventLogTest, FullLogHeldByAViewerIsMovedLater) {
  ASSERT_TRUE(BuildLogPaths("C:\\sim"));
  const std::string before(kRotationLimit, 'x');
  sim::write_whole_file(programState.logPath, before);
  platform::Handle viewer =
      sim::open_as_other_process(programState.logPath, platform::kGenericRead,
                                 platform::kFileShareRead | platform::kFileShareWrite);
  ASSERT_NE(viewer, platform::kInvalidHandle);
  WriteLogLine("kept");
  platform::close_handle(viewer);
  EXPECT_EQ(Log(), before + "07:05:09.004z kept\r\n");
  WriteLogLine("next");
  EXPECT_EQ(sim::read_whole_file("C:\\sim\\Tockwise.old.log"), before + "07:05:09.004z kept\r\n");
  EXPECT_EQ(Log(),
            "07:05:09.004z Tockwise.log continues from Tockwise.old.log\r\n07:05:09.004z next\r\n");
}

TEST(FormatUtcStamp, NeverWritesPastTheBuffer) {
  sim::set_utc(Time(2024, 3, 5, 7, 5, 9, 4));
  char buffer[24] = "abcdefgh";
  buffer[20] = '#';
  FormatUtcStamp(buffer, 20);
  EXPECT_STREQ(buffer, "abcdefgh07:05:09.00");
  EXPECT_EQ(buffer[20], '#');
}

}  // namespace
