// An in-memory registry: keys with REG_SZ, REG_EXPAND_SZ and REG_DWORD
// values, opened and read as the real one does, type restrictions included.
// Read as a REG_SZ, a REG_EXPAND_SZ value comes back with its environment
// variables expanded, unless RRF_NOEXPAND is given.
#include "platform/sim/sim_registry.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>

#include "platform/files.h"
#include "platform/registry.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"

namespace {

using sim::internal::HandleKind;

constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;
constexpr std::uint32_t kRegDword = 4;
constexpr std::uint32_t kRrfRtRegExpandSz = 0x4u;
constexpr std::uint32_t kRrfRtRegDword = 0x10u;
constexpr std::uint32_t kRrfNoExpand = 0x10000000u;
constexpr char kLocalMachine[] = "hkey_local_machine";

struct Value {
  std::uint32_t type;
  std::string bytes;  // a string's bytes include its terminating zero
};

struct Registry {
  std::map<std::string, std::map<std::string, Value>> keys;
  std::map<int, std::string> open;                 // object -> key path
  std::map<std::string, std::string> environment;  // lower-case name -> value
  int nextObject = 1;
  int badCloses = 0;
};

Registry& registry() {
  static Registry state;
  return state;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return text;
}

void create_key(const std::string& path) {
  const std::string key = lower(path);
  for (std::size_t cut = key.find('\\'); cut != std::string::npos; cut = key.find('\\', cut + 1)) {
    registry().keys[key.substr(0, cut)];
  }
  registry().keys[key];
}

// The path of a root or open key, and of its subkey when one is given.
bool key_path(platform::Handle key, const char* subkey, std::string& path) {
  int object = 0;
  if (key == platform::kHkeyLocalMachine) {
    path = kLocalMachine;
  } else if (sim::internal::find_handle(key, HandleKind::kRegistry, object)) {
    path = registry().open.at(object);
  } else {
    return false;
  }
  if (subkey && *subkey) path += "\\" + lower(subkey);
  return true;
}

std::uint32_t type_mask(std::uint32_t type) {
  switch (type) {
    case kRegSz:
      return platform::kRrfRtRegSz;
    case kRegExpandSz:
      return kRrfRtRegExpandSz;
    case kRegDword:
      return kRrfRtRegDword;
    default:
      return 0;
  }
}

// As ExpandEnvironmentStrings: %NAME% of a defined variable (any case) is
// replaced by its value; anything else stays as written, and the "%" that
// ends an unknown name may begin the next one.
std::string expand(const std::string& text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('%', at);
    const std::size_t close = open == std::string::npos ? open : text.find('%', open + 1);
    if (close == std::string::npos) return out + text.substr(at);
    out += text.substr(at, open - at);
    auto found = registry().environment.find(lower(text.substr(open + 1, close - open - 1)));
    if (found == registry().environment.end()) {
      out += text.substr(open, close - open);
      at = close;
    } else {
      out += found->second;
      at = close + 1;
    }
  }
  return out;
}

// The bytes a read gives and the type it counts as.
Value as_read(const Value& stored, std::uint32_t flags) {
  if (stored.type != kRegExpandSz || (flags & kRrfNoExpand)) return stored;
  return Value{kRegSz, expand(stored.bytes.substr(0, stored.bytes.size() - 1)) + '\0'};
}

bool close_key(int object) {
  return registry().open.erase(object) == 1;
}

void reset_registry() {
  registry() = Registry{};
  sim::internal::register_closer(HandleKind::kRegistry, close_key);
}

const sim::ResetHook registryReset(reset_registry);

}  // namespace

namespace sim {

void set_registry_string(const std::string& key, const std::string& name, const std::string& text) {
  create_key(key);
  registry().keys[lower(key)][lower(name)] = Value{kRegSz, text + '\0'};
}

void set_registry_expand_string(const std::string& key, const std::string& name,
                                const std::string& text) {
  create_key(key);
  registry().keys[lower(key)][lower(name)] = Value{kRegExpandSz, text + '\0'};
}

void set_environment_variable(const std::string& name, const std::string& value) {
  registry().environment[lower(name)] = value;
}

void set_registry_dword(const std::string& key, const std::string& name, std::uint32_t value) {
  create_key(key);
  std::string bytes(sizeof value, '\0');
  std::memcpy(&bytes[0], &value, sizeof value);
  registry().keys[lower(key)][lower(name)] = Value{kRegDword, bytes};
}

void create_registry_key(const std::string& key) {
  create_key(key);
}

int open_registry_keys() {
  return static_cast<int>(registry().open.size());
}

int bad_registry_closes() {
  return registry().badCloses;
}

}  // namespace sim

namespace platform {

long reg_open_key(Handle root, const char* subkey, std::uint32_t /*options*/,
                  std::uint32_t /*access*/, Handle& key) {
  key = kNullHandle;
  std::string path;
  if (!key_path(root, subkey, path)) return kErrorInvalidHandle;
  if (registry().keys.count(path) == 0) return kErrorFileNotFound;
  const int object = registry().nextObject++;
  registry().open[object] = path;
  key = sim::internal::new_handle(HandleKind::kRegistry, object);
  return kErrorSuccess;
}

long reg_get_value(Handle key, const char* subkey, const char* value, std::uint32_t flags,
                   void* data, std::uint32_t& size) {
  std::string path;
  if (!key_path(key, subkey, path)) return kErrorInvalidHandle;
  auto found = registry().keys.find(path);
  if (found == registry().keys.end()) return kErrorFileNotFound;
  auto entry = found->second.find(lower(value ? value : ""));
  if (entry == found->second.end()) return kErrorFileNotFound;
  const Value read = as_read(entry->second, flags);
  const std::string& bytes = read.bytes;
  const auto needed = static_cast<std::uint32_t>(bytes.size());
  // After a failure the caller's buffer is undefined; we leave the worst
  // case in it: as much of the data as fits, unterminated.
  if (data) std::memcpy(data, bytes.data(), std::min(size, needed));
  if (!(flags & type_mask(read.type))) return kErrorUnsupportedType;
  const bool fits = !data || size >= needed;
  size = needed;
  return fits ? kErrorSuccess : kErrorMoreData;
}

// Subkeys come in the order of their names, in lower case (the real
// registry keeps their case; the logic compares names in any case).
long reg_enum_key(Handle key, std::uint32_t index, char* name, std::uint32_t& size) {
  std::string path;
  if (!key_path(key, nullptr, path)) return kErrorInvalidHandle;
  const std::string prefix = path + "\\";
  std::uint32_t seen = 0;
  for (const auto& entry : registry().keys) {
    const std::string& child = entry.first;
    if (child.compare(0, prefix.size(), prefix) != 0) continue;
    if (child.find('\\', prefix.size()) != std::string::npos) continue;
    if (seen++ != index) continue;
    const std::string leaf = child.substr(prefix.size());
    if (leaf.size() + 1 > size) return kErrorMoreData;
    std::memcpy(name, leaf.c_str(), leaf.size() + 1);
    size = static_cast<std::uint32_t>(leaf.size());
    return kErrorSuccess;
  }
  return kErrorNoMoreItems;
}

long reg_close_key(Handle key) {
  int object = 0;
  if (!sim::internal::find_handle(key, HandleKind::kRegistry, object)) {
    ++registry().badCloses;
    return kErrorInvalidHandle;
  }
  close_handle(key);
  return kErrorSuccess;
}

}  // namespace platform
