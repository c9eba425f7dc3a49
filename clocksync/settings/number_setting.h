// The numeric keys of Tockwise.ini (GPSComPort, GPSBaudRate,
// GPSTSyncInterval). A value is read as atoi reads it, so "9600 bd" is 9600;
// but a value that holds no number at all ("sixty", "COM4", an empty one)
// is named and its default used: read as 0 it would set the clock every
// second, or open COM0, without a word.
#pragma once

#include <cstdint>

// [ \t\n\v\f\r]*[+-]?[0-9]+ at the start of the text: its value, held at
// 2147483647 either way when larger (the most atoi gives).
// False when the text has no digits there.
bool LeadingNumber(const char* text, std::int64_t& value);

// Reads the key into `value`; a value without a number gets the settings
// warning "Tockwise.ini: KEY "VALUE" is not WANTED; using DEFAULT", gives the
// default and returns false. The text read is left in `text`.
bool ReadNumberSetting(const char* configPath, const char* key, const char* defaultText,
                       const char* wanted, char (&text)[2048], std::int64_t& value);

// GPSComPort and GPSBaudRate, as Tockwise takes them: the port number (1 for
// COM1) and the speed in bits per second, with no range (what is written is
// what is tried; a port or speed that fails is named in the log). False when
// the value was refused and the default given.
bool ReadComPortSetting(const char* configPath, std::int32_t& port);
bool ReadBaudRateSetting(const char* configPath, std::int32_t& baud);
