#include "checker/settings/ini_write.h"

#include <cstdio>
#include <cstring>

#include "checker/console/print.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/settings_file.h"

namespace {

constexpr char kSection[] = "Tockwise";
constexpr int kKeySlots = 5;

struct Key {
  const char* name;
  char value[64];
};

int KeysToWrite(const Suggestion& s, Key (&keys)[kKeySlots]) {
  int count = 0;
  auto add = [&](bool needed, const char* name, const char* format, auto value) {
    if (!needed) return;
    keys[count].name = name;
    std::snprintf(keys[count].value, sizeof keys[count].value, format, value);
    ++count;
  };
  add(s.portNeeded, "GPSComPort", "%d", s.port);
  add(s.baudNeeded, "GPSBaudRate", "%u", static_cast<unsigned>(s.baud));
  add(s.talkersNeeded, "GPSTalkers", "%s", s.talkers);
  add(s.fixesNeeded, "GPSFixQualities", "%s", s.fixes);
  add(s.offsetNeeded, "GPSTimeOffsetMs", "%d", static_cast<int>(s.offset.ms));
  return count;
}

bool Refuse(const char* path, std::uint32_t error) {
  Print("\nTockwiseCheck cannot change %s (error %u): nothing was written.\n", path,
        static_cast<unsigned>(error));
  Print("Run it from a console started as administrator (error 5: no right to write),\n");
  Print("close a program that holds the file (error 32), or put the lines above into the\n");
  Print("file by hand, replacing the keys there (of two equal keys only the first counts).\n");
  return false;
}

// Opening for writing tells whether the account may change the file before
// anything is copied or changed.
bool MayWrite(const char* path, std::uint32_t& error) {
  const platform::Handle file = platform::create_file(
      path, platform::kGenericWrite, platform::kFileShareRead | platform::kFileShareWrite,
      platform::kOpenExisting, platform::kFileAttributeNormal);
  if (file == platform::kInvalidHandle) {
    error = platform::last_error();
    return false;
  }
  platform::close_handle(file);
  return true;
}

// Each key as Tockwise will read it: a key the file gives twice keeps its
// first line, which is the one replaced.
bool ReadsBack(const char* path, const Key (&keys)[kKeySlots], int count) {
  for (int i = 0; i < count; ++i) {
    char value[2048];
    platform::get_profile_string(kSection, keys[i].name, "", value, sizeof value, path);
    if (std::strcmp(value, keys[i].value) == 0) continue;
    Print("\n%s now gives %s=%s, not %s: check the file by hand.\n", path, keys[i].name, value,
          keys[i].value);
    return false;
  }
  return true;
}

}  // namespace

bool WriteSuggestion(const Suggestion& s, const IniSettings& ini) {
  if (ini.path[0] == '\0') {
    Print("\nTockwiseCheck cannot tell the folder it runs from: name the file with\n");
    Print("--ini PATH. Nothing was written.\n");
    return false;
  }
  Key keys[kKeySlots];
  const int count = KeysToWrite(s, keys);
  if (count == 0) {
    Print("\nNothing to write: %s already holds these settings.\n", ini.path);
    return true;
  }
  char copy[kIniPathSize + 4];
  std::snprintf(copy, sizeof copy, "%s.bak", ini.path);
  std::uint32_t error = 0;
  if (ini.exists && !MayWrite(ini.path, error)) return Refuse(ini.path, error);
  if (ini.exists && !platform::copy_file(ini.path, copy)) {
    return Refuse(copy, platform::last_error());
  }
  for (int i = 0; i < count; ++i) {
    if (platform::write_profile_string(kSection, keys[i].name, keys[i].value, ini.path)) continue;
    const std::uint32_t failure = platform::last_error();
    if (i == 0) return Refuse(ini.path, failure);
    Print("\nTockwiseCheck could not write %s into %s (error %u) after the keys before it;\n",
          keys[i].name, ini.path, static_cast<unsigned>(failure));
    Print("the old file is kept as %s.\n", copy);
    return false;
  }
  if (!ReadsBack(ini.path, keys, count)) return false;
  if (ini.exists) {
    Print("\nWritten into %s; the old file is kept as %s.\n", ini.path, copy);
  } else {
    Print("\nWritten into %s, a new file.\n", ini.path);
  }
  Print("Tockwise reads Tockwise.ini only at its start: restart it, or its service (as\n");
  Print("administrator: net stop SvcTockwise, then net start SvcTockwise).\n");
  return true;
}
