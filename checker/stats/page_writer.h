// The page assembled in a fixed buffer, then written to its file at once.
#pragma once

#include <cstddef>

// The page's plots are downsampled and its text bounded: it stays far below.
constexpr std::size_t kPageBytes = 1 << 20;

struct PageWriter {
  std::size_t used;
  bool overflow;  // something did not fit: the page is not written
  char text[kPageBytes];
};

void StartPage(PageWriter& page);
void Append(PageWriter& page, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The text with &, < and > as HTML entities.
void AppendEscaped(PageWriter& page, const char* text);
// CreateFileA anew and one write; false when that failed or the page overflowed.
bool WritePage(const PageWriter& page, const char* path);
