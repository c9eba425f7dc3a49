// A whole NMEA line for the simulated receivers of the checker tests: "$",
// the body, "*", its checksum in two hex digits, CR LF.
#pragma once

#include <cstdio>
#include <string>

inline std::string NmeaSentence(const std::string& body) {
  unsigned sum = 0;
  for (unsigned char ch : body) sum ^= ch;
  char digits[4];
  std::snprintf(digits, sizeof digits, "%02X", sum);
  return "$" + body + "*" + digits + "\r\n";
}
