#include "checker/settings/ini_sample.h"

#include <cstdint>
#include <cstring>

#include "platform/files.h"

bool MakeIniFromSample(const char* path) {
  const platform::Handle file = platform::create_file(
      path, platform::kGenericWrite, 0, platform::kCreateAlways, platform::kFileAttributeNormal);
  if (file == platform::kInvalidHandle) return false;
  const auto length = static_cast<std::uint32_t>(std::strlen(kIniSample));
  std::uint32_t written = 0;
  const bool whole = platform::write_file(file, kIniSample, length, written) && written == length;
  platform::close_handle(file);
  return whole;
}
