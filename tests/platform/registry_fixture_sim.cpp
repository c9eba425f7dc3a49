// The registry contract's set-up on the simulated platform.
#include "platform/sim/sim_registry.h"
#include "tests/platform/registry_fixture.h"

namespace fixture {
namespace {

std::string InLocalMachine(const std::string& key) {
  return "HKEY_LOCAL_MACHINE\\" + key;
}

}  // namespace

void SetExpandString(const std::string& key, const std::string& name, const std::string& text) {
  sim::set_registry_expand_string(InLocalMachine(key), name, text);
}

void SetString(const std::string& key, const std::string& name, const std::string& text) {
  sim::set_registry_string(InLocalMachine(key), name, text);
}

void SetDword(const std::string& key, const std::string& name, std::uint32_t value) {
  sim::set_registry_dword(InLocalMachine(key), name, value);
}

void SetEnvironment(const std::string& name, const std::string& value) {
  sim::set_environment_variable(name, value);
}

}  // namespace fixture
