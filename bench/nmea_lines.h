// Sentences for the native benchmark harnesses: what a 1 Hz receiver sends.
#pragma once

#include <cstdio>
#include <string>

namespace bench {

// "$" + body + "*" + checksum + CR LF.
inline std::string Sentence(const std::string& body) {
  unsigned sum = 0;
  for (char ch : body) sum ^= static_cast<unsigned char>(ch);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum & 0xFFu);
  return "$" + body + tail;
}

// A good GGA sentence (fix 1) stamped with the second of the day.
inline std::string Gga(unsigned secondOfDay) {
  char body[96];
  std::snprintf(body, sizeof body,
                "GPGGA,%02u%02u%02u.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,",
                secondOfDay / 3600 % 24, secondOfDay / 60 % 60, secondOfDay % 60);
  return Sentence(body);
}

// The rest of a typical second: RMC, GSA and two GSV sentences.
inline std::string Extras(unsigned secondOfDay) {
  char rmc[96];
  std::snprintf(rmc, sizeof rmc,
                "GPRMC,%02u%02u%02u.00,A,4807.038,N,01131.000,E,000.0,000.0,020324,003.1,W",
                secondOfDay / 3600 % 24, secondOfDay / 60 % 60, secondOfDay % 60);
  return Sentence(rmc) + Sentence("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1") +
         Sentence("GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45") +
         Sentence("GPGSV,2,2,08,15,05,107,33,17,41,162,42,19,11,052,36,22,60,255,48");
}

}  // namespace bench
