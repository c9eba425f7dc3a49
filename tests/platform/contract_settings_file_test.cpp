// What TockwiseCheck relies on when it changes Tockwise.ini, on both faces:
// a key is replaced in place (comments, other keys and other sections kept),
// a missing key or section is added, the old file can be copied, and the
// program knows where its .exe lies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/settings_file.h"

namespace {

using namespace platform;

constexpr char kName[] = "contract_settings_write.ini";
constexpr char kCopyName[] = "contract_settings_write.ini.bak";
constexpr char kOriginal[] =
    "; head comment\r\n"
    "[Tockwise]\r\n"
    "; about A\r\n"
    "A=1\r\n"
    "B = 2\r\n"
    "A=3\r\n"
    "\r\n"
    "[Other]\r\n"
    "A=9\r\n";

std::string InCurrentDirectory(const char* name) {
  char dir[512];
  const std::uint32_t length = get_current_directory(sizeof dir, dir);
  if (length == 0 || length >= sizeof dir) return name;
  return std::string(dir) + (dir[length - 1] == '\\' ? "" : "\\") + name;
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
  Handle file = create_file(path.c_str(), kGenericWrite, 0, kCreateAlways, kFileAttributeNormal);
  if (file == kInvalidHandle) return false;
  std::uint32_t written = 0;
  write_file(file, bytes.data(), static_cast<std::uint32_t>(bytes.size()), written);
  close_handle(file);
  return written == bytes.size();
}

std::string ReadBytes(const std::string& path) {
  Handle file =
      create_file(path.c_str(), kGenericRead, kFileShareRead, kOpenExisting, kFileAttributeNormal);
  if (file == kInvalidHandle) return "";
  std::string bytes;
  char chunk[256];
  std::uint32_t got = 0;
  while (read_file(file, chunk, sizeof chunk, got) && got > 0) bytes.append(chunk, got);
  close_handle(file);
  return bytes;
}

std::string Value(const std::string& path, const char* section, const char* key) {
  char buffer[64];
  get_profile_string(section, key, "(none)", buffer, sizeof buffer, path.c_str());
  return buffer;
}

class ContractSettingsFile : public testing::Test {
 protected:
  void SetUp() override {
    path_ = InCurrentDirectory(kName);
    copy_ = InCurrentDirectory(kCopyName);
    ASSERT_TRUE(WriteBytes(path_, kOriginal));
  }
  void TearDown() override {
    delete_file(path_.c_str());
    delete_file(copy_.c_str());
  }
  std::string path_;
  std::string copy_;
};

TEST_F(ContractSettingsFile, ReplacesTheFirstKeyAndKeepsEveryOtherLine) {
  ASSERT_TRUE(write_profile_string("Tockwise", "A", "5", path_.c_str()));
  ASSERT_TRUE(write_profile_string("Tockwise", "C", "7", path_.c_str()));
  ASSERT_TRUE(write_profile_string("New", "D", "8", path_.c_str()));
  EXPECT_EQ(Value(path_, "Tockwise", "A"), "5");
  EXPECT_EQ(Value(path_, "Tockwise", "B"), "2");
  EXPECT_EQ(Value(path_, "Tockwise", "C"), "7");
  EXPECT_EQ(Value(path_, "Other", "A"), "9");
  EXPECT_EQ(Value(path_, "Other", "C"), "(none)");
  EXPECT_EQ(Value(path_, "New", "D"), "8");
  const std::string bytes = ReadBytes(path_);
  for (const char* kept : {"; head comment", "; about A", "A=3", "[Other]", "A=9"}) {
    EXPECT_NE(bytes.find(kept), std::string::npos) << kept << " lost:\n" << bytes;
  }
  EXPECT_EQ(bytes.find("A=1"), std::string::npos) << bytes;
  EXPECT_LT(bytes.find("; about A"), bytes.find("A=5")) << bytes;
  EXPECT_LT(bytes.find("C=7"), bytes.find("[Other]")) << bytes;
}

TEST_F(ContractSettingsFile, CopiesAFileWhole) {
  ASSERT_TRUE(copy_file(path_.c_str(), copy_.c_str()));
  EXPECT_EQ(ReadBytes(copy_), kOriginal);
  ASSERT_TRUE(copy_file(path_.c_str(), copy_.c_str())) << "an old copy is replaced";
  const std::string missing = InCurrentDirectory("contract_no_such_settings.ini");
  EXPECT_FALSE(copy_file(missing.c_str(), copy_.c_str()));
  EXPECT_EQ(last_error(), static_cast<std::uint32_t>(kErrorFileNotFound));
}

TEST(ContractProgramPath, NamesTheRunningProgram) {
  char path[512];
  const std::uint32_t length = get_program_path(path, sizeof path);
  ASSERT_GT(length, 4u);
  EXPECT_EQ(length, std::strlen(path));
  EXPECT_NE(std::strchr(path, '\\'), nullptr) << path;
  EXPECT_STRCASEEQ(path + length - 4, ".exe");
  char tiny[4];
  EXPECT_EQ(get_program_path(tiny, sizeof tiny), 0u);
}

}  // namespace
