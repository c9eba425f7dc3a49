// Simulated top-level windows and FindWindowA.
#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "platform/sim/sim_service_control.h"
#include "platform/window.h"

namespace {

struct Window {
  std::string title;
  std::string className;
};

struct Windows {
  std::map<int, Window> open;
  int next = 1;
  std::vector<sim::WindowLookup> lookups;
  std::function<void(const sim::WindowLookup&)> observer;
};

Windows& windows() {
  static Windows state;
  return state;
}

void reset_windows() {
  windows() = Windows{};
}

const sim::ResetHook windowsReset(reset_windows);

// Window titles and class names match without regard to case.
bool same_text(const std::string& a, const char* b) {
  if (a.size() != std::char_traits<char>::length(b)) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

namespace sim {

int open_window(const std::string& title, const std::string& className) {
  const int number = windows().next++;
  windows().open[number] = Window{title, className};
  return number;
}

void close_window(int window) {
  windows().open.erase(window);
}

const std::vector<WindowLookup>& window_lookups() {
  return windows().lookups;
}

void set_window_lookup_observer(std::function<void(const WindowLookup&)> observer) {
  windows().observer = std::move(observer);
}

}  // namespace sim

namespace platform {

Handle find_window(const char* className, const char* windowName) {
  Handle found = kNullHandle;
  for (const auto& entry : windows().open) {
    if (className != nullptr && !same_text(entry.second.className, className)) continue;
    if (windowName != nullptr && !same_text(entry.second.title, windowName)) continue;
    found = static_cast<Handle>(0x10000 + entry.first * 4);
    break;
  }
  windows().lookups.push_back(
      sim::WindowLookup{sim::now_us(), className == nullptr, className ? className : "",
                        windowName ? windowName : "", found != kNullHandle});
  if (windows().observer) windows().observer(windows().lookups.back());
  return found;
}

}  // namespace platform
