// Printing the check's report to standard output.
#pragma once

// printf-style; one line of at most 511 characters, written in one write.
void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
