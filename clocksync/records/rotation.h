// The one rule for a file that would grow for ever (Tockwise.log, the
// statistics file): past a size it is moved aside to its ".old" name,
// replacing an older one, and a new file is begun. Nothing is lost: the line
// that would cross the limit is the new file's.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::uint64_t kRotationLimit = 1000000;  // bytes

// True when adding length bytes to a file of size bytes would take it past
// the limit. An empty file always takes the line, however long.
bool RotationDue(std::uint64_t size, std::size_t length);

// Moves the file at path to oldPath, replacing a file of that name. False
// when it could not be moved (open elsewhere without delete sharing): the
// file then stays where it was.
bool MoveAside(const char* path, const char* oldPath);
