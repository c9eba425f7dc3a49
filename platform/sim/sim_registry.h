// Controls of the simulated registry, for tests only. Key paths begin with
// the root's name: "HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlwick\\Tockwise". Names
// are case-insensitive, as in the real registry.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

// Creates the key (and its parents) when missing and sets a REG_SZ value.
void set_registry_string(const std::string& key, const std::string& name, const std::string& text);
// The same for a REG_EXPAND_SZ value, and the environment variables that
// reading it expands.
void set_registry_expand_string(const std::string& key, const std::string& name,
                                const std::string& text);
void set_environment_variable(const std::string& name, const std::string& value);
// The same for a REG_DWORD value.
void set_registry_dword(const std::string& key, const std::string& name, std::uint32_t value);
// Creates a key without values.
void create_registry_key(const std::string& key);

// Keys opened and not yet closed.
int open_registry_keys();
// Calls of reg_close_key with a handle that is no open key.
int bad_registry_closes();

}  // namespace sim
