#include "checker/line_collector.h"

bool CollectByte(LineCollector& collector, char byte) {
  if (byte == '$') {
    collector.collecting = true;
    collector.cut = false;
    collector.count = 0;
    return false;
  }
  if (!collector.collecting) return false;
  if (byte != '\n') {
    if (collector.count == kSentenceMax) {
      collector.cut = true;
    } else {
      collector.line[collector.count++] = byte;
    }
    return false;
  }
  collector.collecting = false;
  if (collector.cut) return false;
  while (collector.count > 0 && collector.line[collector.count - 1] == '\r') --collector.count;
  collector.line[collector.count] = '\0';
  return true;
}
