// What Tockwise would say about a Tockwise.ini at its start, by its own
// rules: a key given twice, a key it does not read (with the one it most
// resembles), a number that is none, an interval out of its range.
#pragma once

// After --write: prints those warning lines, under a line saying that they
// are left for the user to mend; nothing when there are none.
void PrintIniWarnings(const char* path);
