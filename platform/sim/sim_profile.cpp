// Profile (.ini) files read and written over the simulated file system, the
// way the real reader takes them: section and key names case-insensitive,
// blanks around names and values trimmed, one pair of quotation marks around
// a value removed, the first of two equal keys winning, a missing file,
// section or key giving the default text. A section is listed line by line,
// comments included; a write changes the first line naming its key and keeps
// every other line as it was.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/settings_file.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"

namespace {

std::vector<std::string> keysAsked;
int writesLeft = -1;  // -1: no failure planned
std::uint32_t writeError = 0;

void reset_profile() {
  keysAsked.clear();
  writesLeft = -1;
}

const sim::ResetHook profileReset(reset_profile);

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

std::string full_path(const char* path) {
  std::string full = path;
  if (full.find_first_of("\\/") == std::string::npos) full = kWindowsDirectory + full;
  return full;
}

// The whole file, or false when it cannot be opened.
bool read_profile(const char* path, std::string& text) {
  const std::string full = full_path(path);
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

// One line of the file: where its bytes are (without the line feed) and its
// text trimmed.
struct Line {
  std::size_t start;
  std::size_t end;
  std::string text;
};

std::vector<Line> split_lines(const std::string& text) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(Line{start, end, trim(text.substr(start, end - start))});
    start = end + 1;
  }
  return lines;
}

bool is_header(const std::string& line) {
  return !line.empty() && line[0] == '[' && line.find(']') != std::string::npos;
}

// The lines of the first section of this name, after its header: [first, last).
bool section_range(const std::vector<Line>& lines, const char* section, std::size_t& first,
                   std::size_t& last) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i].text;
    if (!is_header(line) || !same_name(trim(line.substr(1, line.find(']') - 1)), section)) continue;
    first = i + 1;
    last = first;
    while (last < lines.size() && !is_header(lines[last].text)) ++last;
    return true;
  }
  return false;
}

bool is_comment(const std::string& line) {
  return !line.empty() && line[0] == ';';
}

// "name = value" listed as "name=value"; a comment or a line without "="
// as it stands.
std::string section_entry(const std::string& line) {
  const std::size_t equals = line.find('=');
  if (is_comment(line) || equals == std::string::npos) return line;
  return trim(line.substr(0, equals)) + "=" + trim(line.substr(equals + 1));
}

// The file's text with the key set: its first line in the section replaced,
// or a line added after the section's last one, or the section added.
std::string with_key(const std::string& text, const char* section, const char* key,
                     const char* value) {
  const std::string newline =
      text.find("\r\n") != std::string::npos || text.empty() ? "\r\n" : "\n";
  const std::string entry = std::string(key) + "=" + value;
  const std::vector<Line> lines = split_lines(text);
  std::size_t first = 0;
  std::size_t last = 0;
  if (!section_range(lines, section, first, last)) {
    const bool ended = text.empty() || text.back() == '\n';
    return text + (ended ? "" : newline) + "[" + section + "]" + newline + entry + newline;
  }
  std::size_t after = first - 1;  // the header, or the last line that is not blank
  for (std::size_t i = first; i < last; ++i) {
    const std::string& line = lines[i].text;
    if (!line.empty()) after = i;
    if (line.empty() || is_comment(line)) continue;
    if (!same_name(trim(line.substr(0, line.find('='))), key)) continue;
    const bool cr = lines[i].end > lines[i].start && text[lines[i].end - 1] == '\r';
    return text.substr(0, lines[i].start) + entry + (cr ? "\r" : "") + text.substr(lines[i].end);
  }
  const std::size_t at = lines[after].end;
  if (at == text.size()) return text + newline + entry + newline;
  return text.substr(0, at + 1) + entry + newline + text.substr(at + 1);
}

}  // namespace

namespace platform {

std::uint32_t get_profile_section(const char* section, char* buffer, std::uint32_t size,
                                  const char* path) {
  if (size < 2) return 0;
  std::string text;
  std::string list;
  std::size_t first = 0;
  std::size_t last = 0;
  if (read_profile(path, text)) {
    const std::vector<Line> lines = split_lines(text);
    if (section_range(lines, section, first, last)) {
      for (std::size_t i = first; i < last; ++i) {
        if (!lines[i].text.empty()) list += section_entry(lines[i].text) + '\0';
      }
    }
  }
  if (list.size() + 1 > size) {
    std::memcpy(buffer, list.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
  }
  std::memcpy(buffer, list.data(), list.size());
  buffer[list.size()] = '\0';
  if (list.empty() && size > 1) buffer[1] = '\0';
  return static_cast<std::uint32_t>(list.empty() ? 0 : list.size());
}

bool write_profile_string(const char* section, const char* key, const char* value,
                          const char* path) {
  if (writesLeft == 0) {
    sim::internal::set_last_error(writeError);
    return false;
  }
  std::string text;
  read_profile(path, text);
  const std::string changed = with_key(text, section, key, value);
  const std::string full = full_path(path);
  const Handle file =
      create_file(full.c_str(), kGenericWrite, 0, kCreateAlways, kFileAttributeNormal);
  if (file == kInvalidHandle) return false;  // the error is create_file's
  std::uint32_t written = 0;
  const bool ok =
      write_file(file, changed.data(), static_cast<std::uint32_t>(changed.size()), written);
  close_handle(file);
  if (ok && writesLeft > 0) --writesLeft;
  return ok && written == changed.size();
}

std::uint32_t get_profile_string(const char* section, const char* key, const char* defaultText,
                                 char* buffer, std::uint32_t size, const char* path) {
  if (key != nullptr && std::find(keysAsked.begin(), keysAsked.end(), key) == keysAsked.end()) {
    keysAsked.emplace_back(key);
  }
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

namespace sim {

const std::vector<std::string>& profile_keys_asked() {
  return keysAsked;
}

void fail_profile_writes_after(int successes, std::uint32_t error) {
  writesLeft = successes;
  writeError = error;
}

}  // namespace sim
