// What the steering's refusal before Windows 8 relies on: a version that
// names a Windows the programs run on (Windows 7, 6.1, or later).
#include <gtest/gtest.h>

#include "platform/windows_version.h"

namespace {

TEST(ContractWindowsVersion, NamesAWindowsOfSevenOrLater) {
  const platform::WindowsVersion v = platform::windows_version();
  EXPECT_TRUE(v.major > 6 || (v.major == 6 && v.minor >= 1)) << v.major << "." << v.minor;
  EXPECT_LE(v.major, 10u);
  EXPECT_GT(v.build, 0u);
}

}  // namespace
