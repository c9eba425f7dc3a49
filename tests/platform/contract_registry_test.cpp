// What the logic relies on from RegGetValueA as LookUpInstallPath calls it
// (RRF_RT_REG_SZ, no RRF_NOEXPAND, a buffer of 512 bytes), on both faces.
// A REG_EXPAND_SZ value is not refused: its environment variables are
// expanded and it is returned as a REG_SZ would be.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include "platform/registry.h"
#include "tests/platform/registry_fixture.h"

namespace {

using namespace platform;

constexpr char kKey[] = "SOFTWARE\\MarlwickContract";
constexpr char kSubkey[] = "Tockwise";
constexpr char kKeyPath[] = "SOFTWARE\\MarlwickContract\\Tockwise";
constexpr std::uint32_t kBufferSize = 512;

struct Read {
  long result;
  std::string text;
  std::uint32_t size;
};

Read ReadValue(const char* name) {
  Handle key = kNullHandle;
  const long opened = reg_open_key(kHkeyLocalMachine, kKey, 0, kKeyQueryValue, key);
  if (opened != kErrorSuccess) return Read{opened, "<no key>", 0};
  char buffer[kBufferSize];
  std::memset(buffer, 0x55, sizeof buffer);
  std::uint32_t size = sizeof buffer;
  const long result = reg_get_value(key, kSubkey, name, kRrfRtRegSz, buffer, size);
  reg_close_key(key);
  if (result != kErrorSuccess) return Read{result, "", size};
  return Read{result, std::string(buffer, strnlen(buffer, sizeof buffer)), size};
}

TEST(ContractRegistry, ReadsAStringAsLookUpInstallPathDoes) {
  fixture::SetEnvironment("TOCKWISE_CONTRACT_DIR", "D:\\Apps");
  fixture::SetEnvironment("TOCKWISE_CONTRACT_LONG", std::string(600, 'L'));
  struct Row {
    const char* name;
    void (*arrange)();
    long result;
    const char* text;
  } rows[] = {
      {"REG_SZ", [] { fixture::SetString(kKeyPath, "Sz", "C:\\Program Files\\Tockwise\\"); },
       kErrorSuccess, "C:\\Program Files\\Tockwise\\"},
      {"REG_SZ keeps a variable as written",
       [] { fixture::SetString(kKeyPath, "Sz", "%TOCKWISE_CONTRACT_DIR%\\Tockwise\\"); },
       kErrorSuccess, "%TOCKWISE_CONTRACT_DIR%\\Tockwise\\"},
      {"REG_EXPAND_SZ is expanded",
       [] { fixture::SetExpandString(kKeyPath, "Sz", "%TOCKWISE_CONTRACT_DIR%\\Tockwise\\"); },
       kErrorSuccess, "D:\\Apps\\Tockwise\\"},
      {"REG_EXPAND_SZ without variables",
       [] { fixture::SetExpandString(kKeyPath, "Sz", "C:\\T\\"); }, kErrorSuccess, "C:\\T\\"},
      {"REG_EXPAND_SZ keeps an unknown variable",
       [] { fixture::SetExpandString(kKeyPath, "Sz", "%TOCKWISE_CONTRACT_NONE%\\T\\"); },
       kErrorSuccess, "%TOCKWISE_CONTRACT_NONE%\\T\\"},
      {"REG_EXPAND_SZ too long once expanded",
       [] { fixture::SetExpandString(kKeyPath, "Sz", "C:\\%TOCKWISE_CONTRACT_LONG%\\"); },
       kErrorMoreData, ""},
      {"REG_DWORD", [] { fixture::SetDword(kKeyPath, "Sz", 0x5c3a44); }, kErrorUnsupportedType, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.arrange();
    const Read read = ReadValue("Sz");
    EXPECT_EQ(read.result, row.result);
    if (row.result != kErrorSuccess) continue;
    EXPECT_EQ(read.text, row.text);
    EXPECT_EQ(read.size, read.text.size() + 1);  // the zero counted
  }
}

// The Windows Time service's configuration is read as DWORDs under keys
// found by enumerating their parent.
TEST(ContractRegistry, ReadsADwordAndListsSubkeys) {
  const std::string parent = "SOFTWARE\\MarlwickContract\\Providers";
  fixture::SetDword(parent + "\\First", "Enabled", 1);
  fixture::SetDword(parent + "\\Second", "Enabled", 0);
  fixture::SetString(parent + "\\Second", "Text", "1");
  Handle key = kNullHandle;
  ASSERT_EQ(reg_open_key(kHkeyLocalMachine, parent.c_str(), 0, kKeyQueryValue | kKeyEnumerate, key),
            kErrorSuccess);
  std::set<std::string> names;
  char name[64];
  std::uint32_t size = sizeof name;
  for (std::uint32_t i = 0; reg_enum_key(key, i, name, size) == kErrorSuccess; ++i) {
    EXPECT_EQ(size, std::strlen(name));
    std::string lowered(name);
    for (char& ch : lowered) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    names.insert(lowered);
    size = sizeof name;
  }
  EXPECT_EQ(names, (std::set<std::string>{"first", "second"}));  // any case
  size = 3;
  EXPECT_EQ(reg_enum_key(key, 0, name, size), kErrorMoreData);
  std::uint32_t value = 7;
  size = sizeof value;
  EXPECT_EQ(reg_get_value(key, "First", "Enabled", kRrfRtRegDword, &value, size), kErrorSuccess);
  EXPECT_EQ(value, 1u);
  size = sizeof value;
  EXPECT_EQ(reg_get_value(key, "Second", "Text", kRrfRtRegDword, &value, size),
            kErrorUnsupportedType);
  size = sizeof value;
  EXPECT_EQ(reg_get_value(key, "Second", "Missing", kRrfRtRegDword, &value, size),
            kErrorFileNotFound);
  reg_close_key(key);
}

}  // namespace
