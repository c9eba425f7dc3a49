#include "checker/settings/ini_write.h"

#include <cstdio>
#include <cstring>

#include "checker/console/print.h"
#include "checker/settings/ini_sample.h"
#include "checker/settings/ini_warnings.h"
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

// The key as Tockwise will read it: of two equal keys the first, which is the
// one replaced.
bool GivesNow(const char* path, const Key& key, char (&value)[2048]) {
  platform::get_profile_string(kSection, key.name, "", value, sizeof value, path);
  return std::strcmp(value, key.value) == 0;
}

bool ReadsBack(const char* path, const Key (&keys)[kKeySlots], int count) {
  for (int i = 0; i < count; ++i) {
    char value[2048];
    if (GivesNow(path, keys[i], value)) continue;
    Print("\n%s now gives %s=%s, not %s: check the file by hand.\n", path, keys[i].name, value,
          keys[i].value);
    return false;
  }
  return true;
}

// A write that failed after the file was changed: what it gives now, key by
// key, and how to finish or go back.
bool ReportPart(const IniSettings& ini, const Key (&keys)[kKeySlots], int count, const Key& failed,
                std::uint32_t error, const char* copy) {
  Print("\nTockwiseCheck could not write %s into %s (error %u): the file is changed only\n",
        failed.name, ini.path, static_cast<unsigned>(error));
  Print("in part. It now gives:\n");
  for (int i = 0; i < count; ++i) {
    char value[2048];
    if (GivesNow(ini.path, keys[i], value)) {
      Print("  %s=%s\n", keys[i].name, value);
    } else if (value[0] == '\0') {
      Print("  %s: not in the file (measured: %s)\n", keys[i].name, keys[i].value);
    } else {
      Print("  %s=%.40s (measured: %s)\n", keys[i].name, value, keys[i].value);
    }
  }
  Print("Put the measured values in by hand (Notepad run as administrator), or mend the\n");
  Print("error (5: run it from a console started as administrator; 32: close the program\n");
  Print("that holds the file) and run TockwiseCheck --write again.\n");
  if (ini.exists) Print("The file as it was before is %s.\n", copy);
  return false;
}

// Makes or copies the file before a key changes; false when nothing was
// written.
bool Prepare(const IniSettings& ini, const char* copy) {
  std::uint32_t error = 0;
  if (!ini.exists) return MakeIniFromSample(ini.path) || Refuse(ini.path, platform::last_error());
  if (!MayWrite(ini.path, error)) return Refuse(ini.path, error);
  return platform::copy_file(ini.path, copy) || Refuse(copy, platform::last_error());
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
    PrintIniWarnings(ini.path);
    return true;
  }
  char copy[kIniPathSize + 4];
  std::snprintf(copy, sizeof copy, "%s.bak", ini.path);
  if (!Prepare(ini, copy)) return false;
  for (int i = 0; i < count; ++i) {
    if (platform::write_profile_string(kSection, keys[i].name, keys[i].value, ini.path)) continue;
    const std::uint32_t failure = platform::last_error();
    if (i == 0 && ini.exists) return Refuse(ini.path, failure);
    return ReportPart(ini, keys, count, keys[i], failure, copy);
  }
  if (!ReadsBack(ini.path, keys, count)) return false;
  if (ini.exists) {
    Print("\nWritten into %s; the old file is kept as %s.\n", ini.path, copy);
  } else {
    Print("\nWritten into %s, a new file.\n", ini.path);
  }
  PrintIniWarnings(ini.path);
  Print("Tockwise reads Tockwise.ini only at its start: restart it, or its service (as\n");
  Print("administrator: net stop SvcTockwise, then net start SvcTockwise).\n");
  return true;
}
