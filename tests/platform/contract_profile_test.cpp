// What the configuration relies on from profile-file reading, on both faces.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"

namespace {

using namespace platform;

constexpr char kName[] = "contract_profile.ini";
constexpr char kMissingName[] = "contract_no_such_profile.ini";

// One file for every row: the real reader may keep a file it has read in a
// cache, so it is written once and never changed.
constexpr char kProfile[] =
    "; settings for the profile rows\r\n"
    "[Tockwise]\r\n"
    "LogPath=\r\n"
    "GPSComPort=12\r\n"
    "GPSBaudRate=9600 bd\r\n"
    "; GPSTSyncInterval=5\r\n"
    "[MixedCase]\r\n"
    "KeyName=value\r\n"
    "[Blanks]\r\n"
    "   spaced key   =   spaced value   \r\n"
    "tabbed\t=\ttabbed value\t\r\n"
    "[Quotes]\r\n"
    "quoted=\"C:\\Program Files\\Tockwise\"\r\n"
    "blanks inside = \" a b \" \r\n"
    "[Duplicates]\r\n"
    "twice=first\r\n"
    "twice=second\r\n"
    "[Long]\r\n"
    "digits=0123456789\r\n"
    "[Again]\r\n"
    "first=1\r\n"
    "[Again]\r\n"
    "second=2\r\n"
    "[Bare]\r\n"
    "noequals\r\n"
    "noequals=later\r\n"
    "[Half\r\n"
    "half=x\r\n"
    "[Last]\r\n"
    "unterminated=end";

std::string PathInCurrentDirectory(const char* name) {
  char dir[512];
  const std::uint32_t length = get_current_directory(sizeof dir, dir);
  if (length == 0 || length >= sizeof dir) return name;
  return std::string(dir) + (dir[length - 1] == '\\' ? "" : "\\") + name;
}

class ContractProfile : public testing::Test {
 protected:
  void SetUp() override {
    path_ = PathInCurrentDirectory(kName);
    Handle file = create_file(path_.c_str(), kGenericWrite, 0, kCreateAlways, kFileAttributeNormal);
    ASSERT_NE(file, kInvalidHandle);
    std::uint32_t written = 0;
    const auto length = static_cast<std::uint32_t>(std::strlen(kProfile));
    EXPECT_TRUE(write_file(file, kProfile, length, written));
    EXPECT_EQ(written, length);
    close_handle(file);
  }
  void TearDown() override { delete_file(path_.c_str()); }
  std::string path_;
};

TEST_F(ContractProfile, ReadsValuesAsTheConfigurationNeedsThem) {
  struct Row {
    const char* name;
    const char* section;
    const char* key;
    const char* defaultText;
    std::uint32_t size;
    const char* expected;
  } rows[] = {
      {"plain value", "Tockwise", "GPSComPort", "1", 2048, "12"},
      {"words after the number stay", "Tockwise", "GPSBaudRate", "4800", 2048, "9600 bd"},
      {"empty value is empty, not the default", "Tockwise", "LogPath", "dflt", 512, ""},
      {"commented-out key is missing", "Tockwise", "GPSTSyncInterval", "60", 2048, "60"},
      {"section name in another case", "MIXEDCASE", "KeyName", "dflt", 64, "value"},
      {"key name in another case", "MixedCase", "keyname", "dflt", 64, "value"},
      {"blanks around key and value", "Blanks", "spaced key", "dflt", 64, "spaced value"},
      {"tabs around key and value", "Blanks", "tabbed", "dflt", 64, "tabbed value"},
      {"quotation marks removed", "Quotes", "quoted", "dflt", 64, "C:\\Program Files\\Tockwise"},
      {"blanks inside quotation marks kept", "Quotes", "blanks inside", "dflt", 64, " a b "},
      {"first of two equal keys", "Duplicates", "twice", "dflt", 64, "first"},
      {"missing key", "Tockwise", "NoSuchKey", "4800", 64, "4800"},
      {"missing section", "NoSuchSection", "GPSComPort", "1", 64, "1"},
      {"value that fits exactly", "Long", "digits", "dflt", 11, "0123456789"},
      {"value cut to size - 1", "Long", "digits", "dflt", 5, "0123"},
      {"default cut to size - 1", "Long", "NoSuchKey", "defaulttext", 4, "def"},
      {"default loses trailing blanks", "Long", "NoSuchKey", "abc  ", 64, "abc"},
      {"last line without line end", "Last", "unterminated", "dflt", 64, "end"},
      {"first section of a name", "Again", "first", "dflt", 64, "1"},
      {"a second section of the same name is not read", "Again", "second", "dflt", 64, "dflt"},
      {"a key without = hides a later one", "Bare", "noequals", "dflt", 64, "dflt"},
      {"[ without ] starts no section", "Half", "half", "dflt", 64, "dflt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    char buffer[2049];
    std::memset(buffer, '#', sizeof buffer);
    const std::uint32_t count =
        get_profile_string(row.section, row.key, row.defaultText, buffer, row.size, path_.c_str());
    EXPECT_STREQ(buffer, row.expected);
    EXPECT_EQ(count, std::strlen(row.expected));
    EXPECT_EQ(buffer[row.size], '#');  // nothing written past the buffer
  }
}

TEST_F(ContractProfile, MissingFileGivesTheDefault) {
  const std::string missing = PathInCurrentDirectory(kMissingName);
  delete_file(missing.c_str());
  char buffer[64];
  EXPECT_EQ(
      get_profile_string("Tockwise", "GPSComPort", "1", buffer, sizeof buffer, missing.c_str()),
      1u);
  EXPECT_STREQ(buffer, "1");
}

// The names of a section's lines as the logic takes them: the text before
// "=", blanks trimmed; comment lines left out.
std::vector<std::string> KeyNames(const char* list) {
  std::vector<std::string> names;
  for (const char* entry = list; *entry != '\0'; entry += std::strlen(entry) + 1) {
    std::string name(entry, std::strcspn(entry, "="));
    const std::size_t first = name.find_first_not_of(" \t");
    const std::size_t last = name.find_last_not_of(" \t");
    name = first == std::string::npos ? "" : name.substr(first, last - first + 1);
    if (!name.empty() && name[0] != ';') names.push_back(name);
  }
  return names;
}

TEST_F(ContractProfile, ListsEveryLineOfASection) {
  struct Row {
    const char* name;
    const char* section;
    std::vector<std::string> keys;
  } rows[] = {
      {"every key in order, the comment left out",
       "Tockwise",
       {"LogPath", "GPSComPort", "GPSBaudRate"}},
      {"a key given twice is listed twice", "Duplicates", {"twice", "twice"}},
      {"blanks around the names", "Blanks", {"spaced key", "tabbed"}},
      {"section name in another case", "mixedcase", {"KeyName"}},
      {"missing section", "NoSuchSection", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    char buffer[1024];
    std::memset(buffer, '#', sizeof buffer);
    const std::uint32_t count = get_profile_section(row.section, buffer, 1000, path_.c_str());
    EXPECT_EQ(KeyNames(buffer), row.keys);
    EXPECT_EQ(buffer[count], '\0');
    EXPECT_EQ(buffer[1000], '#');
  }
  char list[64];
  get_profile_section("Duplicates", list, sizeof list, path_.c_str());
  EXPECT_STREQ(list, "twice=first");
  EXPECT_STREQ(list + std::strlen(list) + 1, "twice=second");
}

TEST_F(ContractProfile, CutsASectionListToItsBuffer) {
  char buffer[32];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(get_profile_section("Tockwise", buffer, 16, path_.c_str()), 14u);
  EXPECT_EQ(buffer[14], '\0');
  EXPECT_EQ(buffer[15], '\0');
  EXPECT_EQ(buffer[16], '#');
  EXPECT_EQ(std::string(buffer), "LogPath=");
}

}  // namespace
