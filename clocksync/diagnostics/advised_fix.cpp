#include "clocksync/diagnostics/advised_fix.h"

bool FixQualityAdvisable(const char* quality) {
  return quality[0] >= '1' && quality[0] <= '5' && quality[1] == '\0';
}
