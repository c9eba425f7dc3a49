#include "tests/figures/simulated_day.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "checker/run_check.h"
#include "clocksync/clock_steering.h"
#include "clocksync/diagnostics/diagnostics.h"
#include "clocksync/gga_sync.h"
#include "clocksync/records/event_log.h"
#include "clocksync/records/setting_stats.h"
#include "clocksync/settings/receiver_settings.h"
#include "clocksync/settings/state.h"
#include "clocksync/settings/steering_setting.h"
#include "platform/clock.h"
#include "platform/sim/sim_serial.h"
#include "platform/sim/sim_udp.h"
#include "tests/clocksync/capture_replay.h"

namespace figures {
namespace {

constexpr int kCheckPort = 3;
constexpr std::uint64_t kUnitsPerUs = 10;
constexpr char kDirectory[] = "C:\\sim";
constexpr char kIni[] = "C:\\sim\\Tockwise.ini";
constexpr char kStats[] = "C:\\sim\\Tockwise-stats.csv";

bool keepLog = false;

// A uniform number in [0, 1) from the epoch and a stream: the same epoch is
// timed the same in every run.
double Uniform(std::int64_t k, int stream) {
  std::uint64_t z = static_cast<std::uint64_t>(k) * 2654435761u + stream * 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) / 9007199254740992.0;
}

std::string WithChecksum(const std::string& body) {
  unsigned sum = 0;
  for (unsigned char ch : body) sum ^= ch;
  char digits[4];
  std::snprintf(digits, sizeof digits, "%02X", sum);
  return "$" + body + "*" + digits + "\r\n";
}

// The sentences of the first epoch with a GGA of fix quality 1, without "$",
// checksum and line end.
const std::vector<std::string>& Template(const char* capture) {
  static std::map<std::string, std::vector<std::string>> cache;
  std::vector<std::string>& bodies = cache[capture];
  if (!bodies.empty()) return bodies;
  for (const std::string& epoch : replay::Epochs(replay::ReadCapture(capture))) {
    bool good = false;
    std::vector<std::string> found;
    for (const std::string& record : replay::Records(epoch)) {
      const std::size_t star = record.find('*');
      if (record.empty() || record[0] != '$' || star == std::string::npos) continue;
      const std::string body = record.substr(1, star - 1);
      if (body.size() > 5 && body.compare(2, 4, "GGA,") == 0 &&
          body.find(",1,") != std::string::npos && body[6] != ',') {
        good = true;
      }
      found.push_back(body);
    }
    if (good) {
      bodies = found;
      break;
    }
  }
  return bodies;
}

// Field 1 (the time of GGA and RMC) replaced by the epoch's.
std::string Retimed(const std::string& body, const std::string& stamp) {
  const std::string type = body.substr(2, 3);
  if (type != "GGA" && type != "RMC") return body;
  const std::size_t first = body.find(',');
  const std::size_t second = body.find(',', first + 1);
  return body.substr(0, first + 1) + stamp + body.substr(second);
}

std::string Stamp(const Receiver& receiver, std::int64_t k) {
  const std::int64_t ms = k * 1000 / receiver.epochsPerSecond;
  const std::int64_t second = (static_cast<std::int64_t>(kStartUtc.wHour) * 3600 + ms / 1000);
  char text[24];
  std::snprintf(text, sizeof text, "%02d%02d%02d.%02d", static_cast<int>(second / 3600 % 24),
                static_cast<int>(second / 60 % 60), static_cast<int>(second % 60),
                static_cast<int>(ms % 1000 / 10));
  return text;
}

std::uint64_t ByteUs(const Receiver& receiver) {
  return sim::byte_time_us(receiver.baud);
}

void ResetTockwise() {
  programState = ProgramState{};
  receiverSettings = ReceiverSettings{};
  StartDiagnostics(true);
  TurnStatisticsOff();
  TurnSteeringOff();
  if (keepLog) BuildLogPaths(kDirectory);
}

double PcErrorMs() {
  platform::FileTime start{};
  platform::system_time_to_file_time(kStartUtc, start);
  const std::uint64_t startUnits =
      (std::uint64_t{start.dwHighDateTime} << 32) | start.dwLowDateTime;
  const auto trueUnits = static_cast<std::int64_t>(startUnits + sim::now_us() * kUnitsPerUs);
  return static_cast<double>(static_cast<std::int64_t>(sim::utc_100ns()) - trueUnits) / 1e4;
}

// "  PC clock drift: +12.03 ppm +/- 0.05 ppm (...)" and the interval lines.
void ReadFigures(Report& report) {
  const std::string& t = report.text;
  std::size_t at = t.find("  settings: ");
  if (at != std::string::npos) report.settings = std::atoi(t.c_str() + at + 12);
  at = t.find("  PC clock drift: ");
  if (at != std::string::npos && t.compare(at + 18, 7, "unknown") != 0) {
    report.driftKnown = std::sscanf(t.c_str() + at + 18, "%lf ppm +/- %lf", &report.driftPpm,
                                    &report.uncertaintyPpm) == 2;
  }
  const int limits[3] = {10, 100, 500};
  for (int i = 0; i < 3; ++i) {
    const std::string line =
        "to stay within " + std::to_string(limits[i]) + " ms: GPSTSyncInterval=";
    at = t.find(line);
    if (at != std::string::npos) report.intervalMin[i] = std::atoi(t.c_str() + at + line.size());
  }
}

int RunChecker(const std::vector<std::string>& arguments) {
  std::vector<char*> argv{const_cast<char*>("TockwiseCheck.exe")};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  return RunCheck(static_cast<int>(argv.size()), argv.data());
}

}  // namespace

void SetPcClockOff(int pcClockMs) {
  platform::FileTime start{};
  platform::system_time_to_file_time(kStartUtc, start);
  const std::uint64_t units = ((std::uint64_t{start.dwHighDateTime} << 32) | start.dwLowDateTime) +
                              sim::now_us() * kUnitsPerUs;
  const auto off = static_cast<std::uint64_t>(static_cast<std::int64_t>(units) +
                                              static_cast<std::int64_t>(pcClockMs) * 10000);
  platform::SystemTime time{};
  platform::file_time_to_system_time(
      platform::FileTime{static_cast<std::uint32_t>(off), static_cast<std::uint32_t>(off >> 32)},
      time);
  sim::set_utc(time);
}

namespace {

// --seconds S of the arguments, or the default.
int ListenSeconds(const std::vector<std::string>& arguments) {
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == "--seconds") return std::atoi(arguments[i + 1].c_str());
  }
  return 10;
}

}  // namespace

const char* const kLogPath = "C:\\sim\\Tockwise.log";
const char* const kStatsPath = kStats;

Burst EpochBurst(const Receiver& receiver, std::int64_t k) {
  const std::string stamp = Stamp(receiver, k);
  Burst burst{"", 0};
  for (const std::string& body : Template(receiver.capture)) {
    burst.bytes += WithChecksum(Retimed(body, stamp));
    if (body.compare(2, 4, "GGA,") == 0 && burst.ggaEnd == 0) burst.ggaEnd = burst.bytes.size() - 1;
  }
  const std::size_t fill = static_cast<std::size_t>(receiver.fillToMs) * 1000 / ByteUs(receiver);
  for (int i = 1; burst.bytes.size() < fill; ++i) {
    burst.bytes += WithChecksum("GPGSV,9," + std::to_string(i % 10) +
                                ",36,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45");
  }
  if (fill > 0 && burst.bytes.size() > fill) {
    // The last sentence cut back, so that the burst lasts as long as asked.
    const std::size_t last = burst.bytes.rfind('$', burst.bytes.size() - 2);
    burst.bytes = burst.bytes.substr(0, last) + "$PFILL," +
                  std::string(fill - last > 12 ? fill - last - 12 : 0, 'X') + "*00\r\n";
  }
  return burst;
}

std::uint64_t EpochUs(const Receiver& receiver, std::int64_t k) {
  return static_cast<std::uint64_t>(k) * 1000000u / receiver.epochsPerSecond;
}

std::uint64_t BurstStartUs(const Receiver& receiver, std::int64_t k) {
  const double ms = receiver.burstStartMs + receiver.startWanderMs * Uniform(k, 1);
  return EpochUs(receiver, k) + static_cast<std::uint64_t>(ms * 1000);
}

// Where the GGA's line feed is in every burst (the times are of one length).
std::size_t GgaEnd(const Receiver& receiver) {
  static std::map<const Receiver*, std::size_t> cache;
  auto found = cache.find(&receiver);
  if (found == cache.end()) found = cache.emplace(&receiver, EpochBurst(receiver, 0).ggaEnd).first;
  return found->second;
}

// The GGA of epoch k, without "$" and line end, as Tockwise's line reader gives it.
std::string GgaText(const Receiver& receiver, std::int64_t k) {
  for (const std::string& body : Template(receiver.capture)) {
    if (body.compare(2, 4, "GGA,") != 0) continue;
    const std::string line = WithChecksum(Retimed(body, Stamp(receiver, k)));
    return line.substr(1, line.size() - 3);
  }
  return "";
}

std::uint64_t LineFeedArrivalUs(const Receiver& receiver, std::int64_t k) {
  const std::uint64_t start = BurstStartUs(receiver, k);
  const std::uint64_t jitter = static_cast<std::uint64_t>(receiver.jitterMs * 1000 * Uniform(k, 2));
  const std::uint64_t onLine = (GgaEnd(receiver) + 1) * ByteUs(receiver);
  std::uint64_t arrival = onLine;
  if (receiver.usbLatencyMs > 0) {
    // The adapter hands its bytes over each time its latency timer runs out.
    const std::uint64_t latency = static_cast<std::uint64_t>(receiver.usbLatencyMs) * 1000;
    arrival = (onLine + latency - 1) / latency * latency;
  }
  return start + arrival + jitter;
}

double TrueDelayMs(const Receiver& receiver) {
  const int epochs = 600 * receiver.epochsPerSecond;
  double sum = 0;
  for (int k = 0; k < epochs; ++k) {
    sum += static_cast<double>(LineFeedArrivalUs(receiver, k) - EpochUs(receiver, k));
  }
  return sum / epochs / 1000;
}

void StartDay(const ClockCase& clock) {
  keepLog = false;
  sim::reset();
  ResetTockwise();
  sim::set_utc(kStartUtc);
  sim::set_pc_clock(clock.model);
  sim::make_directory(kDirectory);
}

void KeepLog() {
  keepLog = true;
  BuildLogPaths(kDirectory);
  StartNewLog();
}

DayRun RunTockwise(const Receiver& receiver, int intervalMin, int offsetMs, double hours,
                   bool statistics, bool steer, const SetBack& setBack) {
  ResetTockwise();
  programState.syncIntervalMinutes = intervalMin;
  receiverSettings.timeOffsetMs = offsetMs;
  std::string ini = "[Tockwise]\r\n";
  if (statistics) ini += "Statistics=1\r\n";
  if (steer) ini += "SteerClock=1\r\n";
  sim::write_whole_file(kIni, ini);
  LoadStatisticsSetting(kIni, kDirectory);
  LoadSteeringSetting(kIni);
  PrepareClockSteering();
  DayRun run;
  const std::uint64_t from = sim::now_us();
  const std::uint64_t until = from + static_cast<std::uint64_t>(hours * 3600e6);
  std::int64_t k = static_cast<std::int64_t>(from / 1000000u) * receiver.epochsPerSecond;
  while (LineFeedArrivalUs(receiver, k) <= from) ++k;  // the lines already read
  while (EpochUs(receiver, k) < until) {
    const std::uint64_t arrival = LineFeedArrivalUs(receiver, k);
    if (arrival > sim::now_us()) sim::advance_us(arrival - sim::now_us());
    // From the first setting on: before it the clock is as the run found it.
    if (run.settings > 0) run.worstErrorMs = std::max(run.worstErrorMs, std::fabs(PcErrorMs()));
    const std::string text = GgaText(receiver, k);
    const int before = sim::set_time_successes();
    SyncClockFromGga(text.c_str());
    KeepClockSteered();
    if (sim::set_time_successes() != before) {
      const double error = PcErrorMs();
      run.setErrorMinMs = run.settings == 0 ? error : std::min(run.setErrorMinMs, error);
      run.setErrorMaxMs = run.settings == 0 ? error : std::max(run.setErrorMaxMs, error);
      ++run.settings;
      run.setAtUs.push_back(sim::now_us());
      run.worstErrorMs = std::max(run.worstErrorMs, std::fabs(error));
      if (setBack.afterMs > 0) {
        const int offMs = setBack.offMs;
        sim::schedule_at_us(sim::now_us() + setBack.afterMs * 1000,
                            [offMs] { SetPcClockOff(offMs); });
      }
    }
    if (++k % 4096 == 0) sim::clear_stdout();
  }
  ReleaseClockSteering();
  sim::clear_stdout();
  run.endUs = sim::now_us();
  return run;
}

Report RunReport() {
  sim::clear_stdout();
  Report report;
  RunChecker({"--report", kStats});
  report.text = sim::stdout_text();
  ReadFigures(report);
  return report;
}

double TrueMeanDriftPpm(std::uint64_t fromUs, std::uint64_t toUs) {
  if (toUs <= fromUs) return 0;
  return sim::pc_clock_gain_us(fromUs, toUs) / static_cast<double>(toUs - fromUs) * 1e6;
}

const char* DayIniPath() {
  return kIni;
}

int OffsetInDayIni() {
  receiverSettings = ReceiverSettings{};
  LoadReceiverSettings(kIni);
  return receiverSettings.timeOffsetMs;
}

CheckRun RunCheckOn(const Receiver& receiver, const ClockCase& clock, int pcClockMs,
                    const std::vector<std::string>& arguments) {
  sim::reset();
  sim::make_directory(kDirectory);
  sim::set_utc(kStartUtc);
  sim::set_true_utc(kStartUtc);
  sim::add_host(kTimeServerName, "192.168.1.10");
  sim::set_ntp_server("192.168.1.10", 123, sim::NtpServer{});
  sim::set_pc_clock(clock.model);
  SetPcClockOff(pcClockMs);
  sim::add_serial_port(kCheckPort);
  sim::set_sender_baud(kCheckPort, receiver.baud);
  if (receiver.usbLatencyMs > 0) {
    sim::set_serial_chunks(kCheckPort, 64,
                           static_cast<std::uint64_t>(receiver.usbLatencyMs) * 1000);
  }
  const std::uint64_t byteUs = ByteUs(receiver);
  // The search takes up to a few seconds per speed before the listen.
  const int sendSeconds = ListenSeconds(arguments) + 20;
  for (std::int64_t k = 0; k < sendSeconds * receiver.epochsPerSecond; ++k) {
    const std::uint64_t jitter =
        static_cast<std::uint64_t>(receiver.jitterMs * 1000 * Uniform(k, 2));
    sim::feed_bytes(kCheckPort, EpochBurst(receiver, k).bytes,
                    BurstStartUs(receiver, k) + jitter + byteUs, byteUs);
  }
  CheckRun run;
  std::vector<std::string> all{"--port", std::to_string(kCheckPort), "--baud",
                               std::to_string(receiver.baud)};
  all.insert(all.end(), arguments.begin(), arguments.end());
  RunChecker(all);
  run.text = sim::stdout_text();
  const std::size_t at = run.text.find("  GPSTimeOffsetMs=");
  if (at != std::string::npos) {
    run.offsetGiven = true;
    run.offsetMs = std::atoi(run.text.c_str() + at + 18);
  } else if (run.text.find("within 20 ms of the default GPSTimeOffsetMs=1000") !=
             std::string::npos) {
    run.offsetGiven = true;
    run.offsetMs = 1000;
  }
  return run;
}

}  // namespace figures
