// Where the next row of a statistics file goes: after its last whole line.
#pragma once

#include <cstdint>

#include "platform/types.h"

// Bytes of the tail looked at: several rows.
constexpr std::uint32_t kStatsTailSize = 1024;

struct Place {
  std::uint64_t end;  // after the last whole line: a row cut short is cut off
  bool moveAside;     // no line end in the tail: not a file of ours, keep it
};

// A row cut short (the power failed while it was written) ends without its
// line feed; the next row must not be glued to it, so the file is cut back
// to its last whole line. All rows are shorter than the tail looked at.
bool FindPlace(platform::Handle file, Place& place);
