// Fuzzes the profile-file reading of the simulated platform, which parses
// the file's text itself. The first three bytes choose the buffer size (0 to
// 2048), the section, the key, the default text and whether the file is named
// by a full path or a bare name; the rest is the file. Whatever the file:
// nothing is written past the buffer, the value is cut to size - 1 characters
// and zero-terminated, a cut value is the start of the whole one, the whole
// value is the default or a piece of one line of the file, the file is not
// changed and no handle is left open.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/sim/sim.h"

namespace {

constexpr std::uint32_t kLargestSize = 2048;
constexpr std::size_t kCanary = 64;
constexpr unsigned char kFill = 0xA5;

const char* const kSections[] = {"Tockwise", "TOCKWISE", "", "Other"};
const char* const kKeys[] = {"GPSComPort", "GPSBaudRate", "GPSTSyncInterval", "LogPath", "",
                             "k",          "a b",         "[Tockwise]"};
const std::string kDefaults[] = {"", "1", "4800  ", std::string(300, 'd')};

unsigned char area[kLargestSize + kCanary];
char whole[4096];

void Require(bool condition) {
  if (!condition) std::abort();
}

std::string WithoutTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint32_t bufferSize = ((data[0] << 8) | data[1]) % (kLargestSize + 1);
  const char* section = kSections[(data[2] >> 3) & 3];
  const char* key = kKeys[data[2] & 7];
  const std::string& defaultText = kDefaults[(data[2] >> 5) & 3];
  const bool bareName = (data[2] & 0x80) != 0;
  const std::string file(reinterpret_cast<const char*>(data + 3), size - 3);

  sim::reset();
  const std::string stored = bareName ? "C:\\Windows\\Tockwise.ini" : "C:\\Tockwise\\Tockwise.ini";
  const char* path = bareName ? "Tockwise.ini" : "C:\\Tockwise\\Tockwise.ini";
  sim::write_whole_file(stored, file);

  std::memset(area, kFill, sizeof area);
  const std::uint32_t count = platform::get_profile_string(
      section, key, defaultText.c_str(), reinterpret_cast<char*>(area), bufferSize, path);
  for (std::size_t i = bufferSize; i < bufferSize + kCanary; ++i) Require(area[i] == kFill);
  if (bufferSize == 0) {
    Require(count == 0);
    Require(area[0] == kFill);
    return 0;
  }
  Require(count <= bufferSize - 1);
  Require(area[count] == '\0');

  const std::uint32_t wholeCount =
      platform::get_profile_string(section, key, defaultText.c_str(), whole, sizeof whole, path);
  Require(wholeCount < sizeof whole - 1);
  Require(count == std::min(wholeCount, bufferSize - 1));
  Require(std::memcmp(area, whole, count) == 0);

  const std::string value(whole, wholeCount);
  const bool isDefault = value == WithoutTrailingBlanks(defaultText);
  Require(isDefault ||
          std::search(file.begin(), file.end(), value.begin(), value.end()) != file.end());
  Require(value.find('\n') == std::string::npos);
  // Without a section header or an "=" no key is found.
  if (file.find('[') == std::string::npos || file.find('=') == std::string::npos) {
    Require(isDefault);
  }
  Require(sim::read_whole_file(stored) == file);
  Require(sim::open_handle_count() == 0);
  return 0;
}
