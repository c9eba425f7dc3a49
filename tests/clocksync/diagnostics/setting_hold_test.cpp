// The rule of settings that do not hold: corrections no drift explains, of
// one sign, three times in a row; the same for Tockwise's line and for the
// statistics report.
#include "clocksync/diagnostics/setting_hold.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Setting {
  std::int64_t sinceMs;  // after the setting before
  double correctionMs;
};

constexpr std::int64_t kHourMs = 3600000;

TEST(SettingHold, NamedAtTheThirdCorrectionInARowThatNoDriftExplains) {
  const struct Row {
    const char* name;
    std::vector<Setting> settings;  // the first is a run's first: it has none before it
    int namedAt;                    // the index of the setting that names it; -1: none
  } rows[] = {
      {"set back 700 ms each second", {{0, 3}, {1000, -700}, {1000, -699}, {1000, -701}}, 3},
      {"the first setting of a run counts for nothing",
       {{0, -5000}, {1000, -700}, {1000, -700}, {1000, -700}},
       3},
      {"a jittery receiver each second: the signs alternate",
       {{0, 0}, {1000, 60}, {1000, -60}, {1000, 60}, {1000, -60}, {1000, 60}},
       -1},
      {"within the scatter each second", {{0, 0}, {1000, 50}, {1000, 50}, {1000, 50}}, -1},
      // 500 ppm over an hour is 1800 ms, and 50 ms of scatter beside it.
      {"a fast drift at an hour", {{0, 0}, {kHourMs, 1840}, {kHourMs, 1845}, {kHourMs, 1849}}, -1},
      {"beyond it at an hour", {{0, 0}, {kHourMs, 1860}, {kHourMs, 1860}, {kHourMs, 1860}}, 3},
      {"a step by hand once, then drift",
       {{0, 0}, {kHourMs, 5000}, {kHourMs, 40}, {kHourMs, 40}, {kHourMs, 40}},
       -1},
      {"two, a setting that holds, then three",
       {{0, 0}, {1000, -700}, {1000, -700}, {1000, 10}, {1000, -700}, {1000, -700}, {1000, -700}},
       6},
      {"named once for a run of them",
       {{0, 0}, {1000, 700}, {1000, 700}, {1000, 700}, {1000, 700}},
       3},
      {"a value set back (a date put right) counts as no time between",
       {{0, 0}, {-86400000, 60}, {-86400000, 60}, {-86400000, 60}},
       3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SettingHold hold;
    StartSettingHold(hold);
    std::int64_t valueMs = 0;  // any one scale: the first has none before it
    int namedAt = -1;
    for (std::size_t i = 0; i < row.settings.size(); ++i) {
      valueMs += row.settings[i].sinceMs;
      if (NoteSettingHold(hold, valueMs, row.settings[i].correctionMs)) {
        EXPECT_EQ(namedAt, -1) << "named again at " << i;
        namedAt = static_cast<int>(i);
      }
    }
    EXPECT_EQ(namedAt, row.namedAt);
  }
}

}  // namespace
