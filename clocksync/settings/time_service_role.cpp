#include "clocksync/settings/time_service_role.h"

#include <strings.h>

#include <cstdint>
#include <cstring>

#include "platform/registry.h"

namespace {

constexpr char kParameters[] = "SYSTEM\\CurrentControlSet\\Services\\W32Time\\Parameters";
constexpr char kProviders[] = "SYSTEM\\CurrentControlSet\\Services\\W32Time\\TimeProviders";
constexpr char kPolicyParameters[] = "SOFTWARE\\Policies\\Microsoft\\W32Time\\Parameters";
constexpr char kPolicyProviders[] = "SOFTWARE\\Policies\\Microsoft\\W32Time\\TimeProviders";
constexpr char kNtpServer[] = "NtpServer";
constexpr std::uint32_t kNameSize = 256;
constexpr std::uint32_t kTypeSize = 32;
constexpr std::uint32_t kMaxProviders = 64;

bool SameName(const char* a, const char* b) {
  return strcasecmp(a, b) == 0;
}

// A REG_DWORD under HKLM\key\subkey; false when it is not there.
bool ReadDword(const char* key, const char* subkey, const char* name, std::uint32_t& value) {
  platform::Handle opened = platform::kNullHandle;
  if (platform::reg_open_key(platform::kHkeyLocalMachine, key, 0, platform::kKeyQueryValue,
                             opened) != platform::kErrorSuccess) {
    return false;
  }
  std::uint32_t size = sizeof value;
  const long result =
      platform::reg_get_value(opened, subkey, name, platform::kRrfRtRegDword, &value, size);
  platform::reg_close_key(opened);
  return result == platform::kErrorSuccess;
}

bool ReadType(const char* key, char (&type)[kTypeSize]) {
  platform::Handle opened = platform::kNullHandle;
  if (platform::reg_open_key(platform::kHkeyLocalMachine, key, 0, platform::kKeyQueryValue,
                             opened) != platform::kErrorSuccess) {
    return false;
  }
  std::uint32_t size = sizeof type;
  const long result =
      platform::reg_get_value(opened, nullptr, "Type", platform::kRrfRtRegSz, type, size);
  platform::reg_close_key(opened);
  return result == platform::kErrorSuccess;
}

// A provider's Enabled value: the policy's where it sets one.
bool ProviderEnabled(const char* provider) {
  std::uint32_t enabled = 0;
  if (ReadDword(kPolicyProviders, provider, "Enabled", enabled)) return enabled != 0;
  return ReadDword(kProviders, provider, "Enabled", enabled) && enabled != 0;
}

bool IsInputProvider(const char* provider) {
  std::uint32_t input = 0;
  return ReadDword(kProviders, provider, "InputProvider", input) && input != 0;
}

bool TypeIsNoSync() {
  char type[kTypeSize] = {};
  if (!ReadType(kPolicyParameters, type) && !ReadType(kParameters, type)) return false;
  return SameName(type, "NoSync");
}

// Walks the providers' key; false when it cannot be opened.
bool ReadProviders(TimeServiceConfig& config) {
  platform::Handle opened = platform::kNullHandle;
  if (platform::reg_open_key(platform::kHkeyLocalMachine, kProviders, 0, platform::kKeyEnumerate,
                             opened) != platform::kErrorSuccess) {
    return false;
  }
  char name[kNameSize];
  for (std::uint32_t i = 0; i < kMaxProviders; ++i) {
    std::uint32_t size = sizeof name;
    const long result = platform::reg_enum_key(opened, i, name, size);
    if (result == platform::kErrorNoMoreItems) break;
    if (result != platform::kErrorSuccess) continue;
    if (!ProviderEnabled(name)) continue;
    if (SameName(name, kNtpServer)) config.ntpServer = true;
    if (IsInputProvider(name)) config.inputProvider = true;
  }
  platform::reg_close_key(opened);
  return true;
}

}  // namespace

TimeServiceRole ClassifyTimeService(platform::TimeServiceState state,
                                    const TimeServiceConfig& config) {
  switch (state) {
    case platform::TimeServiceState::kNotInstalled:
      return TimeServiceRole::kNotInstalled;
    case platform::TimeServiceState::kStopped:
      return TimeServiceRole::kStopped;
    case platform::TimeServiceState::kUnknown:
      return TimeServiceRole::kUnknown;
    case platform::TimeServiceState::kRunning:
      break;
  }
  if (!config.read || (config.inputProvider && !config.noSync)) return TimeServiceRole::kSetsClock;
  return config.ntpServer ? TimeServiceRole::kServesOnly : TimeServiceRole::kIdle;
}

TimeServiceConfig ReadTimeServiceConfig() {
  TimeServiceConfig config;
  config.read = ReadProviders(config);
  config.noSync = TypeIsNoSync();
  return config;
}

TimeServiceRole LookAtTimeService() {
  const platform::TimeServiceState state = platform::time_service_state();
  if (state != platform::TimeServiceState::kRunning) {
    return ClassifyTimeService(state, TimeServiceConfig{});
  }
  return ClassifyTimeService(state, ReadTimeServiceConfig());
}
