#include "checker/settings/fix_qualities.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "clocksync/diagnostics/advised_fix.h"

namespace {

constexpr char kGps[] = "1";
constexpr char kSbas[] = "2";

struct FixList {
  int count;
  char qualities[kFixSlots][kFixSize];
};

bool Holds(const FixList& list, const char* quality) {
  for (int i = 0; i < list.count; ++i) {
    if (std::strcmp(list.qualities[i], quality) == 0) return true;
  }
  return false;
}

void Add(FixList& list, const char* quality) {
  if (list.count == kFixSlots || Holds(list, quality)) return;
  std::snprintf(list.qualities[list.count++], kFixSize, "%s", quality);
}

bool Seen(const Tally& tally, unsigned mask, const char* quality) {
  for (int i = 0; i < tally.ggaTalkerCount; ++i) {
    if (!((mask >> i) & 1u)) continue;
    for (int f = 0; f < tally.ggaTalkers[i].fixCount; ++f) {
      if (std::strcmp(tally.ggaTalkers[i].fixes[f], quality) == 0) return true;
    }
  }
  return false;
}

// The advisable qualities seen ("1" to "5", the whole field).
void AddSeen(const Tally& tally, unsigned mask, FixList& list) {
  for (int i = 0; i < tally.ggaTalkerCount; ++i) {
    if (!((mask >> i) & 1u)) continue;
    for (int f = 0; f < tally.ggaTalkers[i].fixCount; ++f) {
      const char* quality = tally.ggaTalkers[i].fixes[f];
      if (FixQualityAdvisable(quality)) Add(list, quality);
    }
  }
}

// By value; "01" after "1".
void SortRising(FixList& list) {
  for (int i = 1; i < list.count; ++i) {
    for (int j = i; j > 0; --j) {
      const char* a = list.qualities[j - 1];
      const char* b = list.qualities[j];
      const int byValue = std::atoi(a) - std::atoi(b);
      if (byValue < 0 || (byValue == 0 && std::strlen(a) <= std::strlen(b))) break;
      char kept[kFixSize];
      std::memcpy(kept, a, kFixSize);
      std::memcpy(list.qualities[j - 1], b, kFixSize);
      std::memcpy(list.qualities[j], kept, kFixSize);
    }
  }
}

}  // namespace

void SuggestFixQualities(const Tally& tally, unsigned mask, const ReceiverSettings& inForce,
                         char* text, std::size_t size) {
  FixList list{};
  AddSeen(tally, mask, list);
  if (Seen(tally, mask, kSbas)) Add(list, kGps);
  for (int i = 0; i < inForce.fixCount; ++i) Add(list, inForce.fixQualities[i]);
  SortRising(list);
  text[0] = '\0';
  for (int i = 0; i < list.count; ++i) {
    const std::size_t used = std::strlen(text);
    std::snprintf(text + used, size - used, "%s%s", used > 0 ? "," : "", list.qualities[i]);
  }
}
