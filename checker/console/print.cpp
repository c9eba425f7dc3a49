#include "checker/console/print.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/console.h"

void Print(const char* format, ...) {
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  if (length < 0) return;
  platform::write_stdout(text, static_cast<std::uint32_t>(std::strlen(text)));
}
