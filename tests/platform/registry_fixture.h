// Sets up registry values and environment variables for the registry
// contract test, on the face the test is built for: the platform seam only
// reads the registry.
#pragma once

#include <cstdint>
#include <string>

namespace fixture {

// Under HKEY_LOCAL_MACHINE; the key and its parents are made when missing.
void SetExpandString(const std::string& key, const std::string& name, const std::string& text);
void SetString(const std::string& key, const std::string& name, const std::string& text);
void SetDword(const std::string& key, const std::string& name, std::uint32_t value);
void SetEnvironment(const std::string& name, const std::string& value);

}  // namespace fixture
