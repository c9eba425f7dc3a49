// Replaying recorded receiver output into a simulated COM port, one epoch per
// recorded time step, and reading back the settings the program made.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "clocksync/diagnostics/diagnostics.h"
#include "clocksync/receiver.h"
#include "clocksync/settings/state.h"
#include "platform/clock.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_serial.h"

namespace replay {

// A fresh simulated PC with the receiver on COM1 at the given speed and the
// sync interval at 0, so that every good sentence sets the clock.
inline void StartLinkAt(std::uint32_t baud) {
  sim::reset();
  programState = ProgramState{};
  StartDiagnostics(true);
  programState.baudRate = static_cast<std::int32_t>(baud);
  programState.syncIntervalMinutes = 0;
  std::snprintf(programState.logPath, sizeof programState.logPath, "C:\\sim\\Tockwise.log");
  sim::add_serial_port(1);
}

inline std::string ReadCapture(const std::string& name) {
  std::ifstream file(std::string(NMEA_CAPTURES) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The records of a capture, each with its line feed (the last may lack one).
inline std::vector<std::string> Records(const std::string& bytes) {
  std::vector<std::string> records;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t lf = bytes.find('\n', start);
    const std::size_t end = lf == std::string::npos ? bytes.size() : lf + 1;
    records.push_back(bytes.substr(start, end - start));
    start = end;
  }
  return records;
}

// The time of day a sentence carries (GGA, RMC, ZDA, GNS, GBS, GST: field 1;
// GLL: field 5), in ms, when it reads (\d\d)(\d\d)(\d\d)(\.\d+)?.
inline bool TimeStamp(const std::string& record, long& ms) {
  if (record.size() < 7 || record[0] != '$') return false;
  const std::string type = record.substr(3, 3);
  int field = 0;
  if (type == "GGA" || type == "RMC" || type == "ZDA" || type == "GNS" || type == "GBS" ||
      type == "GST") {
    field = 1;
  } else if (type == "GLL") {
    field = 5;
  } else {
    return false;
  }
  std::size_t start = 0;
  for (int i = 0; i < field; ++i) {
    start = record.find(',', start);
    if (start == std::string::npos) return false;
    ++start;
  }
  const std::string text = record.substr(start, record.find_first_of(",*\r\n", start) - start);
  if (text.size() < 6 || text.find_first_not_of("0123456789") < 6) return false;
  if (text.size() > 6 &&
      (text[6] != '.' || text.find_first_not_of("0123456789", 7) != std::string::npos)) {
    return false;
  }
  const long seconds = std::atol(text.substr(0, 2).c_str()) * 3600 +
                       std::atol(text.substr(2, 2).c_str()) * 60 +
                       std::atol(text.substr(4, 2).c_str());
  ms = seconds * 1000 + std::lround(std::atof(("0" + text.substr(6)).c_str()) * 1000);
  return true;
}

// Epochs: a new one begins at a sentence whose time differs from the epoch's,
// or, in an epoch without a time yet, at a repeat of its first sentence
// address (receivers without a fix send the same cycle with empty times).
inline std::vector<std::string> Epochs(const std::string& bytes) {
  std::vector<std::string> epochs;
  std::string current;
  std::string firstAddress;
  bool stamped = false;
  long epochMs = 0;
  for (const std::string& record : Records(bytes)) {
    long ms = 0;
    const bool hasStamp = TimeStamp(record, ms);
    const std::string address = record[0] == '$' ? record.substr(0, 6) : "";
    const bool newEpoch =
        !current.empty() && ((hasStamp && stamped && ms != epochMs) ||
                             (!stamped && !address.empty() && address == firstAddress));
    if (newEpoch) {
      epochs.push_back(current);
      current.clear();
      stamped = false;
    }
    if (current.empty()) firstAddress = address;
    if (hasStamp && !stamped) {
      stamped = true;
      epochMs = ms;
    }
    current += record;
  }
  if (!current.empty()) epochs.push_back(current);
  return epochs;
}

// Feeds the epochs into a port, one every stepMs from startMs, each at the
// line's pace (byteUs per byte; 0: all at once). An epoch that would overlap
// the one before it waits for it. Returns when the last byte arrives, in µs.
inline std::uint64_t FeedEpochs(int port, const std::vector<std::string>& epochs,
                                std::uint64_t startMs, std::uint64_t stepMs, std::uint64_t byteUs) {
  std::uint64_t lineFreeUs = 0;
  for (std::size_t k = 0; k < epochs.size(); ++k) {
    const std::uint64_t at = std::max((startMs + k * stepMs) * 1000, lineFreeUs);
    sim::feed_bytes(port, epochs[k], at, byteUs);
    lineFreeUs = at + epochs[k].size() * byteUs;
  }
  return lineFreeUs;
}

// The program's main loop as far as the link goes: its pass, the
// diagnostics, then the pause.
inline void RunPasses(std::uint64_t untilUs) {
  while (sim::now_us() < untilUs) {
    ServiceReceiverLink();
    CheckDiagnostics();
    PauseReadingReceiver(100);
  }
}

// The sentence texts of the setting messages printed so far, in order.
inline std::vector<std::string> SettingTexts() {
  std::vector<std::string> texts;
  for (const std::string& line : Records(sim::stdout_text())) {
    const std::size_t open = line.find("z (");
    const std::size_t close = line.rfind(")\n");
    if (open != std::string::npos && close != std::string::npos) {
      texts.push_back(line.substr(open + 3, close - open - 3));
    }
  }
  return texts;
}

// FNV-1a over the texts, each followed by a line feed.
inline std::uint32_t Fingerprint(const std::vector<std::string>& texts) {
  std::uint32_t hash = 0x811C9DC5u;
  for (const std::string& text : texts) {
    for (unsigned char c : text + "\n") hash = (hash ^ c) * 0x01000193u;
  }
  return hash;
}

}  // namespace replay
