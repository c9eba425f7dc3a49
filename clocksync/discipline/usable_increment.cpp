#include "clocksync/discipline/usable_increment.h"

namespace discipline {

bool IncrementUsable(std::uint32_t increment) {
  for (const std::uint32_t usual : kUsualIncrements) {
    const std::uint64_t off = increment > usual ? increment - usual : usual - increment;
    if (off * 100 <= usual) return true;
  }
  return false;
}

}  // namespace discipline
