// Plumbing shared by the areas of the simulated platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/types.h"

namespace sim::internal {

enum class HandleKind { kFile, kDevice, kConsole, kRegistry, kService, kJob, kSocket, kOther };

struct HandleCloser {
  HandleKind kind;
  bool (*close)(int object);
};

// Handles are small numbers shared by all areas; each names an area and one
// of its objects.
platform::Handle new_handle(HandleKind kind, int object);
bool find_handle(platform::Handle handle, HandleKind kind, int& object);
void register_closer(HandleKind kind, bool (*close)(int object));
// Closes every open handle, as Windows does for a process that has ended.
void close_all_handles();

// Devices (COM ports) opened through create_file.
using DeviceOpen = platform::Handle (*)(const char* path, std::uint32_t access,
                                        std::uint32_t shareMode, std::uint32_t disposition);
using DeviceRead = bool (*)(int object, void* data, std::uint32_t length, std::uint32_t& got);
void register_device(DeviceOpen open, DeviceRead read);

// A file open through create_file, for the areas that work on its bytes.
struct FileAccess {
  std::string* bytes;           // the file's contents
  std::size_t* position;        // the handle's file pointer
  bool writable;                // opened for writing
  std::uint64_t* writtenUnits;  // the PC clock at its last write
};
bool find_file(platform::Handle file, FileAccess& access);

// Renames a file over any file of the new name, as MoveFileExA with
// MOVEFILE_REPLACE_EXISTING does; the Win32 error, or 0.
long rename_file(const char* from, const char* to);

// Advances the time base towards targetUs as advance_us does, but stops right
// after the event that makes done() true; returns done(). A wait with a
// time-out is this with its object's state as done().
bool advance_until_us(std::uint64_t targetUs, const std::function<bool()>& done);

// The rate the clock adjustment gives the PC clock from now on, in ppm beside
// its model's drift (0: the clock's own rate).
void set_clock_rate_ppm(double ppm);

// What platform::last_error gives until the next failure.
void set_last_error(std::uint32_t code);

}  // namespace sim::internal
