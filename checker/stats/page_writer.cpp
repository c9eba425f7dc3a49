#include "checker/stats/page_writer.h"

#include <cstdarg>
#include <cstdio>

#include "platform/files.h"

void StartPage(PageWriter& page) {
  page.used = 0;
  page.overflow = false;
  page.text[0] = '\0';
}

void Append(PageWriter& page, const char* format, ...) {
  if (page.overflow) return;
  const std::size_t room = kPageBytes - page.used;
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(page.text + page.used, room, format, arguments);
  va_end(arguments);
  if (length < 0 || static_cast<std::size_t>(length) >= room) {
    page.overflow = true;
    return;
  }
  page.used += static_cast<std::size_t>(length);
}

void AppendEscaped(PageWriter& page, const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '&') {
      Append(page, "&amp;");
    } else if (*p == '<') {
      Append(page, "&lt;");
    } else if (*p == '>') {
      Append(page, "&gt;");
    } else {
      Append(page, "%c", *p);
    }
  }
}

bool WritePage(const PageWriter& page, const char* path) {
  if (page.overflow) return false;
  const platform::Handle file = platform::create_file(
      path, platform::kGenericWrite, 0, platform::kCreateAlways, platform::kFileAttributeNormal);
  if (file == platform::kInvalidHandle) return false;
  std::uint32_t written = 0;
  const bool ok =
      platform::write_file(file, page.text, static_cast<std::uint32_t>(page.used), written) &&
      written == page.used;
  platform::close_handle(file);
  return ok;
}
