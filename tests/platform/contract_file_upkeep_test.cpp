// What the statistics file relies on from the upkeep of a growing file, on
// both faces: its size, reading its tail, cutting it back, moving it aside.
#include <gtest/gtest.h>

#include <string>

#include "platform/error.h"
#include "platform/file_upkeep.h"
#include "platform/files.h"

namespace {

using namespace platform;

constexpr const char* kPath = "contract_upkeep.csv";
constexpr const char* kOld = "contract_upkeep.old.csv";

void Write(const char* path, const std::string& text) {
  Handle h = create_file(path, kGenericWrite, 0, kCreateAlways, 0);
  ASSERT_NE(h, kInvalidHandle);
  std::uint32_t written = 0;
  EXPECT_TRUE(write_file(h, text.data(), static_cast<std::uint32_t>(text.size()), written));
  close_handle(h);
}

std::string ReadAll(const char* path) {
  Handle h = create_file(path, kGenericRead, kFileShareRead, kOpenExisting, 0);
  if (h == kInvalidHandle) return "<missing>";
  std::string bytes;
  char chunk[256];
  std::uint32_t got = 0;
  while (read_file(h, chunk, sizeof chunk, got) && got > 0) bytes.append(chunk, got);
  close_handle(h);
  return bytes;
}

Handle OpenForRow(const char* path) {
  return create_file(path, kGenericRead | kGenericWrite, kFileShareRead, kOpenAlways, 0);
}

class ContractFileUpkeep : public testing::Test {
 protected:
  void SetUp() override { TearDown(); }
  void TearDown() override {
    delete_file(kPath);
    delete_file(kOld);
  }
};

TEST_F(ContractFileUpkeep, SizeTailCutAndAppend) {
  Write(kPath, "head\r\nrow1\r\nro");
  Handle h = OpenForRow(kPath);
  ASSERT_NE(h, kInvalidHandle);
  std::uint64_t size = 0;
  ASSERT_TRUE(file_size(h, size));
  EXPECT_EQ(size, 14u);
  char tail[8] = {};
  std::uint32_t got = 0;
  ASSERT_TRUE(read_at(h, 8, tail, 8, got));
  EXPECT_EQ(std::string(tail, got), "w1\r\nro");  // the rest of the file, no more
  EXPECT_TRUE(cut_file(h, 12));
  std::uint32_t written = 0;
  EXPECT_TRUE(write_file(h, "row2\r\n", 6, written));  // at the new end
  close_handle(h);
  EXPECT_EQ(ReadAll(kPath), "head\r\nrow1\r\nrow2\r\n");
}

TEST_F(ContractFileUpkeep, ReplaceMovesTheFileOverAnOlderOne) {
  Write(kPath, "new");
  Write(kOld, "older");
  EXPECT_TRUE(replace_file(kPath, kOld));
  EXPECT_EQ(ReadAll(kPath), "<missing>");
  EXPECT_EQ(ReadAll(kOld), "new");
  EXPECT_FALSE(replace_file(kPath, kOld));  // nothing left to move
  EXPECT_EQ(last_error(), static_cast<std::uint32_t>(kErrorFileNotFound));
}

TEST_F(ContractFileUpkeep, ReplaceFailsWhileAReaderHoldsEitherFile) {
  for (const char* held : {kPath, kOld}) {
    SCOPED_TRACE(held);
    Write(kPath, "new");
    Write(kOld, "older");
    Handle reader = create_file(held, kGenericRead, kFileShareRead, kOpenExisting, 0);
    ASSERT_NE(reader, kInvalidHandle);
    EXPECT_FALSE(replace_file(kPath, kOld));
    close_handle(reader);
    EXPECT_EQ(ReadAll(kOld), "older");
  }
}

// A reader that shares deletion (TockwiseCheck --report) lets the file be
// moved aside, and reads on what it opened.
TEST_F(ContractFileUpkeep, ReplaceSucceedsWhileAReaderSharesDeletion) {
  Write(kPath, "new");
  Write(kOld, "older");
  Handle reader = create_file(
      kPath, kGenericRead, kFileShareRead | kFileShareWrite | kFileShareDelete, kOpenExisting, 0);
  ASSERT_NE(reader, kInvalidHandle);
  EXPECT_TRUE(replace_file(kPath, kOld));
  char bytes[8] = {};
  std::uint32_t got = 0;
  EXPECT_TRUE(read_file(reader, bytes, sizeof bytes, got));
  EXPECT_EQ(std::string(bytes, got), "new");
  close_handle(reader);
  EXPECT_EQ(ReadAll(kOld), "new");
  EXPECT_EQ(ReadAll(kPath), "<missing>");
}

TEST_F(ContractFileUpkeep, AnOpenThatFailsLeavesItsError) {
  Write(kPath, "x");
  Handle holder = create_file(kPath, kGenericRead, 0, kOpenExisting, 0);
  ASSERT_NE(holder, kInvalidHandle);
  EXPECT_EQ(OpenForRow(kPath), kInvalidHandle);
  EXPECT_EQ(last_error(), static_cast<std::uint32_t>(kErrorSharingViolation));
  close_handle(holder);
  EXPECT_EQ(OpenForRow("no_such_folder\\x.csv"), kInvalidHandle);
  EXPECT_EQ(last_error(), static_cast<std::uint32_t>(kErrorPathNotFound));
}

}  // namespace
