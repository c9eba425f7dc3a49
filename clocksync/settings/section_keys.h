// The key names of the section [Tockwise] as the file gives them: each name
// once, in the order it first comes, with how often it is given. Comment
// lines are no keys; a line without "=" is a key of that whole name.
#pragma once

#include <cstddef>

constexpr std::size_t kKeyNameSize = 64;  // a longer name is cut to 63 characters
constexpr int kSectionKeySlots = 64;      // names past these are not listed

struct SectionKey {
  char name[kKeyNameSize];
  int count;
};

// Reads the section afresh; the list stays valid until the next call.
int ReadSectionKeys(const char* configPath, const SectionKey*& keys);

// Two key names are the same in any case, as the profile reader takes them.
bool SameKeyName(const char* a, const char* b);
