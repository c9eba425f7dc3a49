// Windows: finding a top-level window.
#pragma once

#include "platform/types.h"

namespace platform {

// FindWindowA: a top-level window with this class (any when null) and this
// title (any when null); kNullHandle when there is none.
Handle find_window(const char* className, const char* windowName);

}  // namespace platform
