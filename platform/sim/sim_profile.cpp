// Profile (.ini) files read over the simulated file system, the way the real
// reader takes them: section and key names case-insensitive, blanks around
// names and values trimmed, one pair of quotation marks around a value
// removed, the first of two equal keys winning, a missing file, section or
// key giving the default text.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/files.h"

namespace {

// A bare file name is looked for in the Windows directory, not the current one.
constexpr char kWindowsDirectory[] = "C:\\Windows\\";

bool is_blank(char ch) {
  return std::isspace(static_cast<unsigned char>(ch)) != 0;
}

std::string trim(const std::string& text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && is_blank(text[first])) ++first;
  while (last > first && is_blank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

bool same_name(const std::string& a, const char* b) {
  const std::size_t length = std::strlen(b);
  if (a.size() != length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The whole file, or false when it cannot be opened.
bool read_profile(const char* path, std::string& text) {
  std::string full = path;
  if (full.find_first_of("\\/") == std::string::npos) full = kWindowsDirectory + full;
  const platform::Handle file = platform::create_file(
      full.c_str(), platform::kGenericRead, platform::kFileShareRead | platform::kFileShareWrite,
      platform::kOpenExisting, platform::kFileAttributeNormal);
  if (file == platform::kInvalidHandle) return false;
  char chunk[512];
  std::uint32_t got = 0;
  while (platform::read_file(file, chunk, sizeof chunk, got) && got > 0) text.append(chunk, got);
  platform::close_handle(file);
  return true;
}

std::string unquote(const std::string& value) {
  const bool quoted =
      value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0];
  return quoted ? value.substr(1, value.size() - 2) : value;
}

// The value of the first line "key = value" in the section; false when the
// section or the key is missing. As the real reader does: only the first
// section of a name counts (a later one of the same name is not read), a line
// that opens with "[" but has no "]" starts no section, and a line naming the
// key without "=" holds the key without a value, which gives the default.
bool find_value(const std::string& text, const char* section, const char* key, std::string& value) {
  bool inSection = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = trim(text.substr(start, end - start));
    start = end + 1;
    const std::size_t close = line.find(']');
    if (!line.empty() && line[0] == '[' && close != std::string::npos) {
      if (inSection) return false;  // the section ended without the key
      inSection = same_name(trim(line.substr(1, close - 1)), section);
      continue;
    }
    if (!inSection || line.empty() || line[0] == ';') continue;
    const std::size_t equals = line.find('=');
    if (!same_name(trim(line.substr(0, equals)), key)) continue;
    if (equals == std::string::npos) return false;
    value = unquote(trim(line.substr(equals + 1)));
    return true;
  }
  return false;
}

}  // namespace

namespace platform {

std::uint32_t get_profile_string(const char* section, const char* key, const char* defaultText,
                                 char* buffer, std::uint32_t size, const char* path) {
  if (size == 0) return 0;
  std::string text;
  std::string value;
  if (!read_profile(path, text) || !find_value(text, section, key, value)) {
    // The default text loses its trailing blanks.
    value = defaultText ? defaultText : "";
    while (!value.empty() && value.back() == ' ') value.pop_back();
  }
  const std::size_t copied = std::min<std::size_t>(value.size(), size - 1);
  std::memcpy(buffer, value.data(), copied);
  buffer[copied] = '\0';
  return static_cast<std::uint32_t>(copied);
}

}  // namespace platform
