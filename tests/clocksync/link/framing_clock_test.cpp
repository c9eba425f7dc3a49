// The framing against a clock that moves on every look at it, as the tick
// count may between any two reads of it: wherever a pause or the budget
// ends in the bytes before a sentence, no line starts without its "$" and
// the sentence is handed on whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "clocksync/link/framing.h"
#include "tests/clocksync/test_support.h"

namespace {

// Noise queued at once, a quiet read (50 ms), then a GGA whose bytes arrive
// as fast as they are read. Every look at the tick count moves it on by 1 ms.
struct TickingSource {
  std::string noise;
  std::string sentence;
  std::size_t next = 0;
  bool quietReadDone = false;
  std::uint32_t tick = 0;
  std::vector<std::string> handed;

  static ByteRead ReadByte(void* self, char& byte) {
    TickingSource& s = *static_cast<TickingSource*>(self);
    if (s.next == s.noise.size() && !s.quietReadDone) {
      s.quietReadDone = true;
      s.tick += 50;
      return ByteRead::kNone;
    }
    if (s.next == s.noise.size() + s.sentence.size()) {
      s.tick += 50;
      return ByteRead::kNone;
    }
    byte = s.next < s.noise.size() ? s.noise[s.next] : s.sentence[s.next - s.noise.size()];
    ++s.next;
    return ByteRead::kByte;
  }
  static bool Waiting(void* self, std::uint32_t& count) {
    const TickingSource& s = *static_cast<TickingSource*>(self);
    const std::size_t arrived =
        s.quietReadDone ? s.noise.size() + s.sentence.size() : s.noise.size();
    count = static_cast<std::uint32_t>(arrived - s.next);
    return true;
  }
  static std::uint32_t Ticks(void* self) { return static_cast<TickingSource*>(self)->tick++; }
  static void Collect(void* self, const char* text) {
    static_cast<TickingSource*>(self)->handed.push_back(text);
  }
  bool AllRead() const { return next == noise.size() + sentence.size(); }
};

TEST(FramingAgainstAMovingClock, NoLineStartsWithoutItsDollar) {
  const std::string gga = test::WithChecksum("GPGGA,1");
  struct Row {
    const char* name;
    bool pausing;                // the first call is a pause, else a read within the budget
    std::uint32_t longestNoise;  // noise lengths 0 to this are tried
    std::uint32_t shortestPause, longestPause;
  } rows[] = {
      {"the pause ends in the noise", true, 80, 100, 104},
      // The budget runs out at the quiet read for some lengths, so that the
      // read after it would take the "$".
      {"the budget ends in the noise", false, 1600, 100, 100},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    int budgetEndsRightBeforeDollar = 0;
    std::vector<std::string> wrong;  // what went wrong, by noise length and pause
    for (std::uint32_t pauseMs = row.shortestPause; pauseMs <= row.longestPause; ++pauseMs) {
      for (std::uint32_t length = 0; length <= row.longestNoise; ++length) {
        TickingSource source;
        source.noise = std::string(length, 'x');
        source.sentence = "$" + gga + "\r\n";
        const ByteSource bytes{&source, TickingSource::ReadByte, TickingSource::Waiting,
                               TickingSource::Ticks, TickingSource::Collect};
        ArrivalRecord arrivals;
        ResetArrivals(arrivals);
        ASSERT_TRUE(row.pausing ? FrameDuringPause(bytes, arrivals, pauseMs)
                                : FrameSentences(bytes, arrivals));
        if (!row.pausing && source.quietReadDone && source.next <= length + 1) {
          ++budgetEndsRightBeforeDollar;
        }
        // A line the budget runs out in after its "$" is dropped, as ever.
        const bool cut = !row.pausing && source.next >= length + 2 && !source.AllRead();
        const std::vector<std::string> expected =
            cut ? std::vector<std::string>{} : std::vector<std::string>{gga};
        for (int call = 0; call < 3 && !source.AllRead(); ++call) {
          ASSERT_TRUE(FrameSentences(bytes, arrivals));
        }
        if (source.handed != expected) {
          wrong.push_back("noise " + std::to_string(length) + ", pause " + std::to_string(pauseMs) +
                          ": " + std::to_string(source.handed.size()) + " handed on" +
                          (source.handed.empty() ? "" : ", " + source.handed[0]));
        }
      }
    }
    EXPECT_EQ(wrong, std::vector<std::string>{});
    // The lengths tried do reach the edge they are meant to.
    if (!row.pausing) {
      EXPECT_GT(budgetEndsRightBeforeDollar, 0);
    }
  }
}

}  // namespace
