#include "checker/status/run_status.h"

#include "checker/status/status.h"
#include "checker/status/status_files.h"
#include "checker/status/status_text.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace {

constexpr char kServiceName[] = "SvcTockwise";
constexpr char kWindowTitle[] = "Tockwise";

Status status;

std::int64_t NowMs() {
  platform::FileTime now{};
  platform::get_precise_system_time(now);
  return FileTimeMs(now);
}

}  // namespace

int RunStatus(const CheckOptions& options) {
  status = Status{};
  status.nowMs = NowMs();
  PrintStatusHeading(status.nowMs);
  status.service = platform::service_state(kServiceName);
  status.window = platform::find_window(nullptr, kWindowTitle) != platform::kNullHandle;
  ReadStatusFiles(options, status);
  DecideStatus(status);
  PrintStatus(status);
  return static_cast<int>(status.verdict);
}
