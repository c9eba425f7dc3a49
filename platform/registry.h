// Registry reads.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace platform {

constexpr Handle kHkeyLocalMachine = static_cast<Handle>(static_cast<std::int32_t>(0x80000002u));
constexpr std::uint32_t kKeyQueryValue = 0x1u;
constexpr std::uint32_t kKeyEnumerate = 0x8u;  // KEY_ENUMERATE_SUB_KEYS
constexpr std::uint32_t kRrfRtRegSz = 0x2u;
constexpr std::uint32_t kRrfRtRegDword = 0x10u;

// RegOpenKeyExA; returns a Win32 error code, kErrorSuccess when opened.
long reg_open_key(Handle root, const char* subkey, std::uint32_t options, std::uint32_t access,
                  Handle& key);

// RegGetValueA with no type output: size is the buffer's byte count on entry
// and the value's byte count (zero included) on return.
long reg_get_value(Handle key, const char* subkey, const char* value, std::uint32_t flags,
                   void* data, std::uint32_t& size);

// RegEnumKeyExA: the name of the key's index-th subkey (0 first); size is
// the buffer's byte count on entry and the name's length (no zero) on
// return. kErrorNoMoreItems past the last one.
long reg_enum_key(Handle key, std::uint32_t index, char* name, std::uint32_t& size);

long reg_close_key(Handle key);

}  // namespace platform
