// An in-memory file system with Windows path rules: case-insensitive names,
// a doubled separator read as one, share modes, read-only files and
// directories that must exist.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "platform/files.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"

namespace {

using sim::internal::HandleKind;

struct FileObject {
  std::string bytes;
  bool readOnly = false;
  std::uint64_t writtenUnits = 0;  // the PC clock at the last write
};

struct OpenFile {
  std::string path;
  std::uint32_t access;
  std::uint32_t share;
  std::size_t position = 0;
};

struct FileSystem {
  std::string currentDirectory = "C:\\sim";
  std::set<std::string> directories;
  std::map<std::string, FileObject> files;
  std::map<int, OpenFile> open;
  std::map<std::string, std::function<void()>> closeHooks;
  std::map<std::string, std::function<void()>> readHooks;
  std::string tempPath = "C:\\Users\\sim\\AppData\\Local\\Temp\\";
  int nextObject = 1;
  sim::internal::DeviceOpen deviceOpen = nullptr;
  sim::internal::DeviceRead deviceRead = nullptr;
};

FileSystem& fs() {
  static FileSystem state;
  return state;
}

bool has_drive(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

// The canonical key of a path: absolute, lower case, one backslash between
// names, no trailing backslash.
std::string normalize(const std::string& raw) {
  std::string path = raw;
  std::replace(path.begin(), path.end(), '/', '\\');
  const std::string& cwd = fs().currentDirectory;
  if (!has_drive(path)) {
    path = (!path.empty() && path[0] == '\\') ? cwd.substr(0, 2) + path : cwd + "\\" + path;
  }
  std::string out;
  for (char ch : path) {
    if (ch == '\\' && !out.empty() && out.back() == '\\') continue;
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  while (out.size() > 2 && out.back() == '\\') out.pop_back();
  return out;
}

std::string parent_of(const std::string& normalized) {
  const std::size_t cut = normalized.rfind('\\');
  return cut == std::string::npos ? std::string() : normalized.substr(0, cut);
}

bool directory_exists(const std::string& normalized) {
  return normalized.size() == 2 || fs().directories.count(normalized) != 0;
}

// "\\.\anything", or "COM" and a number (a minus sign allowed, as a bad
// port setting gives): the names Windows opens as devices.
bool is_device_name(const char* path) {
  if (std::strncmp(path, "\\\\.\\", 4) == 0) return true;
  if (std::strlen(path) < 4) return false;
  for (int i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(path[i])) != "COM"[i]) return false;
  }
  const char* digits = path[3] == '-' ? path + 4 : path + 3;
  if (*digits == '\0') return false;
  for (const char* p = digits; *p != '\0'; ++p) {
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  }
  return true;
}

bool sharing_allows(const OpenFile& other, std::uint32_t access, std::uint32_t share) {
  using namespace platform;
  if ((access & kGenericRead) && !(other.share & kFileShareRead)) return false;
  if ((access & kGenericWrite) && !(other.share & kFileShareWrite)) return false;
  if ((other.access & kGenericRead) && !(share & kFileShareRead)) return false;
  if ((other.access & kGenericWrite) && !(share & kFileShareWrite)) return false;
  return true;
}

bool open_elsewhere(const std::string& path) {
  for (const auto& entry : fs().open) {
    if (entry.second.path == path) return true;
  }
  return false;
}

// Open by a handle that does not share deletion: it cannot be renamed or
// deleted.
bool held_against_delete(const std::string& path) {
  for (const auto& entry : fs().open) {
    if (entry.second.path == path && !(entry.second.share & platform::kFileShareDelete)) {
      return true;
    }
  }
  return false;
}

bool close_file(int object) {
  auto it = fs().open.find(object);
  if (it == fs().open.end()) return false;
  const std::string path = it->second.path;
  fs().open.erase(it);
  auto hook = fs().closeHooks.find(path);
  if (hook != fs().closeHooks.end()) {
    std::function<void()> fn = std::move(hook->second);
    fs().closeHooks.erase(hook);
    fn();
  }
  return true;
}

void reset_files() {
  fs() = FileSystem{};
  fs().directories.insert("c:\\sim");
  sim::internal::register_closer(HandleKind::kFile, close_file);
}

const sim::ResetHook filesReset(reset_files);

platform::Handle fail(long error) {
  sim::internal::set_last_error(static_cast<std::uint32_t>(error));
  return platform::kInvalidHandle;
}

}  // namespace

namespace sim {

void make_directory(const std::string& path) {
  for (std::string dir = normalize(path); dir.size() > 2; dir = parent_of(dir)) {
    fs().directories.insert(dir);
  }
}

void remove_directory(const std::string& path) {
  fs().directories.erase(normalize(path));
}

void write_whole_file(const std::string& path, const std::string& bytes) {
  make_directory(parent_of(normalize(path)));
  FileObject& file = fs().files[normalize(path)];
  file.bytes = bytes;
  file.writtenUnits = sim::utc_100ns();
}

bool file_exists(const std::string& path) {
  return fs().files.count(normalize(path)) != 0;
}

std::string read_whole_file(const std::string& path) {
  auto it = fs().files.find(normalize(path));
  return it == fs().files.end() ? std::string() : it->second.bytes;
}

void set_read_only(const std::string& path, bool readOnly) {
  fs().files[normalize(path)].readOnly = readOnly;
}

platform::Handle open_as_other_process(const std::string& path, std::uint32_t access,
                                       std::uint32_t shareMode) {
  return platform::create_file(path.c_str(), access, shareMode, platform::kOpenExisting, 0);
}

void on_file_closed(const std::string& path, std::function<void()> fn) {
  fs().closeHooks[normalize(path)] = std::move(fn);
}

void on_file_read(const std::string& path, std::function<void()> fn) {
  fs().readHooks[normalize(path)] = std::move(fn);
}

void set_temp_path(const std::string& path) {
  fs().tempPath = path;
}

void set_current_directory(const std::string& path) {
  fs().currentDirectory = path;
  make_directory(path);
}

}  // namespace sim

namespace sim::internal {

void register_device(DeviceOpen open, DeviceRead read) {
  fs().deviceOpen = open;
  fs().deviceRead = read;
}

bool find_file(platform::Handle file, FileAccess& access) {
  int object = 0;
  if (!find_handle(file, HandleKind::kFile, object)) return false;
  OpenFile& open = fs().open.at(object);
  FileObject& whole = fs().files[open.path];
  access = FileAccess{&whole.bytes, &open.position, (open.access & platform::kGenericWrite) != 0,
                      &whole.writtenUnits};
  return true;
}

// A file open by a handle that does not share deletion cannot be moved, nor
// can an open file be replaced. The handles that share deletion follow the
// file to its new name.
long rename_file(const char* from, const char* to) {
  const std::string source = normalize(from);
  const std::string target = normalize(to);
  auto it = fs().files.find(source);
  if (it == fs().files.end()) return platform::kErrorFileNotFound;
  if (held_against_delete(source) || open_elsewhere(target)) {
    return platform::kErrorSharingViolation;
  }
  auto old = fs().files.find(target);
  if (old != fs().files.end() && old->second.readOnly) return platform::kErrorAccessDenied;
  FileObject moved = it->second;
  fs().files.erase(it);
  fs().files[target] = moved;
  for (auto& entry : fs().open) {
    if (entry.second.path == source) entry.second.path = target;
  }
  return platform::kErrorSuccess;
}

}  // namespace sim::internal

namespace platform {
Handle create_file(const char* path, std::uint32_t access, std::uint32_t shareMode,
                   std::uint32_t disposition, std::uint32_t /*flagsAndAttributes*/) {
  if (is_device_name(path)) {
    return fs().deviceOpen ? fs().deviceOpen(path, access, shareMode, disposition) : kInvalidHandle;
  }
  const std::string key = normalize(path);
  if (!directory_exists(parent_of(key))) return fail(kErrorPathNotFound);
  if (fs().directories.count(key)) return fail(kErrorAccessDenied);
  auto existing = fs().files.find(key);
  const bool exists = existing != fs().files.end();
  if (!exists && disposition == kOpenExisting) return fail(kErrorFileNotFound);
  if (exists && existing->second.readOnly &&
      ((access & kGenericWrite) || disposition == kCreateAlways)) {
    return fail(kErrorAccessDenied);
  }
  for (const auto& entry : fs().open) {
    if (entry.second.path == key && !sharing_allows(entry.second, access, shareMode)) {
      return fail(kErrorSharingViolation);
    }
  }
  FileObject& file = fs().files[key];
  if (disposition == kCreateAlways) file.bytes.clear();
  if (!exists || disposition == kCreateAlways) file.writtenUnits = sim::utc_100ns();
  const int object = fs().nextObject++;
  fs().open[object] = OpenFile{key, access, shareMode};
  return sim::internal::new_handle(HandleKind::kFile, object);
}

bool seek_to_end(Handle file) {
  int object = 0;
  if (!sim::internal::find_handle(file, HandleKind::kFile, object)) return false;
  OpenFile& open = fs().open.at(object);
  open.position = fs().files[open.path].bytes.size();
  return true;
}

bool write_file(Handle file, const void* data, std::uint32_t length, std::uint32_t& written) {
  written = 0;
  int object = 0;
  if (!sim::internal::find_handle(file, HandleKind::kFile, object)) return false;
  OpenFile& open = fs().open.at(object);
  if (!(open.access & kGenericWrite)) return false;
  FileObject& whole = fs().files[open.path];
  whole.writtenUnits = sim::utc_100ns();
  std::string& bytes = whole.bytes;
  if (bytes.size() < open.position + length) bytes.resize(open.position + length);
  bytes.replace(open.position, length, static_cast<const char*>(data), length);
  open.position += length;
  written = length;
  return true;
}

bool read_file(Handle file, void* data, std::uint32_t length, std::uint32_t& got) {
  got = 0;
  int object = 0;
  if (sim::internal::find_handle(file, HandleKind::kDevice, object)) {
    return fs().deviceRead && fs().deviceRead(object, data, length, got);
  }
  if (!sim::internal::find_handle(file, HandleKind::kFile, object)) {
    sim::internal::set_last_error(kErrorInvalidHandle);
    return false;
  }
  if (!(fs().open.at(object).access & kGenericRead)) return false;
  auto hook = fs().readHooks.find(fs().open.at(object).path);
  if (hook != fs().readHooks.end()) {
    std::function<void()> fn = std::move(hook->second);
    fs().readHooks.erase(hook);
    fn();
  }
  OpenFile& open = fs().open.at(object);
  const std::string& bytes = fs().files[open.path].bytes;
  const std::size_t available = open.position < bytes.size() ? bytes.size() - open.position : 0;
  got = static_cast<std::uint32_t>(std::min<std::size_t>(length, available));
  std::memcpy(data, bytes.data() + open.position, got);
  open.position += got;
  return true;
}

bool delete_file(const char* path) {
  const std::string key = normalize(path);
  auto it = fs().files.find(key);
  if (it == fs().files.end() || it->second.readOnly || open_elsewhere(key)) return false;
  fs().files.erase(it);
  return true;
}

bool file_write_time(const char* path, FileTime& time) {
  auto it = fs().files.find(normalize(path));
  if (it == fs().files.end()) return false;
  const std::uint64_t units = it->second.writtenUnits;
  time = FileTime{static_cast<std::uint32_t>(units), static_cast<std::uint32_t>(units >> 32)};
  return true;
}

std::uint32_t get_current_directory(std::uint32_t size, char* buffer) {
  std::string dir = fs().currentDirectory;
  if (dir.size() == 2) dir += '\\';
  const auto length = static_cast<std::uint32_t>(dir.size());
  if (length + 1 > size) return length + 1;
  std::memcpy(buffer, dir.c_str(), length + 1);
  return length;
}

std::uint32_t get_temp_path(std::uint32_t size, char* buffer) {
  const std::string& path = fs().tempPath;
  const auto length = static_cast<std::uint32_t>(path.size());
  if (length + 1 > size) return length + 1;
  std::memcpy(buffer, path.c_str(), length + 1);
  return length;
}

}  // namespace platform
