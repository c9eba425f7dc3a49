// What the logic relies on from the file operations, on both faces.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/files.h"

namespace {

using namespace platform;

std::string ReadAll(const char* path) {
  Handle h = create_file(path, kGenericRead, kFileShareRead | kFileShareWrite, kOpenExisting, 0);
  if (h == kInvalidHandle) return "<missing>";
  std::string bytes;
  char chunk[256];
  std::uint32_t got = 0;
  while (read_file(h, chunk, sizeof chunk, got) && got > 0) bytes.append(chunk, got);
  close_handle(h);
  return bytes;
}

void Append(const char* path, const std::string& text) {
  Handle h = create_file(path, kGenericWrite, kFileShareRead, kOpenAlways, 0);
  ASSERT_NE(h, kInvalidHandle);
  EXPECT_TRUE(seek_to_end(h));
  std::uint32_t written = 0;
  EXPECT_TRUE(write_file(h, text.data(), static_cast<std::uint32_t>(text.size()), written));
  EXPECT_EQ(written, text.size());
  EXPECT_TRUE(close_handle(h));
}

class ContractFiles : public testing::Test {
 protected:
  void SetUp() override {
    delete_file(kPath);
    delete_file(kOther);
  }
  void TearDown() override {
    delete_file(kPath);
    delete_file(kOther);
  }
  static constexpr const char* kPath = "contract_probe.txt";
  static constexpr const char* kOther = "contract_other.txt";
};

TEST_F(ContractFiles, OpenAlwaysCreatesAndAppends) {
  EXPECT_EQ(ReadAll(kPath), "<missing>");
  Append(kPath, "one\r\n");
  Append(kPath, "two\r\n");
  EXPECT_EQ(ReadAll(kPath), "one\r\ntwo\r\n");
}

TEST_F(ContractFiles, ReadSharingLetsReadersInButNoOtherWriter) {
  Handle log = create_file(kPath, kGenericWrite, kFileShareRead, kOpenAlways, 0);
  ASSERT_NE(log, kInvalidHandle);
  Handle reader =
      create_file(kPath, kGenericRead, kFileShareRead | kFileShareWrite, kOpenExisting, 0);
  EXPECT_NE(reader, kInvalidHandle);
  Handle writer = create_file(kPath, kGenericWrite, kFileShareRead, kOpenAlways, 0);
  EXPECT_EQ(writer, kInvalidHandle);
  if (reader != kInvalidHandle) close_handle(reader);
  close_handle(log);
}

TEST_F(ContractFiles, NoSharingKeepsEveryoneElseOut) {
  Handle holder = create_file(kPath, kGenericWrite, 0, kCreateAlways, kFileAttributeNormal);
  ASSERT_NE(holder, kInvalidHandle);
  EXPECT_EQ(create_file(kPath, kGenericRead, 0, kOpenExisting, kFileAttributeNormal),
            kInvalidHandle);
  EXPECT_EQ(create_file(kPath, kGenericWrite, kFileShareRead, kOpenAlways, 0), kInvalidHandle);
  EXPECT_FALSE(delete_file(kPath));  // open without delete sharing
  close_handle(holder);
  EXPECT_TRUE(delete_file(kPath));
}

TEST_F(ContractFiles, CreateAlwaysEmptiesAndOpenExistingNeedsTheFile) {
  EXPECT_EQ(create_file(kPath, kGenericRead, 0, kOpenExisting, kFileAttributeNormal),
            kInvalidHandle);
  Append(kPath, "old contents");
  Handle h = create_file(kPath, kGenericWrite, 0, kCreateAlways, kFileAttributeNormal);
  ASSERT_NE(h, kInvalidHandle);
  close_handle(h);
  EXPECT_EQ(ReadAll(kPath), "");
  h = create_file(kPath, kGenericRead, 0, kOpenExisting, kFileAttributeNormal);
  EXPECT_NE(h, kInvalidHandle);
  close_handle(h);
}

TEST_F(ContractFiles, DeleteFailsForAMissingFile) {
  EXPECT_FALSE(delete_file(kOther));
}

TEST_F(ContractFiles, AMissingDirectoryGivesNoFile) {
  EXPECT_EQ(
      create_file("no_such_directory_here\\x.log", kGenericWrite, kFileShareRead, kOpenAlways, 0),
      kInvalidHandle);
}

TEST_F(ContractFiles, ADoubledSeparatorNamesTheSameFile) {
  char dir[512];
  const std::uint32_t length = get_current_directory(sizeof dir, dir);
  ASSERT_GT(length, 0u);
  ASSERT_LT(length, sizeof dir);
  EXPECT_NE(dir[length - 1], '\\');  // not the root directory here
  const std::string single = std::string(dir) + "\\" + kPath;
  const std::string doubled = std::string(dir) + "\\\\" + kPath;
  Append(doubled.c_str(), "via two backslashes");
  EXPECT_EQ(ReadAll(single.c_str()), "via two backslashes");
}

std::int64_t Units(const FileTime& time) {
  return static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
}

// TockwiseCheck --status dates the log's lines (which carry the time of day
// alone) by when the log was last written.
TEST_F(ContractFiles, WriteTimeIsTheClocksAtTheLastWrite) {
  // A file system stamps with a coarse reading of the clock: a tick or two
  // (Windows 15.6 ms, Linux under Wine a few ms) before the precise one.
  constexpr std::int64_t kSlackUnits = 500000;
  FileTime time{};
  EXPECT_FALSE(file_write_time(kOther, time));
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "made" : "appended to 1.1 s later");
    if (i == 1) sleep_ms(1100);
    FileTime before{};
    get_precise_system_time(before);
    Append(kPath, "line\r\n");
    FileTime after{};
    get_precise_system_time(after);
    ASSERT_TRUE(file_write_time(kPath, time));
    EXPECT_GE(Units(time), Units(before) - kSlackUnits);
    EXPECT_LE(Units(time), Units(after) + kSlackUnits);
  }
}

TEST_F(ContractFiles, CurrentDirectoryReportsTheSizeItNeeds) {
  char dir[512];
  const std::uint32_t length = get_current_directory(sizeof dir, dir);
  char tiny[2];
  EXPECT_EQ(get_current_directory(sizeof tiny, tiny), length + 1);
  EXPECT_EQ(std::strlen(dir), length);
}

}  // namespace
